/*
 * Asks the favicon service for the icon addresses of a set of domains and stores the answers.
 * updateAllFavUrls builds and sends one JSON POST, records whether it succeeded, sorts the reply
 * into resolved and still pending domains, and writes both to the secure settings before returning
 * the resolved ones. Errors come back as a code: the status of the failed response, or a negative
 * number for a bad reply or a failed write. The base address is shared state behind its own mutex.
 */
#include "favicon/FaviconService.h"

#include "favicon/FaviconDomains.h"
#include "settings/SecureSettings.h"
#include "utils/AppExiting.h"
#include "utils/Clock.h"
#include "utils/Config.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/JsonText.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace Kelvra {

namespace {

constexpr const char* kTag = "FaviconController";
constexpr int kMalformedReply = -1;
constexpr int kStoreFailed = -2;
// The transfer error "unsupported protocol": a transport failure to the callers.
constexpr int kRefusedScheme = 1;

std::mutex gBaseUrlMutex;
#ifndef KELVRA_FAVICON_SERVICE_URL
#define KELVRA_FAVICON_SERVICE_URL ""
#endif
std::string gBaseUrl = KELVRA_FAVICON_SERVICE_URL;

// Filters here as well, because a caller may pass any domain; those not sendable are left out
// without an error, so the service may get a shorter list or an empty one.
nlohmann::json sendableDomains(const std::vector<std::string>& domains)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& domain : domains)
        if (isSendableDomain(domain))
            list.push_back(domain);
    return list;
}

std::string resolution()
{
    const int scale = Config::getInstance().getDeviceScaleFactor();
    // A scale of 2 asks for "80", 3 for "120"; a negative scale is given 120 as well.
    return std::to_string(scale < 0 ? 120 : 40 * scale);
}

bool isHttps(const std::string& url) { return url.size() > 8 && url.compare(0, 8, "https://") == 0; }

// The service learns which sites the user keeps: it is asked over https only, redirects included.
std::unique_ptr<HttpResponse> send(const HttpRequest& request)
{
    if (isHttps(request.getUrl()))
        return HttpClient::performPost(request);
    KLOG(LogDebug, kTag) << "Kelvra::FaviconController::queryFavIconService"
                         << "refused a service address that is not https";
    auto refused = std::make_unique<HttpResponse>();
    refused->setUrl(request.getUrl());
    // Status 1 lies in the 1 to 95 range, so faviconErrorTypeForCode reports it as type 1.
    refused->setStatusCode(kRefusedScheme);
    return refused;
}

std::unique_ptr<HttpResponse> queryFavIconService(const std::vector<std::string>& domains,
                                                  const std::vector<std::string>& pending)
{
    HttpRequest request;
    request.setUrl(FaviconService::baseUrl() + "favicon/");
    request.setHeaders({{"Content-Type", "application/json"}});
    request.setHttpsOnly(true);
    request.setBody(compactJson(
        {{"domains", sendableDomains(domains)}, {"pending", sendableDomains(pending)}, {"resolution", resolution()}}));
    auto response = send(request);
    auto& settings = SecureSettings::instance();
    // Stored before the body is parsed, so a malformed reply does not change it. A 0 makes
    // retryFailedQuery and checkAfterVaultOpened ask again.
    settings.setIntForKey("fav_icon_query_last_status", response->isError() ? 0 : 1, SecureSettings::kPrimary);
    settings.setInt64ForKey("fav_last_tried", currentTimeSeconds(), SecureSettings::kPrimary);
    return response;
}

std::string textOf(const nlohmann::json& entry, const char* key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Domain -> url of the entries of one reply array; a later entry of a domain wins.
void collect(const nlohmann::json& reply, const char* key, std::map<std::string, std::string>& into, bool requireUrl)
{
    const auto list = reply.find(key);
    if (list == reply.end() || !list->is_array())
        return;
    for (const auto& entry : *list) {
        if (!entry.is_object())
            continue;
        // Without an address an icon entry is no answer and is skipped; queued and missing entries
        // need only their domain, and textOf gives "" for an absent url.
        if (requireUrl) {
            const auto url = entry.find("url");
            if (url == entry.end() || url->is_null())
                continue;
        }
        into[textOf(entry, "domain")] = textOf(entry, "url");
    }
}

bool storeFavUrls(const std::map<std::string, std::string>& resolved, const std::map<std::string, std::string>& queued)
{
    std::vector<FavUrlEntry> entries;
    for (const auto& [domain, url] : resolved)
        entries.push_back({domain, url, 1});
    for (const auto& [domain, url] : queued)
        entries.push_back({domain, url, 0});
    return entries.empty() || SecureSettings::instance().addOrUpdateFavUrls(entries);
}

} // namespace

void FaviconService::setBaseUrl(const std::string& url)
{
    std::lock_guard<std::mutex> lock(gBaseUrlMutex);
    gBaseUrl = url;
}

std::string FaviconService::baseUrl()
{
    // Returns a copy made under the lock, so setBaseUrl on another thread can't change the text
    // while a request is being built.
    std::lock_guard<std::mutex> lock(gBaseUrlMutex);
    return gBaseUrl;
}

FavUrlResult FaviconService::updateAllFavUrls(const std::vector<std::string>& domains,
                                              const std::vector<std::string>& pending)
{
    if (isAppExiting())
        return {};
    const auto response = queryFavIconService(domains, pending);
    if (response->isError())
        return {response->getStatusCode(), {}};
    nlohmann::json reply;
    try {
        reply = nlohmann::json::parse(response->getBody());
    } catch (const nlohmann::json::exception& e) {
        KLOG(LogDebug, kTag) << "Kelvra::FaviconController::updateAllFavUrls" << (std::string("ERROR: ") + e.what());
        return {kMalformedReply, {}};
    }
    if (!reply.is_object() || !reply.contains("icons")) {
        KLOG(LogDebug, kTag) << "Kelvra::FaviconController::updateAllFavUrls"
                             << "response json malformed";
        return {kMalformedReply, {}};
    }
    // A null "icons" is a valid answer with nothing resolved: code 0, and the table is left as it
    // is.
    if (reply["icons"].is_null())
        return {};
    std::map<std::string, std::string> resolved, queued;
    collect(reply, "icons", resolved, true);
    // A missing domain is asked again as pending, like a queued one.
    collect(reply, "queued", queued, false);
    collect(reply, "missing", queued, false);
    // Checked again because the request may have taken long enough for the program to start
    // exiting; nothing is stored then.
    if (isAppExiting())
        return {};
    if (!storeFavUrls(resolved, queued)) {
        KLOG(LogDebug, kTag) << "Kelvra::FaviconController::updateAllFavUrls"
                             << "Couldn't write to database";
        return {kStoreFailed, {}};
    }
    return {0, std::move(resolved)};
}

} // namespace Kelvra
