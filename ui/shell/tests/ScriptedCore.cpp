/*
 * Answers the bridge's calls from what a test has scripted and keeps a record the test can read.
 * Main, secret and share requests take one path: count the caller, take the command mutex, note
 * the request, wait, ask the script and log the reply. The native list takes the same mutex
 * without being counted, while the cloud and secure entries do neither. A second mutex guards only
 * the records, so a test can read them while a command is still running.
 */
#include "ScriptedCore.h"

#include "ScriptedReplyLog.h"

#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace {

// Throws an int, which a handler for std::exception does not catch; only a catch-all or a handler
// for int does.
void throwIf(bool nonStandard)
{
    if (nonStandard)
        throw 42;
}

} // namespace

std::string ScriptedCore::answer(const char* entry, const std::string& request, const std::string& secret)
{
    // Counted outside the mutex, so two callers at once are seen.
    struct Call {
        std::atomic<int>& calls;
        explicit Call(std::atomic<int>& c, std::atomic<int>& max) : calls(c)
        {
            const int now = ++calls;
            int seen = max.load();
            // Raises the maximum unless another caller has raised it further. A failed exchange
            // reloads seen: with now 2 and seen 1, a rival that stores 3 first makes seen 3, and
            // the loop ends with 3 kept.
            while (now > seen && !max.compare_exchange_weak(seen, now)) {
            }
        }
        // Runs also when the script throws, so the count stays right. The command lock is declared
        // later and so released first: a caller counts until it has let go of the mutex.
        ~Call() { --calls; }
    } call(calls_, maxCalls_);
    std::lock_guard<std::mutex> command(commandMutex_);
    {
        // Noted before the wait and the reply, so a request whose script throws or is still
        // running is in requests() already.
        std::lock_guard<std::mutex> lock(recordMutex_);
        requests_.push_back(request);
    }
    // The pause is spent holding the command mutex: with commandMillis at 50, two callers at once
    // need at least 100 ms together.
    if (commandMillis)
        std::this_thread::sleep_for(std::chrono::milliseconds(commandMillis));
    const QJsonObject parsed = QJsonDocument::fromJson(QByteArray::fromStdString(request)).object();
    const std::string answer = reply ? reply(parsed, secret) : ScriptedReplyLog::unscripted(request);
    // A request that is not a JSON object has neither type nor action, so its key is "/".
    recordUnlessEcho(entry, parsed.value("type").toString() + "/" + parsed.value("action").toString(), request, answer);
    return answer;
}

void ScriptedCore::recordUnlessEcho(const char* entry, const QString& key, const std::string& request,
                                    const std::string& answer)
{
    if (echoes.count(key.toStdString()) || echoes.count(entry))
        ScriptedReplyLog::start();
    else
        ScriptedReplyLog::record("ScriptedCore", entry, request, answer,
                                 [this](const std::string& text) { return decryptSecret(text); });
}

std::string ScriptedCore::process(const std::string& request) { return answer("process", request, {}); }

std::string ScriptedCore::processWithSecret(const std::string& request, const Kelvra::SecureString& secret)
{
    return answer("processWithSecret", request, std::string(secret.begin(), secret.end()));
}

std::unique_ptr<Kelvra::SecureString> ScriptedCore::processCloud(const Kelvra::SecureString& request)
{
    {
        // The same list as for main requests, so requests() shows both kinds in the order they
        // were noted.
        std::lock_guard<std::mutex> lock(recordMutex_);
        requests_.emplace_back(request.begin(), request.end());
    }
    const std::string asked(request.begin(), request.end());
    // This local hides the member called reply; cloudReply alone scripts the cloud entry.
    auto reply = cloudReply ? cloudReply() : nullptr;
    // The real cloud entry always answers: no scripted answer is its refusal.
    if (!reply)
        reply = Kelvra::makeSecureString(ScriptedReplyLog::unscripted(asked).c_str());
    const QJsonObject parsed = QJsonDocument::fromJson(QByteArray::fromStdString(asked)).object();
    recordUnlessEcho("processCloud", parsed.value("type").toString() + "/" + parsed.value("action").toString(), asked,
                     std::string(reply->begin(), reply->end()));
    return reply;
}

