/*
 * Runs favicon lookups on background threads and collects the open vaults' site domains into the
 * table of stored addresses. A fetch for one domain goes straight to FaviconService; any other
 * first collects new domains from the open vaults, then sends everything unresolved in one query,
 * and a failure or a resolved address is published as an event. Domain rows carry a status: -1 not
 * asked yet, 0 asked but without an address, 1 resolved. Vault locks are held while items are read
 * or refreshed, not during the network query. The futures of running fetches are kept so that
 * shutdown can wait for them.
 */
#include "favicon/FaviconFetcher.h"

#include "favicon/FaviconDomains.h"
#include "favicon/FaviconService.h"
#include "notify/NotificationManager.h"
#include "settings/SecureSettings.h"
#include "utils/AppExiting.h"
#include "utils/Clock.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/SecureString.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"
#include "vault/VaultSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <thread>

namespace Kelvra {

namespace {

constexpr const char* kTag = "FaviconController";
constexpr int kSingleDomainLookup = 9;
constexpr int kRetryAfterFailure = 8;
constexpr int kVaultOpenedAfterFailure = 2;
constexpr int kPeriodicRefresh = 3;
constexpr int kNotResolved = -3;
constexpr int64_t kRefreshInterval = 86400;
constexpr const char* kLastRefreshKey = "last_fav_domain_refresh";
constexpr const char* kForceUpdateKey = "fav_force_update";
// Items re-derived under one hold of the vault's lock, a few tens of milliseconds.
constexpr size_t kRefreshBatch = 256;

std::string vaultOf(const nlohmann::json& data)
{
    const auto it = data.find("vault_uuid");
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void publish(const char* name, const nlohmann::json& data, const std::string& vault)
{
    NotificationManager::instance().notify(name, "icon", compactJson(data), vault);
}

// std::unique drops only adjacent duplicates, and std::set_difference in collectNewDomains needs
// sorted input; the one sort serves both.
std::vector<std::string> sortedUnique(std::vector<std::string> list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// Read as a 64-bit number: a 32-bit reading would fall back to 0 after 2038
// and refresh every item at every opening.
int64_t lastRefresh(VaultSettings& settings, const std::string& vaultUuid)
{
    const auto text = settings.getPreference(kLastRefreshKey, vaultUuid, "0", true);
    return text ? std::strtoll(text->c_str(), nullptr, 10) : 0;
}

// Re-derives the site domain of the items changed since the vault's last
// refresh (every item's with `force`); true when it went through all of them.
// The caller holds the vault's lock through `guard`. The pass lets the lock go
// between its batches: over a large vault it runs for seconds, and a command
// the window waits for (the vault list after an unlock) takes the same lock.
// It stops when the program exits or the vault closes, and then is not
// recorded as done.
bool refreshVaultFavDomains(Vault& vault, bool force, std::unique_lock<std::recursive_mutex>& guard)
{
    ItemManager* items = vault.itemManager();
    VaultSettings* settings = vault.vaultSettings();
    if (!items || !settings)
        return false;
    const ItemManager::UuidList changed = items->activeItemsChangedSince(lastRefresh(*settings, vault.getUUID()));
    for (size_t from = 0; from < changed.size(); from += kRefreshBatch) {
        if (from > 0) {
            // Opens the vault to other threads only if the caller holds this recursive mutex
            // exactly once; a second hold on the same thread would keep them out.
            guard.unlock();
            // An unlock followed at once by a lock would mostly take the lock back before a waiting thread woke.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            guard.lock();
        }
        // The vault may have closed while the lock was free, so the pointer read before the gap
        // can't be relied on and is read again for each batch.
        items = vault.itemManager();
        if (isAppExiting() || !vault.isOpen() || !items)
            return false;
        // With 600 changed items the batches start at 0, 256 and 512; the min cuts the last one to
        // 88.
        const auto end = changed.begin() + static_cast<std::ptrdiff_t>(std::min(changed.size(), from + kRefreshBatch));
        const ItemManager::UuidList batch(changed.begin() + static_cast<std::ptrdiff_t>(from), end);
        if (!items->refreshFavDomains(batch, force)) {
            KLOG(LogDebug, kTag) << "Kelvra::FaviconController::refreshVaultFavDomains"
                                 << "the site domains were not refreshed";
            break;
        }
    }
    if (VaultSettings* now = vault.vaultSettings())
        now->setPreferenceInt64(kLastRefreshKey, currentTimeSeconds(), vault.getUUID());
    return true;
}

// Writes the open vaults' site domains that the table lacks with status -1;
// 0, or -1 when the last vault that wrote failed.
int collectNewDomains()
{
    int result = 0;
    auto& settings = SecureSettings::instance();
    for (const auto& vault : VaultManager::instance().getOpenVaults()) {
        std::vector<std::string> all;
        {
            auto guard = vault->lock();
            if (!vault->isOpen() || !vault->itemManager())
                continue;
            if (!refreshVaultFavDomains(*vault, false, guard))
                continue;
            all = sortedUnique(vault->itemManager()->getAllFavIconDomains(0));
        }
        // The vault's lock is already released here. Rows with status -1 are not counted as known,
        // so a domain not asked yet is simply written as -1 again.
        std::vector<std::string> known = settings.getDomainsWithFavStatus(1);
        const auto queued = settings.getDomainsWithFavStatus(0);
        known.insert(known.end(), queued.begin(), queued.end());
        known = sortedUnique(std::move(known));
        std::vector<std::string> fresh;
        // Both lists must be sorted: {a.com, b.com, c.com} against known {b.com} leaves {a.com,
        // c.com}.
        std::set_difference(all.begin(), all.end(), known.begin(), known.end(), std::back_inserter(fresh));
        std::vector<FavUrlEntry> entries;
        for (const auto& domain : fresh)
            if (isSendableDomain(domain))
                entries.push_back({domain, "", -1});
        if (fresh.empty())
            continue;
        result = entries.empty() || settings.addOrUpdateFavUrls(entries) ? 0 : -1;
    }
    return result;
}

void fetchSingleDomain(const std::string& domain, nlohmann::json data)
{
    const FavUrlResult r = FaviconService::updateAllFavUrls({domain}, {});
    // An answer without an error may still hold no address, for instance when the service only
    // queued the domain; it then becomes -3, which faviconErrorTypeForCode turns into 4.
    const int code = r.code != 0 ? r.code : (r.resolved.empty() ? kNotResolved : 0);
    data["error_code"] = code;
    data["error_type"] = faviconErrorTypeForCode(code);
    data["reason"] = kSingleDomainLookup;
    if (code != 0) {
        publish("favicon_download_fail", data, vaultOf(data));
        return;
    }
    data["fav_url"] = SecureSettings::instance().getFavUrlForDomain(domain);
    publish("favicon_single_downloaded", data, vaultOf(data));
}

void fetchPendingDomains(int reason, nlohmann::json request)
{
    // If the new domains could not be written, the query is skipped and the -1 goes out as
    // favicon_download_fail with error type 3.
    int code = collectNewDomains();
    FavUrlResult r;
    if (code == 0) {
        auto& settings = SecureSettings::instance();
        const auto fresh = settings.getDomainsWithFavStatus(-1);
        const auto pending = settings.getDomainsWithFavStatus(0);
        if (fresh.empty() && pending.empty())
            return;
        r = FaviconService::updateAllFavUrls(fresh, pending);
        code = r.code;
        if (code == 0 && r.resolved.empty())
            return;
    }
    request["error_code"] = code;
    request["error_type"] = faviconErrorTypeForCode(code);
    request["reason"] = reason;
    request["fav_domain_url_list"] = nlohmann::json(r.resolved);
    publish(code != 0 ? "favicon_download_fail" : "favicon_finished", request, "all");
}

} // namespace

FaviconFetcher& FaviconFetcher::instance()
{
    static FaviconFetcher fetcher;
    return fetcher;
}

FaviconFetcher::~FaviconFetcher() { waitForIdle(); }

template <typename Work>
void FaviconFetcher::start(Work work)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only finished futures are dropped: the destructor of a future from std::async blocks until
    // its thread ends, which would stall the caller while mutex_ is held.
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [](const std::future<void>& f) {
                                      return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                                  }),
                   running_.end());
    // The launch policy forces a thread; a deferred task would run only when somebody waited for
    // it.
    running_.push_back(std::async(std::launch::async, std::move(work)));
}

