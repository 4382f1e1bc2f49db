#pragma once

#include <nlohmann/json_fwd.hpp>

#include <future>
#include <mutex>
#include <vector>

namespace Kelvra {

// Runs the favicon service's queries off the caller's thread, one thread per
// fetch, and publishes their outcome as "icon" events. Vault data is read and
// written only under the vault's own lock. Installed as the core's site-icon
// hooks at start-up.
class FaviconFetcher {
public:
    static FaviconFetcher& instance();

    FaviconFetcher(const FaviconFetcher&) = delete;
    FaviconFetcher& operator=(const FaviconFetcher&) = delete;
    ~FaviconFetcher();

    // Reason 9 looks up the request's "domain" alone; 8 retries the pending
    // domains whatever the switch says; every other reason fetches the
    // pending domains only while site icons are on.
    void fetch(int reason, const nlohmann::json& request);
    // After a vault opened: retries a failed query, or refreshes once a day.
    void checkAfterVaultOpened();
    // After an unlock: re-derives every item's site domain once per vault;
    // false when a vault is not open or its flag could not be written.
    bool forceUpdateOnce();
    // Blocks until every started fetch has ended.
    void waitForIdle();

private:
    FaviconFetcher() = default;
    template <typename Work>
    void start(Work work);

    std::mutex mutex_;
    std::vector<std::future<void>> running_;
};

} // namespace Kelvra
