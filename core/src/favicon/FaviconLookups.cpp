/*
 * Answers an address lookup from the stored table and passes anything that needs the network to
 * the queueFavUrlFetch service hook. A lookup returns what is stored at that moment, while a
 * fetched address arrives later with an event. Pending-domain fetches respect the icon switch
 * here; single-domain lookups and the retry go to the hook without checking it.
 */
#include "favicon/FaviconController.h"

#include "favicon/FaviconDomains.h"

#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"
#include "settings/SecureSettings.h"
#include "utils/JsonText.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

constexpr const char* kTag = "FaviconController";
constexpr int kSingleDomainLookup = 9;
constexpr int kRetryAfterFailure = 8;

bool faviconsOn() { return SecureSettings::instance().favUrlIconsEnabled(); }

} // namespace

std::string FaviconController::getOrFetchFavUrlForDomain(const std::string& domain, nlohmann::json& data, bool force)
{
    if (!isSendableDomain(domain)) {
        data["reason"] = kSingleDomainLookup;
        data["error_code"] = -4;
        data["error_type"] = 5;
        KLOG(LogDebug, kTag) << "Kelvra::FaviconController::getOrFetchFavUrlForDomain"
                             << "Invalid domain sent";
        const auto vault = data.find("vault_uuid");
        const std::string vaultUuid = vault != data.end() && vault->is_string() ? vault->get<std::string>() : "";
        NotificationManager::instance().notify("favicon_download_fail", "icon", compactJson(data), vaultUuid);
        return "";
    }
    const std::string url = SecureSettings::instance().getFavUrlForDomain(domain);
    if (url.empty() || force) {
        // A copy takes the domain, which FaviconFetcher::fetch requires for reason 9, so the
        // caller's data stays unchanged.
        nlohmann::json request = data;
        request["domain"] = domain;
        callHook(serviceHooks().queueFavUrlFetch, "queueFavUrlFetch", kSingleDomainLookup, request);
    }
    return url;
}

void FaviconController::queueFavUrlFetch(int reason, const nlohmann::json& request)
{
    if (faviconsOn())
        callHook(serviceHooks().queueFavUrlFetch, "queueFavUrlFetch", reason, request);
}

void FaviconController::retryFailedQuery()
{
    // The default 0 makes a query that was never made count as a failed one.
    if (SecureSettings::instance().intForKey("fav_icon_query_last_status", 0, SecureSettings::kPrimary) == 0)
        callHook(serviceHooks().queueFavUrlFetch, "queueFavUrlFetch", kRetryAfterFailure, nlohmann::json::object());
}

} // namespace Kelvra
