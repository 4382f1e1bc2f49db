#pragma once

#include <map>
#include <string>
#include <vector>

namespace Kelvra {

// One query of the favicon service: 0 or an error code (see
// faviconErrorTypeForCode), and the icons it resolved.
struct FavUrlResult {
    int code = 0;
    std::map<std::string, std::string> resolved;
};

// The client of the favicon service: sends the domains to resolve and the
// ones still pending, stores the answer in the favicon table of the secure
// settings and records the query's outcome ("fav_icon_query_last_status",
// "fav_last_tried").
class FaviconService {
public:
    // The service's base address, ending with "/"; the build's own until set.
    static void setBaseUrl(const std::string& url);
    static std::string baseUrl();

    static FavUrlResult updateAllFavUrls(const std::vector<std::string>& domains,
                                         const std::vector<std::string>& pending);
};

} // namespace Kelvra
