#pragma once

#include <string>

namespace Kelvra {

// The longest suffix of a lower-case host (ASCII-compatible form) that the public suffix list
// names explicitly, with its leading dot (".co.uk"); empty when none is listed.
// The list is the system's publicsuffix package, or libpsl's built-in copy when that is missing.
std::string longestPublicSuffix(const std::string& host);

// The registrable domain of a host: the label in front of its longest public suffix,
// with the suffix (mail.example.co.uk gives example.co.uk). The host itself when it has no
// listed suffix, is itself a public suffix, or is an IP address literal.
std::string registrableDomain(const std::string& host);

} // namespace Kelvra
