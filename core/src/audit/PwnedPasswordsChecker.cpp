/*
 * Checks password hashes with one of two range services, stores the verdicts through the host and
 * publishes them as events. A single check runs on a detached thread and returns through
 * CallbackRegistry; a batch walks the queue on one thread, one request at a time. Checks of a
 * plain hash and batch entries meet in handleResult, while checks of a protected password are only
 * published. A batch needs setItemsToCheck, then startCheck. Both raise generation_, by which an
 * older batch thread learns that the queue is no longer its own, and running_ asks the current one
 * to stop.
 */
#include "audit/PwnedPasswordsChecker.h"

#include "audit/AuditUtils.h"
#include "audit/PwnedCheckHost.h"
#include "utils/AppExiting.h"
#include "utils/CallbackRegistry.h"
#include "utils/Crypto.h"
#include "utils/Hex.h"
#include "utils/Log.h"
#include "utils/MemoryCipher.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace Kelvra {

namespace {

constexpr const char* kTag = "PwnedPasswordsChecker";
constexpr const char* kAuditGroup = "audit";

std::string compact(const nlohmann::json& value)
{
    // Replaces invalid UTF-8 instead of throwing, so that odd bytes in an id cannot prevent an
    // event.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// What leaves the checker in an event: ids and the verdict, never a hash or a protected password.
nlohmann::json forPublishing(nlohmann::json result)
{
    if (result.is_object() && result.contains("details") && result["details"].is_object()) {
        result["details"].erase("hash");
        result["details"].erase("password");
    }
    return result;
}

// A missing key, a value of the wrong type and a document that failed to parse all give the
// fallback.
template <typename T>
T valueOr(const nlohmann::json& object, const char* key, T fallback)
{
    if (!object.is_object())
        return fallback;
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    try {
        return it->get<T>();
    } catch (const nlohmann::json::exception&) {
        return fallback;
    }
}

// The batch supplies a number, other callers may pass text: "42" gives 42. An absent or otherwise
// typed uid gives -1.
int32_t fieldUidFrom(const nlohmann::json& details)
{
    const auto it = details.find("item_field_uid");
    if (it == details.end())
        return -1;
    if (it->is_number_integer())
        return it->get<int32_t>();
    if (it->is_string())
        return static_cast<int32_t>(std::strtol(it->get<std::string>().c_str(), nullptr, 10));
    return -1;
}

// Has the members that the result handlers read, so a local failure can take the same path as a
// service's answer.
std::string errorResult(const nlohmann::json& details, const char* message)
{
    return compact({{"error", true}, {"error_code", -1}, {"error_message", message}, {"details", details}});
}

} // namespace

PwnedCheckerType pwnedCheckerTypeFromText(const std::string& text)
{
    return text == "VOLPRAX" ? kSecondRangeService : kFirstRangeService;
}

PwnedPasswordsChecker& PwnedPasswordsChecker::getInstance()
{
    // Never destroyed: detached checks may still be finishing while the process exits.
    static PwnedPasswordsChecker* checker = new PwnedPasswordsChecker();
    return *checker;
}

void PwnedPasswordsChecker::setHost(std::shared_ptr<PwnedCheckHost> host)
{
    std::lock_guard<std::mutex> lock(hostMutex_);
    host_ = std::move(host);
}

void PwnedPasswordsChecker::setDefaultHost(std::shared_ptr<PwnedCheckHost> host)
{
    std::lock_guard<std::mutex> lock(hostMutex_);
    defaultHost_ = std::move(host);
}

std::shared_ptr<PwnedCheckHost> PwnedPasswordsChecker::host() const
{
    std::lock_guard<std::mutex> lock(hostMutex_);
    // The returned copy keeps the host alive after the lock is released, even if another one is
    // installed during a call to it. Setting a null host brings the default back.
    return host_ ? host_ : defaultHost_;
}

void PwnedPasswordsChecker::setCheckerType(const std::string& type)
{
    checkerType_.store(pwnedCheckerTypeFromText(type));
}

void PwnedPasswordsChecker::publish(const std::string& name, const std::string& group, const nlohmann::json& data,
                                    const std::string& vaultUuid)
{
    if (auto h = host())
        h->publish(name, group, compact(data), vaultUuid);
}

std::string PwnedPasswordsChecker::runClient(PwnedCheckerType type, std::shared_ptr<SecureString> hash,
                                             const std::string& details)
{
    return type == kSecondRangeService ? doCheckPwnedPasswordWithVOLPRAX(std::move(hash), details)
                                       : doCheckPwnedPasswordWithHIBP(std::move(hash), details);
}

// Counts batch threads only; stopAndWait waits for this count to reach 0.
void PwnedPasswordsChecker::taskStarted()
{
    std::lock_guard<std::mutex> lock(tasksMutex_);
    ++activeTasks_;
}

void PwnedPasswordsChecker::taskEnded()
{
    std::lock_guard<std::mutex> lock(tasksMutex_);
    --activeTasks_;
    tasksEnded_.notify_all();
}

// ---- single checks ----

void PwnedPasswordsChecker::runCheckAsync(PwnedCheckerType type, std::shared_ptr<SecureString> hash,
                                          const std::string& details, std::function<void(const std::string&)> callback)
{
    // Registered before the thread starts, so that the key exists when the result is posted. These
    // threads are not counted as tasks, so stopAndWait does not wait for them.
    const std::string key = CallbackRegistry::instance().registerCallback(this, std::move(callback));
    std::thread([this, type, hash = std::move(hash), details, key]() mutable {
        const std::string result = runClient(type, std::move(hash), details);
        CallbackRegistry::instance().postResult(key, result);
    }).detach();
}

void PwnedPasswordsChecker::checkPasswordHash(std::unique_ptr<SecureString> hash, const std::string& details)
{
    nlohmann::json parsed = nlohmann::json::parse(details, nullptr, false);
    if (!parsed.is_object())
        parsed = nlohmann::json::object();
    // Only the batch marks its entries; a single answer never touches the queue.
    parsed.erase("checkAll");
    runCheckAsync(checkerType(), std::shared_ptr<SecureString>(std::move(hash)), compact(parsed),
                  [this](const std::string& result) { handleCheckResult(result); });
}

void PwnedPasswordsChecker::checkEncryptedPassword(const std::string& protectedPassword, const std::string& details)
{
    nlohmann::json parsed = nlohmann::json::parse(details, nullptr, false);
    if (!parsed.is_object())
        parsed = nlohmann::json::object();
    parsed.erase("checkAll");
    parsed.erase("password"); // the protected password does not travel on
    const std::string context = compact(parsed);
    auto callback = [this](const std::string& result) { handleEncryptedPasswordResult(result); };

    std::unique_ptr<SecureString> password = MemoryCipher::instance().decrypt(protectedPassword);
    if (!password || password->empty()) {
        // Posted through the registry rather than called directly, so the caller gets this failure
        // in the same way as a real answer.
        const std::string key = CallbackRegistry::instance().registerCallback(this, callback);
        CallbackRegistry::instance().postResult(key, errorResult(parsed, "There is no password to check."));
        return;
    }
    // Read once, for both the hash and the request: a type changed in between would send a hash of
    // one kind to the other service.
    const PwnedCheckerType type = checkerType();
    std::shared_ptr<SecureString> hash;
    if (type == kSecondRangeService) {
        hash = AuditUtils::getArgonHashForPassword(std::move(password));
    } else {
        auto digest = Crypto::sha1(password->data(), static_cast<int32_t>(password->size()), true);
        hash = toSecureHexString(digest.get());
    }
    runCheckAsync(type, std::move(hash), context, callback);
}

void PwnedPasswordsChecker::handleEncryptedPasswordResult(const std::string& result)
{
    const nlohmann::json parsed = nlohmann::json::parse(result, nullptr, false);
    const nlohmann::json details = valueOr<nlohmann::json>(parsed, "details", nlohmann::json::object());
    publish("pwnd_result_enc_password", kAuditGroup, forPublishing(parsed),
            valueOr<std::string>(details, "vault_uuid", "primary"));
}

void PwnedPasswordsChecker::handleCheckResult(const std::string& result) { handleResult(result, nullptr); }

// Single checks pass no popFront and so cannot change the queue. An error, or an answer without a
// readable error member, is published and leaves its entry at the front. Otherwise the result is
// stored, the entry popped and the event chosen: with two entries queued, the first success gives
// pwnd_partial_result and the second, which empties the queue, pwnd_partial_finish.
void PwnedPasswordsChecker::handleResult(const std::string& resultText, const std::function<bool()>& popFront)
{
    try {
        const nlohmann::json result = nlohmann::json::parse(resultText);
        const nlohmann::json details = valueOr<nlohmann::json>(result, "details", nlohmann::json::object());
        const bool checkAll = popFront && valueOr<bool>(details, "checkAll", false);
        const bool error = valueOr<bool>(result, "error", true);
        const std::string vaultUuid = valueOr<std::string>(details, "vault_uuid", "primary");
        if (error) {
            publish(checkAll ? "pwnd_partial_result" : "pwnd_result", kAuditGroup, forPublishing(result), vaultUuid);
            return;
        }
        const std::string itemUuid = valueOr<std::string>(details, "uuid", "");
        const int32_t fieldUid = fieldUidFrom(details);
        const bool pwned = valueOr<bool>(result, "isPasswordPwned", false);

        // With the application locked nothing is stored, popped or published, so a batch entry
        // stays queued for a later start.
        auto h = host();
        if (!h || !h->isApplicationOpen())
            return;
        const nlohmann::json meta = h->storeCheckResult(vaultUuid, itemUuid, fieldUid, pwned);
        bool queueEmpty = false;
        // Comes after the store, so the entry stays queued until its result is written, and before
        // the publishing, because the answer picks the event name.
        if (checkAll)
            queueEmpty = popFront();
        if (pwned && meta.is_object() && !meta.empty())
            publish("item_pwned", "item", meta, vaultUuid);
        const char* name = !checkAll ? "pwnd_result" : (queueEmpty ? "pwnd_partial_finish" : "pwnd_partial_result");
        publish(name, kAuditGroup, forPublishing(result), vaultUuid);
    } catch (const std::exception& e) {
        KLOG(LogDebug, kTag) << "result not handled:" << e.what();
    }
}

// ---- batch ----

size_t PwnedPasswordsChecker::queueSize() const
{
    std::lock_guard<std::mutex> lock(queueMutex_);
    return queue_.size();
}

// Only swaps the queue and leaves the batch idle; startCheck has to follow.
void PwnedPasswordsChecker::setItemsToCheck(Queue queue)
{
    std::lock_guard<std::mutex> lock(queueMutex_);
    running_.store(false);
    ++generation_; // a request in flight is abandoned; its answer finds a new generation
    queue_ = std::move(queue);
}

// Works on whatever the queue still holds, so it also resumes a stopped batch. Without onlyIfIdle
// it takes over from a running one: the thread with generation 4 finds 5, drops its answer and
// leaves, and the new thread asks again for the same front entry.
void PwnedPasswordsChecker::startCheck(bool onlyIfIdle)
{
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (onlyIfIdle && running_.load())
            return;
        generation = ++generation_;
        running_.store(true);
    }
    // Counted before the thread exists, so that a stopAndWait called right after this method waits
    // for it.
    taskStarted();
    std::thread([this, generation] {
        checkQueuedItems(generation);
        taskEnded();
    }).detach();
}

