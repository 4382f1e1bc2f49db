/*
 * Tests hex encoding and decoding by comparing results with digits and bytes worked out
 * independently. The encoders are run on the 256 byte values and on empty, negative and null
 * input, and their ways of counting the terminator are told apart. The decoder is driven through
 * hexToByteArray, which yields an array even when nothing decodes, and through
 * hexDecodeConstantTime, which also reports where it stopped. Two small helpers convert between
 * vectors and ByteArray so that expected values can be written as plain lists.
 */
#include "utils/Hex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

std::vector<std::uint8_t> bytesOf(const SecureMemory::ByteArray& b)
{
    // A failed array has length -1, so the test covers negatives too; otherwise data + length
    // would form an invalid range.
    if (b.length <= 0)
        return {};
    return std::vector<std::uint8_t>(b.data, b.data + b.length);
}

std::unique_ptr<SecureMemory::ByteArray> arrayOf(const std::vector<std::uint8_t>& v)
{
    auto b = std::make_unique<SecureMemory::ByteArray>(static_cast<std::int32_t>(v.size()), false);
    // An empty vector may return a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (!v.empty())
        std::memcpy(b->data, v.data(), v.size());
    return b;
}

} // namespace

TEST(HexEncode, EveryByteValueGivesItsLowerCaseDigits)
{
    std::vector<std::uint8_t> all(256);
    std::string expected;
    for (int i = 0; i < 256; ++i) {
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        // Two digits and the terminating NUL.
        char d[3];
        std::snprintf(d, sizeof d, "%02x", i);
        expected += d;
    }
    EXPECT_EQ(bytesToHexString(all.data(), 256), expected);

    // The source array is a temporary that dies at the end of this statement, so the text read
    // below must not depend on it.
    auto secure = toSecureHexString(arrayOf(all).get());
    ASSERT_TRUE(secure);
    EXPECT_EQ(std::string(secure->c_str()), expected);

    std::int32_t outLength = 0;
    auto block = hexEncodeSecure(all.data(), 256, &outLength);
    ASSERT_TRUE(block);
    // Two digits for each of 256 bytes plus the NUL: 2 * 256 + 1 = 513.
    EXPECT_EQ(outLength, 513);
    EXPECT_EQ(std::string(block.get()), expected);
}

TEST(HexEncode, EmptyNegativeAndNullInputs)
{
    EXPECT_EQ(bytesToHexString("x", 0), "");
    EXPECT_EQ(bytesToHexString("x", -1), "");
    EXPECT_EQ(bytesToHexString(nullptr, 4), "");

    EXPECT_EQ(toSecureHexString(nullptr), nullptr);
    // Length -1 marks a failed array. It gives an empty string, whereas a null pointer gives a
    // null result.
    SecureMemory::ByteArray failed(-1, false);
    auto fromFailed = toSecureHexString(&failed);
    ASSERT_TRUE(fromFailed);
    EXPECT_TRUE(fromFailed->empty());

    // Starting from -7 proves that the 1 expected below was written by the call.
    std::int32_t outLength = -7;
    EXPECT_EQ(hexEncodeSecure("ab", -1, &outLength), nullptr);
    // Zero bytes is valid input and gives a block holding just the NUL; a negative length gives
    // null.
    auto none = hexEncodeSecure("ab", 0, &outLength);
    ASSERT_TRUE(none);
    EXPECT_EQ(outLength, 1);
    EXPECT_EQ(none.get()[0], '\0');
    EXPECT_FALSE(SecureMemory::registeredBlock(none.get()).locked);
}

TEST(HexEncode, WithNulCountsTheTerminator)
{
    auto empty = toSecureHexStringWithNul(arrayOf({}).get());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 1u);
    EXPECT_EQ((*empty)[0], '\0');

    auto two = toSecureHexStringWithNul(arrayOf({0x01, 0xff}).get());
    ASSERT_TRUE(two);
    // Two bytes give four digits, and the NUL counts as the fifth character.
    EXPECT_EQ(two->size(), 5u);
    // Both strings are built with an explicit length, because construction from a C string would
    // stop at the NUL and hide it.
    EXPECT_EQ(std::string(two->data(), two->size()), std::string("01ff\0", 5));

    SecureMemory::ByteArray failed(-1, false);
    auto fromFailed = toSecureHexStringWithNul(&failed);
    ASSERT_TRUE(fromFailed);
    // A failed array gives size 0, without even the terminator that an empty array gets.
    EXPECT_TRUE(fromFailed->empty());
}

