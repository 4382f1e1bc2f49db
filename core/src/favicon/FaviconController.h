#pragma once

#include <string>
#include <vector>

namespace Kelvra {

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

private:
    FaviconController() = default;
};

} // namespace Kelvra
