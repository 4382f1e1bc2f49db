#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvra {

// The browser channel's preferences (of the vault "primary" in the secure
// settings, read at the moment of use) and the page-host rule built on one of them.
namespace ChannelSettings {

int32_t primaryInt(const char* key, int32_t fallback);
std::string primaryText(const char* key);
bool setPrimaryText(const char* key, const std::string& value);
// SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL: hosts with port instead of registrable domains.
bool matchHostname();
// The host that an address stands for under the current rule; "" for an empty address.
std::string pageHost(const std::string& address);
std::string withoutWww(const std::string& host);
// Whether one of the addresses stands for the host (a leading "www." ignored on both sides).
bool anyAddressMatches(const std::vector<std::string>& addresses, const std::string& host);

} // namespace ChannelSettings
} // namespace Kelvra
