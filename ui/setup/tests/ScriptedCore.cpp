/*
 * Answers a core's entry points from a table of canned replies keyed "type/action" and puts the
 * set-up services over that core. The JSON entries (plain, with a secret, cloud and share) all
 * meet in answer(), which keeps the command, runs the matching reply and logs the exchange. One
 * mutex guards the replies, the kept commands and the echo keys. A test scripts its replies before
 * it triggers a command, since a key without a reply gets the log's unscripted answer.
 */
#include "ScriptedCore.h"

#include "FakeProtection.h"
#include "ScriptedReplyLog.h"

#include "setup/services/SetupServices.h"

#include <QJsonDocument>

namespace {

// Text that is no JSON object gives an empty object; answer() then files the command under
// "master/".
QJsonObject parse(const std::string& text) { return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(); }

std::string text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

void ScriptedSetupCore::reply(const QString& typeAction, const QJsonObject& answer)
{
    reply(typeAction, [answer](const Command&) { return answer; });
}

void ScriptedSetupCore::reply(const QString& typeAction, Reply answer)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A second reply for the same key replaces the first, so a test can change an answer midway.
    replies_[typeAction] = std::move(answer);
}

QVector<ScriptedSetupCore::Command> ScriptedSetupCore::commands(const QString& typeAction) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    QVector<Command> found;
    // An empty typeAction selects every command. The result is a copy in order of arrival, so the
    // caller reads it without the lock.
    for (const Command& command : commands_)
        if (typeAction.isEmpty() || command.key() == typeAction)
            found.append(command);
    return found;
}

void ScriptedSetupCore::clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Only the kept commands go; replies and echo keys stay in force.
    commands_.clear();
}

std::string ScriptedSetupCore::answer(const char* entry, const std::string& request, const QString& secret)
{
    Command command{parse(request), secret};
    // Commands with a secret carry no type: they go by their action.
    if (!command.request.contains("type"))
        command.request.insert("type", "master");
    // The reply is copied out under the lock and run after it: the mutex is not recursive, so a
    // reply that calls commands() or reply() would otherwise deadlock, as would isEcho() below.
    Reply reply;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        commands_.append(command);
        reply = replies_.value(command.key());
    }
    // An empty function means that the key was not scripted.
    const std::string answer = reply ? text(reply(command)) : ScriptedReplyLog::unscripted(text(command.request));
    if (!isEcho(command.key()))
        ScriptedReplyLog::record("ScriptedSetupCore", entry, request, answer, unprotect());
    return answer;
}

ScriptedReplyLog::Unprotect ScriptedSetupCore::unprotect()
{
    // The function holds a plain pointer to this core and must not outlive it. Text without "enc:"
    // at its very start gives null instead of being decrypted.
    return [this](const std::string& text) { return text.rfind("enc:", 0) == 0 ? decryptSecret(text) : nullptr; };
}

std::string ScriptedSetupCore::encryptSecret(const Kelvra::SecureString& secret)
{
    return FakeProtection::protect(secret);
}

std::unique_ptr<Kelvra::SecureString> ScriptedSetupCore::decryptSecret(const std::string& protectedText)
{
    return FakeProtection::unprotect(protectedText);
}

void ScriptedSetupCore::echoes(const QString& typeAction)
{
    std::lock_guard<std::mutex> guard(mutex_);
    echoes_.insert(typeAction);
}

bool ScriptedSetupCore::isEcho(const QString& typeAction) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return echoes_.contains(typeAction);
}

std::string ScriptedSetupCore::processShare(const std::string& request, const std::string&)
{
    // The vault id is dropped here, so a scripted share reply cannot depend on it.
    return answer("processShare", request, {});
}

Kelvra::NativeListResult ScriptedSetupCore::processNativeList(const std::string& action, const std::string& data,
                                                              const std::string& vaultUuid)
{
    // Lists bypass answer(): they reach the log but do not show up in commands().
    const Kelvra::NativeListResult result = ScriptedReplyLog::unscriptedList(action);
    ScriptedReplyLog::recordList("ScriptedSetupCore", action, data, vaultUuid, result, unprotect());
    return result;
}

std::unique_ptr<Kelvra::SecureString> ScriptedSetupCore::processSecure(const std::string& action,
                                                                       const std::string& vaultUuid)
{
    ScriptedReplyLog::recordSecure("ScriptedSetupCore", action, vaultUuid, nullptr);
    return nullptr;
}

std::string ScriptedSetupCore::process(const std::string& request) { return answer("process", request, {}); }

std::string ScriptedSetupCore::processWithSecret(const std::string& request, const Kelvra::SecureString& secret)
{
    // Read by its length, so the secret needs no terminating zero.
    return answer("processWithSecret", request, QString::fromUtf8(secret.data(), static_cast<int>(secret.size())));
}

std::unique_ptr<Kelvra::SecureString> ScriptedSetupCore::processCloud(const Kelvra::SecureString& request)
{
    const std::string reply = answer("processCloud", std::string(request.data(), request.size()), {});
    return std::make_unique<Kelvra::SecureString>(reply.data(), reply.size());
}

ScriptedSetup::ScriptedSetup() : core(std::make_shared<ScriptedSetupCore>()), bridge(core), events(nullptr, 0)
{
    SetupServices& services = setupServices();
    services = SetupServices();
    services.bridge = &bridge;
    services.notifications = &events;
    services.redirects = new RedirectSource(&events);
    // The address is kept even when opens is false, and opens is read at each call, so a test may
    // switch it after construction.
    services.openUrl = [this](const QString& url) {
        openedUrls.append(url);
        return opens;
    };
}

// The services hold pointers to bridge and events; this body runs before those members are
// destroyed, so none is left dangling.
ScriptedSetup::~ScriptedSetup() { setupServices() = SetupServices(); }

void ScriptedSetup::inject(const QString& name, const QString& type, const QJsonObject& data, const QString& vault)
{
    // Logged before the signal goes out, so the event stands ahead of any command that a directly
    // connected slot sends in response.
    ScriptedReplyLog::recordEvent("ScriptedSetupCore", name, type, data, false, core->unprotect());
    emit events.notification(name, type, data, vault);
}

void ScriptedSetup::injectSecure(const QString& name, const QString& type, const QJsonObject& data,
                                 const QString& vault)
{
    ScriptedReplyLog::recordEvent("ScriptedSetupCore", name, type, data, true, core->unprotect());
    emit events.notificationSecure(name, type, data, vault);
}
