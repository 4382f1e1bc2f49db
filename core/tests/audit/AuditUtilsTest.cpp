/*
 * Tests the helpers of the audit that need no database: the password hash, the reading of card
 * expiry dates and the ASCII filter. The expiry tests build on each other, first the split into
 * month and year, then the last second of a month, then the comparison with a given time. Only the
 * hash depends on shared state, the salt in AuditConfig.
 */
#include "audit/AuditUtils.h"
#include "audit/AuditConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

using namespace Kelvra;

namespace {

// The salt is set for the whole process, so it is set before each test and reset afterwards.
class ArgonHash : public ::testing::Test {
protected:
    void SetUp() override { AuditConfig::setArgon2Salt("abcdefghijklmnop"); }
    void TearDown() override { AuditConfig::reset(); }

    static std::string hashOf(const char* password)
    {
        auto hash = AuditUtils::getArgonHashForPassword(makeSecureString(password));
        // A missing hash becomes a readable marker, so a failed comparison shows it and a null
        // pointer is not followed.
        return hash ? std::string(hash->data(), hash->size()) : "<null>";
    }
};

TEST_F(ArgonHash, MatchesTheReferenceVectorOfTheSharedSalt)
{
    // Argon2d, version 0x13, t=12, m=256 KiB, p=1, 64 bytes, salt "abcdefghijklmnop".
    EXPECT_EQ(hashOf("password"), "414a25277fcc435d2ba1b0e57db4796a7ce51054b3722e018d61c17740c9f42fcc0465be9632e318ce7b"
                                  "35bac72bf32c54bd9e9540601ab8e814fc3704e97bea");
}

TEST_F(ArgonHash, IsReproducibleAndDependsOnPasswordAndSalt)
{
    const std::string empty = hashOf("");
    // The 64 bytes of the hash are written as 128 lower-case hex digits, for an empty password
    // too.
    EXPECT_EQ(empty.size(), 128u);
    EXPECT_EQ(empty.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(hashOf("Tr0ub4dor&3"), hashOf("Tr0ub4dor&3"));
    EXPECT_NE(hashOf("Tr0ub4dor&3"), hashOf("Tr0ub4dor&4"));

    const std::string withTestSalt = hashOf("password");
    // Changing the salt here does not affect other tests, because TearDown resets it.
    AuditConfig::setArgon2Salt("ponmlkjihgfedcba");
    EXPECT_NE(hashOf("password"), withTestSalt);
}

struct ExpiryCase {
    const char* text;
    const char* month;
    const char* year;
    bool success;
};

TEST(CardExpiry, ParsesTheTypedForms)
{
    // Short years are put behind "20", so "12/25" gives 2025 but "1/5" gives 205. Three or five
    // digits without a separator mean a one-digit month, as in "125" and "12025". "Dec 2025"
    // succeeds with an empty month, so success alone does not promise a usable month.
    const ExpiryCase cases[] = {
        {"12/25", "12", "2025", true},   {"1225", "12", "2025", true},  {"12-2025", "12", "2025", true},
        {"12 2025", "12", "2025", true}, {"12.25", "12", "2025", true}, {"125", "1", "2025", true},
        {"012025", "01", "2025", true},  {"12025", "1", "2025", true},  {"1/5", "1", "205", true},
        {"Dec 2025", "", "2025", true},  {"12/", "12", "200", false},   {"12", "0", "200", false},
        {"1234567", "0", "200", false},  {"", "0", "200", false},       {"12ab", "0", "200", false},
    };
    for (const ExpiryCase& c : cases) {
        const nlohmann::json parsed = parseCardExpiry(c.text);
        EXPECT_EQ(parsed["month"], c.month) << c.text;
        EXPECT_EQ(parsed["year"], c.year) << c.text;
        EXPECT_EQ(parsed["success"], c.success) << c.text;
    }
}

TEST(CardExpiry, EndOfMonthIsTheLastSecondOfTheLastDay)
{
    struct Case {
        int month;
        int16_t year;
        int64_t expected;
    };
    // The result is one second before the next month begins: January 1970 has 31 * 86400 = 2678400
    // seconds, which gives 2678399. Invalid months and years before 1970 give -1.
    const Case cases[] = {
        {12, 2025, 1767225599},                 // 2025-12-31 23:59:59 UTC
        {2, 2024, 1709251199},                  // leap year: 2024-02-29
        {2, 2023, 1677628799},                  // 2023-02-28
        {2, 2000, 951868799},                   // divisible by 400: leap
        {2, 2100, 4107542399},                  // divisible by 100: not leap
        {1, 1970, 2678399},     {12, 1969, -1}, // before 1970
        {0, 2025, -1},          {13, 2025, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(endOfMonthTime(c.month, c.year), c.expected) << c.month << "/" << c.year;
}

TEST(CardExpiry, ExpiredOnlyOnceTheMonthHasEnded)
{
    constexpr int64_t endOfFeb2024 = 1709251199; // 2024-02-29 23:59:59 UTC
    struct Case {
        const char* text;
        int64_t now;
        bool expired;
    };
    // A card is still valid in the last second of its month and expired one second later. The
    // unusable dates are tested with a time in 2030, where a date wrongly read as 2025 would show
    // up as expired.
    const Case cases[] = {
        {"02/24", endOfFeb2024, false},  {"02/24", endOfFeb2024 + 1, true}, {"0224", endOfFeb2024 + 1, true},
        {"12/2020", 1609459200, true}, // 2021-01-01 00:00:00
        {"12/2020", 1609459199, false},  {"13/25", 1900000000, false},      {"0/25", 1900000000, false},
        {"00/25", 1900000000, false},    {"1/5", 1900000000, false},      // year 205
        {"12/", 1900000000, false},      {"Dec 2020", 1900000000, false}, // no month digits
        {"12/1960", 1900000000, false},                                   // before 1970
        {"12/99999", 1900000000, false},                                  // no calendar year
        {"garbage", 1900000000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AuditUtils::isCreditCardExpired(c.text, c.now), c.expired) << c.text << " at " << c.now;
}

TEST(AsciiOnly, DropsEveryByteAbove127)
{
    // The two bytes of the UTF-8 letter are both dropped, while 0x7f is 127 and stays. The literal
    // is split because the "c" would otherwise be read as part of the hex escape before it.
    EXPECT_EQ(keepAsciiOnly("ab\xc3\xa9"
                            "c\x7f\x80\xff"),
              "abc\x7f");
    EXPECT_EQ(keepAsciiOnly(""), "");
}

} // namespace