// The flag is looked at only after an entry has been handled, so this can last as long as the
// request in flight. It must not be called on a batch thread, whose own task would keep the count
// above 0.
void PwnedPasswordsChecker::stopAndWait()
{
    running_.store(false);
    std::unique_lock<std::mutex> lock(tasksMutex_);
    tasksEnded_.wait(lock, [this] { return activeTasks_ == 0; });
}

void PwnedPasswordsChecker::stopCheck(const std::string& vaultUuid)
{
    bool expected = true;
    // The exchange lets just one of several callers stop the batch and announce it; with no batch
    // running there is no event. The wait gets its own thread to keep the caller free.
    if (!running_.compare_exchange_strong(expected, false))
        return;
    std::thread([this, vaultUuid] { stopCheckAndNotify(vaultUuid); }).detach();
}

void PwnedPasswordsChecker::stopCheckAndNotify(const std::string& vaultUuid)
{
    // Waiting first puts the stopped event after the last result of the batch.
    stopAndWait();
    publish("pwnd_partial_stopped", kAuditGroup, nullptr, vaultUuid);
}

// Only notes the vault; the batch thread drops its entries before it takes the next one, so an
// idle queue keeps them until the next start.
void PwnedPasswordsChecker::removeVaultFromQueue(const std::string& vaultUuid)
{
    std::lock_guard<std::mutex> lock(removalMutex_);
    vaultToRemove_ = vaultUuid;
}

