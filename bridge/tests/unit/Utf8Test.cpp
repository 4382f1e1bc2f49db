/*
 * Checks UTF-8 validation against well-formed and malformed byte sequences, and the blocks that
 * carry returned strings. The string test also covers the pairing of makeReturnedString with
 * releaseReturnedString.
 */
#include "Utf8.h"
#include "ReturnedString.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace Kelvra::Bridge;

TEST(Utf8, AcceptsWellFormedAndRefusesEverythingElse)
{
    // Some refused rows have the right bit pattern but a forbidden value: C0 AF would decode to
    // 2F, a slash; ED A0 80 to U+D800; F4 90 80 80 to U+110000.
    const struct {
        const char* bytes;
        bool valid;
        const char* what;
    } cases[] = {
        {"", true, "empty"},
        {"/home/user", true, "ASCII"},
        {"caf\xc3\xa9", true, "two-byte sequence"},
        {"\xe2\x82\xac", true, "three-byte sequence"},
        {"\xf0\x9f\x94\x91", true, "four-byte sequence"},
        {"\xf4\x8f\xbf\xbf", true, "U+10FFFF"},
        {"\xc3", false, "truncated at the end"},
        {"\xe2\x82", false, "truncated three-byte sequence"},
        {"\xc0\xaf", false, "overlong slash"},
        {"\xe0\x80\xaf", false, "overlong three-byte"},
        {"\xf0\x80\x80\xaf", false, "overlong four-byte"},
        {"\xed\xa0\x80", false, "surrogate half"},
        {"\xf4\x90\x80\x80", false, "above U+10FFFF"},
        {"\xff", false, "never valid byte"},
        {"\x80", false, "lone continuation byte"},
        {"a\xc3(b", false, "bad continuation byte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.what;
}

TEST(ReturnedString, HoldsTheBytesAndANul)
{
    // The explicit length of 3 keeps the NUL inside the last text, which is why the bytes are
    // compared with memcmp and the terminator is looked up by size.
    for (const std::string& text : {std::string(), std::string("Result_Unlocked"), std::string("a\0b", 3)}) {
        char* block = makeReturnedString(text);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::memcmp(block, text.data(), text.size()), 0);
        EXPECT_EQ(block[text.size()], '\0');
        releaseReturnedString(block);
    }
    // Releasing null must be accepted and do nothing.
    releaseReturnedString(nullptr);
}
