/*
 * Stands in for the core in tests, answering from a table of scripted replies and keeping each
 * JSON command for later inspection. The main, secret, cloud and share entries all pass through
 * answer(), so one script serves a command whichever of them it comes by. Secure queries have a
 * table of their own, and lists are refused. One mutex guards replies, secrets and recorded
 * commands, and ScriptedTools connects the core to a bridge and to ProtectedText.
 */
#include "ScriptedToolsCore.h"

#include "ScriptedReplyLog.h"

#include "unlock/secret/ProtectedText.h"

#include <QJsonDocument>

void ScriptedToolsCore::reply(const QString& typeAction, const QJsonObject& answer)
{
    // The answer is captured by value, since the stored function is called long after this call
    // has returned.
    reply(typeAction, [answer](const Command&) { return answer; });
}

void ScriptedToolsCore::reply(const QString& typeAction, Reply answer)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Scripting the same key again replaces the earlier reply, so a test can change an answer
    // midway.
    replies_[typeAction] = std::move(answer);
}

// An empty filter returns every recorded command, in the order they came. The result is a copy, so
// it does not change as more are recorded.
QVector<ScriptedToolsCore::Command> ScriptedToolsCore::commands(const QString& typeAction) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    QVector<Command> matching;
    for (const Command& command : commands_)
        if (typeAction.isEmpty() || command.key() == typeAction)
            matching.append(command);
    return matching;
}

void ScriptedToolsCore::clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Scripted replies and secrets stay, so a test can drop the commands of its setup and go on
    // with the same script.
    commands_.clear();
}

std::string ScriptedToolsCore::answer(const char* entry, const std::string& request, const QString& shareVault)
{
    // The lookup key comes from the request: type "master" with action "lock_opened" gives
    // "master/lock_opened". Text that is not a JSON object gives "/".
    Command recorded{QJsonDocument::fromJson(QByteArray::fromStdString(request)).object(), shareVault};
    Reply reply;
    {
        // Held only while recording and looking up. The reply runs after the lock is released, so
        // it may itself call commands() or reply(); with this non-recursive mutex that would
        // otherwise deadlock.
        std::lock_guard<std::mutex> guard(mutex_);
        commands_.append(recorded);
        reply = replies_.value(recorded.key());
    }
    const std::string answer = reply ? QJsonDocument(reply(recorded)).toJson(QJsonDocument::Compact).toStdString()
                                     : ScriptedReplyLog::unscripted(request);
    ScriptedReplyLog::record("ScriptedToolsCore", entry, request, answer, unprotect());
    return answer;
}

ScriptedReplyLog::Unprotect ScriptedToolsCore::unprotect()
{
    // Null marks a text that is not protected, where decryptSecret would give an empty secret. The
    // function captures this core and must not be called after it is gone.
    return [this](const std::string& text) { return text.rfind("enc:", 0) == 0 ? decryptSecret(text) : nullptr; };
}

std::unique_ptr<Kelvra::SecureString> ScriptedToolsCore::processCloud(const Kelvra::SecureString& request)
{
    const std::string reply = answer("processCloud", std::string(request.begin(), request.end()), {});
    return Kelvra::makeSecureString(reply.c_str());
}

// Goes to the reply log only, so commands() does not show list requests.
Kelvra::NativeListResult ScriptedToolsCore::processNativeList(const std::string& action, const std::string& data,
                                                              const std::string& vaultUuid)
{
    const Kelvra::NativeListResult result = ScriptedReplyLog::unscriptedList(action);
    ScriptedReplyLog::recordList("ScriptedToolsCore", action, data, vaultUuid, result, unprotect());
    return result;
}

std::string ScriptedToolsCore::process(const std::string& request) { return answer("process", request, {}); }

// The secret is neither compared nor recorded; a test sees just the request that came with it.
std::string ScriptedToolsCore::processWithSecret(const std::string& request, const Kelvra::SecureString&)
{
    return answer("processWithSecret", request, {});
}

std::string ScriptedToolsCore::processShare(const std::string& request, const std::string& vaultUuid)
{
    return answer("processShare", request, QString::fromStdString(vaultUuid));
}

void ScriptedToolsCore::secret(const QString& action, const QString& vault, const std::string& value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    secrets_[action + "/" + vault] = value;
}

std::unique_ptr<Kelvra::SecureString> ScriptedToolsCore::processSecure(const std::string& action,
                                                                       const std::string& vault)
{
    const QString query = QString::fromStdString(action);
    const QString vaultUuid = QString::fromStdString(vault);
    // Kept until the return, because found points into secrets_ and a change to the map meanwhile
    // could invalidate it.
    std::lock_guard<std::mutex> guard(mutex_);
    commands_.append(Command{QJsonObject{{"type", "secure"}, {"action", query}, {"vault_uuid", vaultUuid}}, {}});
    const auto found = secrets_.constFind(query + "/" + vaultUuid);
    // Null means no secret was set for this query and vault, which differs from one set to an
    // empty string.
    auto secret = found == secrets_.constEnd() ? nullptr : Kelvra::makeSecureString(found->c_str());
    ScriptedReplyLog::recordSecure("ScriptedToolsCore", action, vault, secret.get());
    return secret;
}

std::string ScriptedToolsCore::encryptSecret(const Kelvra::SecureString& secret)
{
    return "enc:" + std::string(secret.begin(), secret.end());
}

std::unique_ptr<Kelvra::SecureString> ScriptedToolsCore::decryptSecret(const std::string& protectedText)
{
    if (protectedText.rfind("enc:", 0) != 0)
        return Kelvra::makeSecureString("");
    // Drops the four characters of the prefix: "enc:abc" gives "abc".
    return Kelvra::makeSecureString(protectedText.substr(4).c_str());
}

// The bridge shares ownership of the core, which is declared before it and so exists when the
// bridge is built. The event relay gets no bridge; inject() emits its signal directly.
ScriptedTools::ScriptedTools() : core(std::make_shared<ScriptedToolsCore>()), bridge(core), events(nullptr, 0)
{
    ProtectedText::setBridge(&bridge);
}

// Runs before the members are destroyed, so ProtectedText lets go of the bridge while it still
// exists.
ScriptedTools::~ScriptedTools() { ProtectedText::setBridge(nullptr); }

void ScriptedTools::inject(const QString& name, const QString& type, const QJsonObject& data, const QString& vault)
{
    // Recorded before it is emitted, so the log shows the event ahead of any commands that
    // directly connected receivers send in response.
    ScriptedReplyLog::recordEvent("ScriptedToolsCore", name, type, data, false, core->unprotect());
    emit events.notification(name, type, data, vault);
}
