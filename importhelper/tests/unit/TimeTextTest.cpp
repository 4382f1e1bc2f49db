/*
 * Checks the reading of RFC 3339 times into Unix seconds and the local offset and date, the latter
 * under time zones set for the test.
 */
#include "utils/TimeText.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

using namespace ImportHelper;

namespace {

// Offsets are subtracted, so 01:00 at +01:00 is midnight UTC. Fractions are dropped, not rounded:
// 23:59:59.999 stays in second 59.
TEST(TimeText, ReadsRfc3339DateTimes)
{
    const struct {
        const char* text;
        std::optional<int64_t> seconds;
    } cases[] = {
        {"2020-01-01T00:00:00Z", 1577836800},
        {"1970-01-01T00:00:00Z", 0},
        {"1969-12-31T23:59:59Z", -1},
        {"2020-02-29T12:00:00Z", 1582977600},
        {"2020-01-01T01:00:00+01:00", 1577836800},
        {"2019-12-31T19:00:00-05:00", 1577836800},
        {"2021-06-30T23:59:59.999Z", 1625097599},
        {"0001-01-01T00:00:00Z", -62135596800},
        {"2019-02-29T00:00:00Z", std::nullopt},
        {"2020-13-01T00:00:00Z", std::nullopt},
        {"2020-01-01 00:00:00Z", std::nullopt},
        {"2020-01-01T00:00:00", std::nullopt},
        {"2020-01-01T24:00:00Z", std::nullopt},
        {"2020-01-01T00:00:00.Z", std::nullopt},
        {"2020-01-01T00:00:00Zjunk", std::nullopt},
        {"2020-01-01T00:00:00+0100", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseRfc3339(c.text), c.seconds) << c.text;
}

TEST(TimeText, LocalOffsetAndDatesFollowTheZone)
{
    {
        // Each zone lives in its own block, so its destructor restores TZ before the next one is
        // set.
        ZoneOverride zone("UTC");
        EXPECT_EQ(localUtcOffset(), 0);
        EXPECT_EQ(localDayMonthYear(0), "1/1/1970");
        EXPECT_EQ(localDayMonthYear(489110400), "2/7/1985");
    }
    {
        // Etc names carry the POSIX sign, the reverse of the usual one.
        ZoneOverride zone("Etc/GMT-2"); // two hours east
        EXPECT_EQ(localUtcOffset(), 7200);
        EXPECT_EQ(localDayMonthYear(0), "1/1/1970");
    }
    {
        ZoneOverride zone("Etc/GMT+5"); // five hours west
        EXPECT_EQ(localUtcOffset(), -18000);
        // Second 0 is 19:00 of the previous day in this zone.
        EXPECT_EQ(localDayMonthYear(0), "31/12/1969");
    }
}

} // namespace
