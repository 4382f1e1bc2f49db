#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// Seconds since 1970 (UTC) of an HTTP date or an ISO 8601 time ("2021-03-04T10:20:30Z",
// with an optional fraction, or with an offset such as "+01:00"); 0 when it cannot be read.
std::int64_t parseIsoTimestamp(const std::string& text);

} // namespace Kelvra
