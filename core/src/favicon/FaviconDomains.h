#pragma once

#include <string>

namespace Kelvra {

// An IPv4 address (a port after the last ":" allowed) or an IPv6 address (in
// brackets, with a port or a zone); false for the empty text.
bool isIpAddress(const std::string& text);

// A domain that may go to the favicon service: not empty, no IP address, with a ".".
bool isSendableDomain(const std::string& domain);

// The "error_type" of a favicon event's "error_code": 1 transport failure,
// 2 HTTP error status, 3 bad reply or failed write, 4 no icon resolved,
// 5 invalid domain, 0 otherwise.
int faviconErrorTypeForCode(int code);

} // namespace Kelvra
