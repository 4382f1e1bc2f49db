/*
 * Decides which texts are IP addresses, which domains may be sent, and which error group a code
 * belongs to, by stateless checks that let inet_pton judge the address.
 */
#include "favicon/FaviconDomains.h"

#include <arpa/inet.h>

namespace Kelvra {

namespace {

bool parses(int family, const std::string& text)
{
    unsigned char buffer[16];
    return inet_pton(family, text.c_str(), buffer) == 1;
}

std::string cutAtLast(const std::string& text, char c)
{
    const auto at = text.rfind(c);
    return at == std::string::npos ? text : text.substr(0, at);
}

} // namespace

bool isIpAddress(const std::string& text)
{
    if (text.empty())
        return false;
    if (parses(AF_INET, cutAtLast(text, ':')))
        return true;
    std::string v6 = text.front() == '[' ? text.substr(1) : text;
    // "[fe80::1%eth0]:443" has lost its "[" above; here it loses all from "]" on, then the zone,
    // leaving "fe80::1".
    v6 = cutAtLast(cutAtLast(v6, ']'), '%');
    return parses(AF_INET6, v6);
}

bool isSendableDomain(const std::string& domain)
{
    return !domain.empty() && !isIpAddress(domain) && domain.find('.') != std::string::npos;
}

int faviconErrorTypeForCode(int code)
{
    if (code >= 1 && code <= 95)
        return 1;
    if (code >= 300 && code <= 600)
        return 2;
    switch (code) {
    case -1:
    case -2:
        return 3;
    case -3:
        return 4;
    case -4:
        return 5;
    // 0 itself and unlisted codes, such as 200, land here.
    default:
        return 0;
    }
}

} // namespace Kelvra