Kelvra::NativeListResult ScriptedCore::processNativeList(const std::string& action, const std::string& data,
                                                         const std::string& vaultUuid)
{
    std::lock_guard<std::mutex> command(commandMutex_);
    {
        std::lock_guard<std::mutex> lock(recordMutex_);
        // The vault comes before the data, unlike in the arguments: action "list", data "{}" and
        // vault "v1" are noted as "list|v1|{}".
        requests_.push_back(action + "|" + vaultUuid + "|" + data);
    }
    if (commandMillis)
        std::this_thread::sleep_for(std::chrono::milliseconds(commandMillis));
    Kelvra::NativeListResult result =
        listReply ? listReply(action, data, vaultUuid) : ScriptedReplyLog::unscriptedList(action);
    // As the real core, a request for counts alone gets no rows.
    if (QJsonDocument::fromJson(QByteArray::fromStdString(data)).object().value("counts_only").toBool())
        result.rows.clear();
    if (echoes.count("native_list/" + action) || echoes.count("processNativeList"))
        ScriptedReplyLog::start();
    else
        ScriptedReplyLog::recordList("ScriptedCore", action, data, vaultUuid, result,
                                     [this](const std::string& text) { return decryptSecret(text); });
    return result;
}

// The vault is noted before answer() takes the command mutex, so with two shares at once the order
// in shareVaults() may differ from that in requests().
std::string ScriptedCore::processShare(const std::string& request, const std::string& vaultUuid)
{
    {
        std::lock_guard<std::mutex> lock(recordMutex_);
        shareVaults_.push_back(vaultUuid);
    }
    return answer("processShare", request, {});
}

// The checks have an order: throwNonStandard throws first, then an unknown action throws
// std::runtime_error, and last a vault without an entry gives null. With only
// "get_mp_for_vault/v1" in secrets, the same action for "v2" returns null.
std::unique_ptr<Kelvra::SecureString> ScriptedCore::processSecure(const std::string& action, const std::string& vault)
{
    throwIf(throwNonStandard);
    static const char* const kActions[] = {"get_derived_key_for_vault", "get_mp_for_vault", "get_keyfile_for_vault"};
    if (std::find(std::begin(kActions), std::end(kActions), action) == std::end(kActions))
        throw std::runtime_error("Wrong action called for processSecure(): " + action);
    const auto found = secrets.find(action + "/" + vault);
    auto secret = found == secrets.end() ? nullptr : Kelvra::makeSecureString(found->second.c_str());
    if (echoes.count("secure/" + action) || echoes.count("processSecure"))
        ScriptedReplyLog::start();
    else
        ScriptedReplyLog::recordSecure("ScriptedCore", action, vault, secret.get());
    return secret;
}

// The prefix stands in for encryption and lets decryptSecret() recognise text made here.
std::string ScriptedCore::encryptSecret(const Kelvra::SecureString& secret)
{
    throwIf(throwNonStandard);
    return "enc:" + std::string(secret.begin(), secret.end());
}

std::unique_ptr<Kelvra::SecureString> ScriptedCore::decryptSecret(const std::string& protectedText)
{
    throwIf(throwNonStandard);
    // A search from position 0 backwards can match only at the start, so this is a prefix test:
    // "enc:abc" gives "abc", while "abc" gives null.
    if (protectedText.rfind("enc:", 0) != 0)
        return nullptr;
    return Kelvra::makeSecureString(protectedText.substr(4).c_str());
}

void ScriptedCore::setActiveVault(const std::string&) { throwIf(throwNonStandard); }

// The call is noted after the pause but before the throw, so afterUnlockCalls() shows it even when
// throwNonStandard is set, though not in the first 20 ms.
void ScriptedCore::afterUnlock(bool firstUnlock)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::lock_guard<std::mutex> lock(recordMutex_);
        afterUnlock_.push_back(firstUnlock);
    }
    throwIf(throwNonStandard);
}

// Returns a copy made under the lock, because other threads may append while the caller reads.
std::vector<std::string> ScriptedCore::requests() const
{
    std::lock_guard<std::mutex> lock(recordMutex_);
    return requests_;
}

std::vector<std::string> ScriptedCore::shareVaults() const
{
    std::lock_guard<std::mutex> lock(recordMutex_);
    return shareVaults_;
}

std::vector<bool> ScriptedCore::afterUnlockCalls() const
{
    std::lock_guard<std::mutex> lock(recordMutex_);
    return afterUnlock_;
}
