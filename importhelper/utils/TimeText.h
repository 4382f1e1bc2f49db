#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ImportHelper {

// Seconds since the Unix epoch of an RFC 3339 date-time
// ("2020-01-01T00:00:00Z", "2020-01-01T01:00:00.5+01:00"); fractions are
// dropped. Nothing for any other text.
std::optional<int64_t> parseRfc3339(std::string_view text);

// The local zone's offset from UTC in seconds (east positive) at this moment.
int64_t localUtcOffset();

// The local calendar date of an epoch time as day/month/year without leading
// zeros ("2/7/1985"); nothing when the time is beyond the calendar's range.
std::optional<std::string> localDayMonthYear(int64_t seconds);

// Seconds since the Unix epoch now.
int64_t nowSeconds();

} // namespace ImportHelper