TEST(HexDecode, Examples)
{
    struct Case {
        const char* text;
        std::int32_t length;
        std::vector<std::uint8_t> bytes;
    };
    // In "0x12" the 0 waits as a high digit, x ends decoding and the waiting digit is dropped, so
    // no byte results. A negative length reads nothing.
    const Case cases[] = {
        {"0a1B", 4, {0x0a, 0x1b}},
        {"0a-1b", 5, {0x0a, 0x1b}},
        {"deadbeef", 8, {0xde, 0xad, 0xbe, 0xef}},
        {"DE-AD-BE-EF", 11, {0xde, 0xad, 0xbe, 0xef}},
        {"0b7a1c3e-0000-4000-8000-000000000001",
         36,
         {0x0b, 0x7a, 0x1c, 0x3e, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 0x01}},
        {"abc", 3, {0xab}}, // the pending half byte is dropped
        {"zz", 2, {}},
        {"a-b", 3, {}}, // a dash inside a pair ends decoding
        {"--ab--cd", 8, {0xab, 0xcd}},
        {"ab cd", 5, {0xab}}, // any other character ends decoding
        {"0x12", 4, {}},
        {"0a1b", 3, {0x0a}}, // only the given length is read
        {"ab\0cd", 5, {0xab}},
        {"", 0, {}},
        {"a", 1, {}},
        {"ff", -3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto b = hexToByteArray(c.text, c.length, false);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->length, static_cast<std::int32_t>(c.bytes.size()));
        EXPECT_EQ(bytesOf(*b), c.bytes);
        // Holds for empty results too: data is non-null and a zero byte follows the last counted
        // one.
        ASSERT_NE(b->data, nullptr);
        EXPECT_EQ(b->data[b->length], 0);
    }
    auto none = hexToByteArray(nullptr, 4, false);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->length, 0);
}

TEST(HexDecode, LockFlagReachesTheResultBlock)
{
    for (bool lock : {false, true}) {
        auto b = hexToByteArray("deadbeef", 8, lock);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->length, 4);
        EXPECT_EQ(b->locked, lock);
        EXPECT_EQ(SecureMemory::registeredBlock(b->data).locked, lock);
    }
}

// The classification is arithmetic, so check it against isxdigit for every byte value.
TEST(HexDecode, EveryCharacterIsClassifiedLikeIsxdigit)
{
    for (int c = 0; c < 256; ++c) {
        // The tested character takes the high digit and '0' the low one, so 'B' must give 11 << 4
        // = 176. A dash is skipped, which leaves a lone '0' that is dropped, so it also gives
        // length 0.
        const char text[2] = {static_cast<char>(c), '0'};
        auto b = hexToByteArray(text, 2, false);
        ASSERT_TRUE(b);
        if (std::isxdigit(c)) {
            ASSERT_EQ(b->length, 1) << "char " << c;
            const int value = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
            EXPECT_EQ(b->data[0], value << 4) << "char " << c;
        } else {
            EXPECT_EQ(b->length, 0) << "char " << c;
        }
    }
}

TEST(HexDecode, CoreReportsStopPositionAndFullOutput)
{
    struct Case {
        const char* in;
        std::size_t room;
        int result;
        std::size_t written;
        std::size_t stop;
    };
    // A result of 0 does not mean that all input was read: "ab?cd" returns 0 with stop at 2.
    // Callers that need the whole text consumed must compare stop with its end. Dropped digits and
    // full output give -1, yet written still counts the bytes completed before that.
    const Case cases[] = {
        {"abcd", 2, 0, 2, 4},
        {"abc", 2, -1, 1, 2}, // stop moves back to the dropped digit
        {"ab-cd", 2, 0, 2, 5},
        {"ab-c-d", 3, -1, 1, 3}, // "-" inside a pair stops at it, then the pending digit is dropped
        {"abcdef", 2, -1, 2, 4}, // output full
        {"ab?cd", 2, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::uint8_t out[8] = {};
        // 99 matches no expected count, so a call that left written untouched would be noticed.
        std::size_t written = 99;
        const char* stop = nullptr;
        const int result = hexDecodeConstantTime(out, c.room, c.in, std::strlen(c.in), "-", &written, &stop);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(static_cast<std::size_t>(stop - c.in), c.stop);
    }
    // Without an ignore set a dash ends decoding like any other character.
    std::uint8_t out[4];
    std::size_t written = 0;
    hexDecodeConstantTime(out, 4, "ab-cd", 5, nullptr, &written, nullptr);
    EXPECT_EQ(written, 1u);
}
