#pragma once

#include <curl/curl.h>

#include <string>

namespace Kelvra {

// Sets a transfer's proxy: the manual proxy of NetworkConfig (type 2), otherwise the first
// proxy the system names for `url`, with NetworkConfig's values for what the system leaves out.
// Throws when the system's answer cannot be read; nothing is set for the system proxy then.
void applyProxySettings(CURL* handle, const std::string& url, bool withLogLines);

} // namespace Kelvra
