#include "utils/IsoTimestamp.h"

#include <gtest/gtest.h>

using namespace Kelvra;

namespace {

TEST(IsoTimestampTest, TimeTexts)
{
    constexpr std::int64_t k = 1614853230; // 2021-03-04 10:20:30 UTC
    struct Case {
        const char* text;
        std::int64_t seconds;
    };
    const Case cases[] = {
        {"2021-03-04T10:20:30Z", k},
        {"2021-03-04T10:20:30.999Z", k},
        {"2021-03-04T10:20:30.123Z trailing words", k},
        {"2021-03-04T11:20:30+01:00", k},
        {"2021-03-04T11:20:30.500+01:00", k},
        {"2021-03-04T05:20:30-05:00", k},
        {"Thu, 04 Mar 2021 10:20:30 GMT", k},
        {"1970-01-01T00:00:00Z", 0},
        {"1969-12-31T23:59:59.500Z", 0}, // -500 ms, the remainder dropped toward zero
        {"1969-12-31T23:59:58Z", -2},
        {"2021-03-04T10:20:30", 0}, // no zone
        {"2021-03-04", 0},
        {"not a date", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIsoTimestamp(c.text), c.seconds) << c.text;
}

} // namespace