void FaviconFetcher::waitForIdle()
{
    std::vector<std::future<void>> running;
    {
        // Takes the list out under the lock and waits without it, so start can still run
        // meanwhile; a fetch started after the swap is not waited for.
        std::lock_guard<std::mutex> lock(mutex_);
        running.swap(running_);
    }
    for (auto& f : running)
        f.wait();
}

void FaviconFetcher::fetch(int reason, const nlohmann::json& request)
{
    if (reason == kSingleDomainLookup) {
        const auto domain = request.find("domain");
        if (domain == request.end() || !domain->is_string())
            return;
        start([d = domain->get<std::string>(), data = request] { fetchSingleDomain(d, data); });
        return;
    }
    if (reason != kRetryAfterFailure && !SecureSettings::instance().favUrlIconsEnabled())
        return;
    start([reason, data = request] { fetchPendingDomains(reason, data); });
}

void FaviconFetcher::checkAfterVaultOpened()
{
    auto& settings = SecureSettings::instance();
    const bool enabled = settings.favUrlIconsEnabled();
    // With no status stored yet the default 0 counts as a failure, so the first opening asks at
    // once if icons are on.
    const bool lastFailed = settings.intForKey("fav_icon_query_last_status", 0, SecureSettings::kPrimary) == 0;
    const size_t count = settings.getDomainsWithFavStatus(-1).size() + settings.getDomainsWithFavStatus(0).size();
    const int64_t now = currentTimeSeconds();
    // Unsigned, so that a last-tried time in the future counts as due.
    const uint64_t since =
        static_cast<uint64_t>(now - settings.int64ForKey("fav_last_tried", now, SecureSettings::kPrimary));
    // With no last-tried time stored the difference is 0 and nothing is due; 86400 seconds exactly
    // is not due either, 86401 is.
    const bool due = since > static_cast<uint64_t>(kRefreshInterval);
    if (!enabled || !(lastFailed || (due && count > 0)))
        return;
    // Set before the thread starts: the query writes this time only after its reply, so another
    // vault opened meanwhile would find the refresh still due.
    settings.setInt64ForKey("fav_last_tried", now, SecureSettings::kPrimary);
    fetch(lastFailed ? kVaultOpenedAfterFailure : kPeriodicRefresh, nlohmann::json::object());
}

bool FaviconFetcher::forceUpdateOnce()
{
    bool result = true;
    for (const auto& vault : VaultManager::instance().getOpenVaults()) {
        auto guard = vault->lock();
        ItemManager* items = vault->itemManager();
        if (!vault->isOpen() || !items) {
            result = false;
            continue;
        }
        // The version kept in the vault is what makes this run once: it is set to 1 only after a
        // refresh and checked on later calls.
        if (items->getVersionForKey(kForceUpdateKey) >= 1)
            continue;
        if (!refreshVaultFavDomains(*vault, true, guard)) {
            result = false;
            continue;
        }
        // Read again because the refresh may have released the lock between batches.
        items = vault->itemManager();
        if (result && !items->setVersionForKey(kForceUpdateKey, 1))
            result = false;
    }
    return result;
}

} // namespace Kelvra
