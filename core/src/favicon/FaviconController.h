#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace Kelvra {

class Item;

// The site icons (favicons) that items show. The stored favicon addresses
// live in the secure settings, keyed by site domain.
class FaviconController {
public:
    static FaviconController& instance();

    FaviconController(const FaviconController&) = delete;
    FaviconController& operator=(const FaviconController&) = delete;

    // Removes the stored addresses of those domains that no item of any open
    // vault still shows.
    bool removeFavForUnusedDomains(const std::vector<std::string>& domains);

    // Switches site icons on or off: stores the switch, forgets every stored
    // address when off, and publishes "favicon_enabled_changed".
    void favIconEnabledChanged(bool enabled);

    // Site-icon lookups (FaviconLookups.cpp). The fetching itself belongs to the
    // favicon service client, reached through the queueFavUrlFetch service hook.
    // The stored address of the domain (possibly empty); a fetch is asked for
    // when there is none or `force` is set. An invalid domain (empty, an IP
    // address, no ".") adds the failure keys to `data`, publishes
    // "favicon_download_fail" and gives "".
    std::string getOrFetchFavUrlForDomain(const std::string& domain, nlohmann::json& data, bool force);
    // Asks for a fetch of the pending domains, only while site icons are on.
    void queueFavUrlFetch(int reason, const nlohmann::json& request);
    // Asks for the query again when the last one did not finish (status 0).
    void retryFailedQuery();
    // Points the item's icon at the site of its first url (and a login icon
    // still the default at the site's built-in image); true when the icon
    // changed, so the caller renews the item's time. A new site is queued for
    // a lookup naming the item, unless `noQueue` (an import queues once at its
    // end) (FaviconItemIcon.cpp).
    bool fetchFavUrlForItem(Item& item, bool noQueue);

private:
    FaviconController() = default;
};

} // namespace Kelvra
