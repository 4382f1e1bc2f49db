/*
 * Checks generated UUID strings for layout and uniqueness, and the two clock helpers against the C
 * library's time and a sleep of known length.
 */
#include "utils/Clock.h"
#include "utils/Uuid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <set>
#include <thread>

using namespace Kelvra;

TEST(NewUuidString, VersionFourLayoutAndUnique)
{
    // The fixed 4 is the version digit; [89ab] is a hex digit whose top two bits are 10, the
    // variant.
    const std::regex layout("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i) {
        const std::string uuid = newUuidString();
        ASSERT_EQ(uuid.size(), 36u);
        ASSERT_TRUE(std::regex_match(uuid, layout)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 10000u);
}

TEST(Clocks, SystemSecondsAgreeWithTheCLibrary)
{
    // The two library readings bracket the call, so a second ticking over during the test does not
    // fail it.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t now = currentTimeSeconds();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(Clocks, MonotonicMillisecondsMeasureASleep)
{
    const int64_t start = monotonicMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const int64_t elapsed = monotonicMilliseconds() - start;
    EXPECT_GE(elapsed, 120);
    EXPECT_LT(elapsed, 120 * 1000); // milliseconds, not microseconds or nanoseconds
}
