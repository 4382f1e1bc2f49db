#pragma once

#include "audit/PwnedCheckEntry.h"
#include "utils/SecureString.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Kelvra {

class PwnedCheckHost;

// Finds out whether stored passwords appear in public breach corpora without sending a
// password or a whole hash: a k-anonymity range service gets the first five characters of
// the hash and the rest is compared here.
//
// Single checks run on background threads and are answered on the application thread
// through the callback registry; a batch check walks the queue on one background task that
// writes each result into its vault and publishes progress events.
//
// No lock is held across a network request, and nothing waits for one on the caller's
// thread: replacing the queue or restarting abandons a request in flight (its answer is
// dropped, its entry stays queued). Events carry ids and verdicts, never a password hash
// or a protected password.
class PwnedPasswordsChecker {
public:
    using Queue = std::deque<PwnedCheckEntry>;

    static PwnedPasswordsChecker& getInstance();

    PwnedPasswordsChecker(const PwnedPasswordsChecker&) = delete;
    PwnedPasswordsChecker& operator=(const PwnedPasswordsChecker&) = delete;

    // Null: the default host (the core's start-up installs the vault registry and the event
    // publisher); without either, results are dropped.
    void setHost(std::shared_ptr<PwnedCheckHost> host);
    void setDefaultHost(std::shared_ptr<PwnedCheckHost> host);

    // "VOLPRAX" selects the second service, any other text the first; for checks started later.
    void setCheckerType(const std::string& type);
    PwnedCheckerType checkerType() const { return static_cast<PwnedCheckerType>(checkerType_.load()); }

    // One field's hash (null: the field does not exist); the answer is handled on the
    // application thread and published as "pwnd_result".
    void checkPasswordHash(std::unique_ptr<SecureString> hash, const std::string& details);
    // A protected (MemoryCipher) password, hashed here; published as "pwnd_result_enc_password".
    void checkEncryptedPassword(const std::string& protectedPassword, const std::string& details);

    // Replaces the queue; a running batch is abandoned.
    void setItemsToCheck(Queue queue);
    // With `onlyIfIdle` nothing happens while a batch runs; otherwise a running batch is
    // replaced by a new one over the queue.
    void startCheck(bool onlyIfIdle);
    // Clears the running flag and blocks until no batch task is left.
    void stopAndWait();
    // While a batch runs: stops it after its current entry and publishes "pwnd_partial_stopped"
    // from a thread of its own once it has ended. Returns at once.
    void stopCheck(const std::string& vaultUuid);
    void stopCheckAndNotify(const std::string& vaultUuid);
    // The batch drops that vault's entries before it takes its next one.
    void removeVaultFromQueue(const std::string& vaultUuid);
    // Whether the last batch ended because the application was no longer open; clears it.
    bool takeInterruptedFlag();

    size_t queueSize() const;
    bool isRunning() const { return running_.load(); }

    // One range request for one hash; the result as compact JSON text, "{}" when the
    // application quits meanwhile. Retries transport failures while a batch runs.
    std::string doCheckPwnedPasswordWithHIBP(std::shared_ptr<SecureString> hash, const std::string& details);
    std::string doCheckPwnedPasswordWithVOLPRAX(std::shared_ptr<SecureString> hash, const std::string& details);

    // Result handling, shared by single checks and the batch (public for the callback registry).
    void handleCheckResult(const std::string& result);
    void handleEncryptedPasswordResult(const std::string& result);

private:
    PwnedPasswordsChecker() = default;

    std::string runClient(PwnedCheckerType type, std::shared_ptr<SecureString> hash, const std::string& details);
    std::string rangeCheck(PwnedCheckerType type, const std::shared_ptr<SecureString>& hash,
                           const std::string& details);
    void runCheckAsync(PwnedCheckerType type, std::shared_ptr<SecureString> hash, const std::string& details,
                       std::function<void(const std::string&)> callback);
    void checkQueuedItems(uint64_t generation);
    // Batch result handling; `popFront` removes the handled entry and tells whether the queue is empty.
    void handleResult(const std::string& result, const std::function<bool()>& popFront);
    void publish(const std::string& name, const std::string& group, const nlohmann::json& data,
                 const std::string& vaultUuid);
    std::shared_ptr<PwnedCheckHost> host() const;
    void taskStarted();
    void taskEnded();

    mutable std::mutex queueMutex_; // the queue, the generation
    Queue queue_;
    uint64_t generation_ = 0; // changes when the queue is replaced or a batch restarted

    std::mutex removalMutex_;
    std::string vaultToRemove_;

    std::atomic<bool> interrupted_{false};
    std::atomic<int> checkerType_{kFirstRangeService};
    std::atomic<bool> running_{false};

    std::mutex tasksMutex_;
    std::condition_variable tasksEnded_;
    int activeTasks_ = 0;

    mutable std::mutex hostMutex_;
    std::shared_ptr<PwnedCheckHost> host_;
    std::shared_ptr<PwnedCheckHost> defaultHost_;
};

} // namespace Kelvra
