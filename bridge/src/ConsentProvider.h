#pragma once

#include "ConsentSettings.h"

#include <string>

namespace Kelvra::Bridge {

struct ConsentRequest {
    std::string purpose; // "consent", "get_hello_key" or "set_hello_key"
    bool dark = false;
};

// Asks the configured authenticator; blocks until it answers (a prompt that stays open longer
// than two minutes, or the library stopping, counts as Failed).
ConsentAnswer askConsent(const ConsentSettings& settings, const ConsentRequest& request);

} // namespace Kelvra::Bridge
