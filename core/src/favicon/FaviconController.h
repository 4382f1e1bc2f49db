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

    // Switches site icons on or off: stores the switch, forgets every stored
    // address when off, and publishes "favicon_enabled_changed".
    void favIconEnabledChanged(bool enabled);

private:
    FaviconController() = default;
};

} // namespace Kelvra
