#pragma once

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Kelvra {

// What the update and advisory check sends with each query.
struct UpdateConfiguration {
    std::string appPackageId;
    std::string osNameVersion;
    std::string appVersion;
    std::string appVersionCode;
    std::string systemLanguage;
    std::string serverUrl;
    std::string authToken; // a secret: never logged
};

// The alert bookkeeping that the reply handling consults. It lives in a layer above this
// one, so the core's start-up installs it; a missing function counts as "nothing breached",
// "not shown" and "not skipped".
struct UpdateAlertHooks {
    std::function<int()> breachedItemCount;
    std::function<std::set<std::string>()> breachedDomains;
    std::function<nlohmann::json()> breachedItems;
    std::function<bool(const std::string& tag)> isAdvisoryShown;
    std::function<bool(const std::string& version)> isVersionSkipped;
};

// The process-wide client of the alert service: one GET answers whether a newer version
// exists, whether there is an advisory and whether the audit reference data changed. The
// request runs on a pool thread; the reply returns through CallbackRegistry to the
// application thread, where every alert event is published.
class UpdateChecker {
public:
    using Clock = std::function<int64_t()>;
    // Stands in for a whole check (tests of the configuration code); empty: the real check.
    using CheckStarter = std::function<void(bool manual)>;

    static constexpr int64_t kUnlockCheckInterval = 43200; // seconds

    static UpdateChecker& getInstance();

    // Starts a check unless one is running or no package identifier is configured; callable
    // from any thread. A manual request while a check runs makes that check's reply also
    // answer as a manual one.
    void checkForUpdate(bool manual);
    // The core's call form (first start, configuration changes): an automatic check.
    void checkForUpdate(int first, int second);
    // After every unlock: an automatic check unless the last successful one is at most
    // 12 hours old.
    void onKelvraAppUnlocked();

    // The pool task: performs the request and returns the reply body or an error reply.
    static std::string doCheckForUpdate(const std::string& request);
    // The completion, on the application thread.
    void onNetworkResponseRecevied(const std::string& reply);

    // The reply keys the user interface reads, each null when the reply lacks it.
    static nlohmann::json filterUpdateReply(const nlohmann::json& reply);
    // "?package=…&os=…&version=…&version_code=…&language=…&after=…".
    std::string queryText() const;
    // The compact request record handed to the pool task.
    std::string requestText() const;

    // Replaces the stored record; starts no check.
    void setConfiguration(const UpdateConfiguration& configuration);
    UpdateConfiguration configuration() const;
    // Each stores a changed, non-empty value and then starts an automatic check.
    void setAppPackageId(const std::string& id);
    void setAuthToken(const std::string& token);

    void setAlertHooks(UpdateAlertHooks hooks);
    void setClock(Clock clock); // the system clock when empty
    void setCheckStarter(CheckStarter starter);

    bool isRunning() const { return running_.load(); }
    // Waits until the last started request has returned (not for its delivery).
    void waitForPendingCheck();

    // Written with an atomic exchange by the core's configuration; automatic checks read it.
    std::atomic<int> autoCheckDisabled{0};

    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

private:
    UpdateChecker() = default;
    bool replace(std::string UpdateConfiguration::*member, const std::string& value);
    int64_t now() const;
    UpdateAlertHooks alertHooks() const;
    void startRequest();
    void handleReply(const std::string& replyText, bool manual, bool manualWanted);
    void publishBreachAlert(const UpdateAlertHooks& hooks);

    mutable std::mutex mutex_; // configuration, hooks, clock, starter, pending check, keys
    std::future<void> pendingCheck_;
    std::vector<std::string> callbackKeys_;
    UpdateConfiguration configuration_;
    UpdateAlertHooks hooks_;
    Clock clock_;
    CheckStarter starter_;
    std::atomic<int64_t> lastCheckTime_{0};

    // The running flag and what the check in flight answers, changed together.
    std::mutex flightMutex_;
    std::atomic<bool> running_{false};
    bool manual_ = false;
    bool manualWanted_ = false;
};

} // namespace Kelvra