// Reads and clears in one step, so one interruption is reported once.
bool PwnedPasswordsChecker::takeInterruptedFlag()
{
    bool expected = true;
    return interrupted_.compare_exchange_strong(expected, false);
}

void PwnedPasswordsChecker::checkQueuedItems(uint64_t generation)
{
    for (;;) {
        if (isAppExiting())
            return;
        PwnedCheckerType type = kFirstRangeService;
        std::shared_ptr<SecureString> hash;
        nlohmann::json details;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            if (generation != generation_)
                return;
            {
                // Taken inside queueMutex_; code that needs both locks must keep this order to
                // avoid a deadlock.
                std::lock_guard<std::mutex> removal(removalMutex_);
                if (!vaultToRemove_.empty()) {
                    queue_.erase(
                        std::remove_if(queue_.begin(), queue_.end(),
                                       [this](const PwnedCheckEntry& e) { return e.vaultUuid == vaultToRemove_; }),
                        queue_.end());
                    vaultToRemove_.clear();
                }
            }
            if (queue_.empty()) {
                // Cleared under the queue lock, so startCheck with onlyIfIdle cannot mistake this
                // leaving thread for a running batch.
                running_.store(false);
                return;
            }
            const PwnedCheckEntry& front = queue_.front();
            type = front.checkerType;
            // Copied, because the queue may be replaced and the entry destroyed during the
            // request.
            hash = front.hash ? std::make_shared<SecureString>(*front.hash) : nullptr;
            details = {{"vault_uuid", front.vaultUuid},
                       {"uuid", front.itemUuid},
                       {"item_field_uid", std::strtol(front.fieldUid.c_str(), nullptr, 10)},
                       {"checkAll", true}};
        }
        if (isAppExiting())
            return;

        // The request runs without any lock held.
        const std::string result = runClient(type, std::move(hash), compact(details));
        if (isAppExiting())
            return;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            if (generation != generation_)
                return; // the queue was replaced or the batch restarted: the answer is dropped
        }

        // The generation is tested again, as the queue may have been replaced while the result was
        // being stored. Within one generation only this thread removes entries, so the front is
        // still the one just checked.
        handleResult(result, [this, generation] {
            std::lock_guard<std::mutex> lock(queueMutex_);
            if (generation == generation_ && !queue_.empty())
                queue_.pop_front();
            return queue_.empty();
        });

        // handleResult returns nothing, so the answer is read again here; an unreadable one counts
        // as an error.
        const nlohmann::json parsed = nlohmann::json::parse(result, nullptr, false);
        const bool error = valueOr<bool>(parsed, "error", true);
        auto h = host();
        const bool open = h && h->isApplicationOpen();
        interrupted_.store(!open);

        std::lock_guard<std::mutex> lock(queueMutex_);
        if (generation != generation_)
            return; // replaced meanwhile: the new owner of the flag decides
        // Ends the batch instead of trying the next entry. After an error or a lock the entry was
        // not popped: if the second of three fails, two stay queued and the next start begins with
        // it.
        if (error || !open || !running_.load()) {
            running_.store(false);
            return;
        }
    }
}

} // namespace Kelvra
