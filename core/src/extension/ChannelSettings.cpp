/*
 * Reads and writes the channel's preferences by fixing the vault argument of SecureSettings, and
 * compares page hosts by passing the current match-hostname preference to domainOfUrl, so a
 * changed preference counts from the next call.
 */
#include "extension/ChannelSettings.h"

#include "extension/ExtensionMessage.h"
#include "settings/SecureSettings.h"
#include "utils/DomainOfUrl.h"

namespace Kelvra {
namespace ChannelSettings {

int32_t primaryInt(const char* key, int32_t fallback)
{
    return SecureSettings::instance().intForKey(key, fallback, ExtensionWords::kPrimaryVault);
}

std::string primaryText(const char* key)
{
    return SecureSettings::instance().stringForKey(key, ExtensionWords::kPrimaryVault);
}

bool setPrimaryText(const char* key, const std::string& value)
{
    return SecureSettings::instance().setStringForKey(key, value, ExtensionWords::kPrimaryVault);
}

bool matchHostname() { return primaryInt(ExtensionWords::kMatchHostnameOnAutofill, 0) != 0; }

std::string pageHost(const std::string& address) { return domainOfUrl(address, matchHostname()); }

std::string withoutWww(const std::string& host) { return host.compare(0, 4, "www.") == 0 ? host.substr(4) : host; }

bool anyAddressMatches(const std::vector<std::string>& addresses, const std::string& host)
{
    // Otherwise an address that yields no host would equal the empty page host and count as a
    // match.
    if (host.empty())
        return false;
    const bool hostname = matchHostname();
    const std::string page = withoutWww(host);
    for (const auto& address : addresses)
        if (withoutWww(domainOfUrl(address, hostname)) == page)
            return true;
    return false;
}

} // namespace ChannelSettings
} // namespace Kelvra
