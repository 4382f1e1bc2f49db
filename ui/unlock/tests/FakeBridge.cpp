/*
 * Plays the core, its event relay and the clock for tests. Commands with or without a secret,
 * shares and cloud requests all go through FakeCore::answer, which records the command, finds its
 * reply by "type/action" and logs the exchange; list and secure requests are logged with a fixed
 * outcome. A mutex guards the replies and the records. ManualClock keeps scheduled calls in a list
 * and runs them only from advance.
 */
#include "FakeBridge.h"

#include "FakeProtection.h"
#include "ScriptedReplyLog.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// Text that is not a JSON object gives an empty object, whose command key is then just "/".
QJsonObject parse(const std::string& text) { return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(); }

std::string dump(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

void FakeCore::reply(const QString& typeAction, const QJsonObject& answer)
{
    reply(typeAction, [answer](const RecordedCommand&) { return answer; });
}

void FakeCore::reply(const QString& typeAction, Reply answer)
{
    std::lock_guard<std::mutex> guard(mutex_);
    replies_[typeAction] = std::move(answer);
}

QVector<RecordedCommand> FakeCore::commands() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return commands_;
}

QVector<RecordedCommand> FakeCore::commands(const QString& typeAction) const
{
    QVector<RecordedCommand> matching;
    // Filters a copy taken by the other overload, which does its own locking; holding the mutex
    // here as well would deadlock, as it is not recursive.
    for (const RecordedCommand& command : commands())
        if (command.key() == typeAction)
            matching.append(command);
    return matching;
}

void FakeCore::afterUnlock(bool firstUnlock)
{
    std::lock_guard<std::mutex> guard(mutex_);
    afterUnlocks_.append(firstUnlock);
}

QVector<bool> FakeCore::afterUnlocks() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return afterUnlocks_;
}

// Forgets only the commands; scripted replies and the post-unlock flags stay.
void FakeCore::clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    commands_.clear();
}

// The reply is copied under the lock but run after it is released, so a scripted reply may itself
// call commands() or reply(). The command is recorded first, so such a reply already finds it in
// the list.
std::string FakeCore::answer(const char* entry, const std::string& request, bool withSecret, const QString& secret)
{
    RecordedCommand recorded{parse(request), withSecret, secret};
    Reply reply;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        commands_.append(recorded);
        reply = replies_.value(recorded.key());
    }
    const std::string answer = reply ? dump(reply(recorded)) : ScriptedReplyLog::unscripted(request);
    ScriptedReplyLog::record("FakeCore", entry, request, answer, unprotect());
    return answer;
}

ScriptedReplyLog::Unprotect FakeCore::unprotect()
{
    // The search from position 0 matches only a leading "enc:"; other text gives null. The
    // function holds a bare pointer to this core and must not outlive it.
    return [this](const std::string& text) { return text.rfind("enc:", 0) == 0 ? decryptSecret(text) : nullptr; };
}

Kelvra::NativeListResult FakeCore::processNativeList(const std::string& action, const std::string& data,
                                                     const std::string& vaultUuid)
{
    const Kelvra::NativeListResult result = ScriptedReplyLog::unscriptedList(action);
    ScriptedReplyLog::recordList("FakeCore", action, data, vaultUuid, result, unprotect());
    return result;
}

std::string FakeCore::processShare(const std::string& request, const std::string&)
{
    return answer("processShare", request, false, {});
}

std::string FakeCore::process(const std::string& request) { return answer("process", request, false, {}); }

std::string FakeCore::processWithSecret(const std::string& request, const Kelvra::SecureString& secret)
{
    return answer("processWithSecret", request, true,
                  QString::fromUtf8(secret.data(), static_cast<int>(secret.size())));
}

std::unique_ptr<Kelvra::SecureString> FakeCore::processCloud(const Kelvra::SecureString& request)
{
    const std::string reply = answer("processCloud", std::string(request.data(), request.size()), false, {});
    return std::make_unique<Kelvra::SecureString>(reply.data(), reply.size());
}

std::unique_ptr<Kelvra::SecureString> FakeCore::processSecure(const std::string& action, const std::string& vaultUuid)
{
    ScriptedReplyLog::recordSecure("FakeCore", action, vaultUuid, nullptr);
    return nullptr;
}

std::string FakeCore::encryptSecret(const Kelvra::SecureString& secret) { return FakeProtection::protect(secret); }

std::unique_ptr<Kelvra::SecureString> FakeCore::decryptSecret(const std::string& protectedText)
{
    return FakeProtection::unprotect(protectedText);
}

FakeCore::Reply storedSettings(const QJsonObject& stored)
{
    return [stored](const RecordedCommand& asked) {
        // Each call starts from a new copy of the stored values, so keys filled in for one request
        // do not show up in the next answer.
        QJsonObject values = stored;
        for (const QJsonValue& key : asked.command.value("data").toObject().value("key").toArray())
            if (!values.contains(key.toString()))
                values.insert(key.toString(), "");
        return QJsonObject{{"success", true}, {"value", values}};
    };
}

FakeBridge::FakeBridge() : core(std::make_shared<FakeCore>()), bridge(core), events(nullptr, 0) {}

void FakeBridge::inject(const QString& name, const QString& type, const QJsonObject& data, const QString& vault)
{
    // Recorded before it is sent, so the event comes ahead of any commands its listeners issue in
    // response.
    ScriptedReplyLog::recordEvent("FakeCore", name, type, data, false, core->unprotect());
    emit events.notification(name, type, data, vault);
}

void ManualClock::singleShot(int ms, QObject* context, std::function<void()> callback)
{
    calls_.append({now_.addMSecs(ms), context, std::move(callback)});
}

// With calls due at 100 and 250, advance(200) runs the first and leaves the second. If the first
// schedules another 50 ms later, that one is due at 150 and runs in the same advance.
void ManualClock::advance(qint64 ms)
{
    const QDateTime end = now_.addMSecs(ms);
    for (;;) {
        auto next =
            std::min_element(calls_.begin(), calls_.end(), [](const Call& a, const Call& b) { return a.due < b.due; });
        // A call due exactly at the end still runs. Of calls due at the same time, min_element
        // picks the one scheduled first.
        if (next == calls_.end() || next->due > end)
            break;
        // The call is copied and removed before it runs, since its callback may schedule more and
        // so invalidate the iterator.
        Call call = *next;
        calls_.erase(next);
        // The callback sees the time it was due, and delays it asks for count from there.
        now_ = call.due;
        // The guarded pointer is null once the context object is destroyed, and the call is then
        // dropped.
        if (call.context)
            call.callback();
    }
    now_ = end;
}

// Includes calls whose context is already gone, until the clock passes them.
int ManualClock::pending() const { return calls_.size(); }
