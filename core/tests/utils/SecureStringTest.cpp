/*
 * Checks that text stays in registered memory when it is built from C strings and when it is
 * converted between UTF-8 and UTF-16. The factories must reserve room even for null or empty text.
 * The converters answer malformed input with an empty string, neither null nor the part before the
 * error. Tables test each direction at the borders of the encodings, and a round trip joins the
 * two.
 */
#include "utils/SecureString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelvra;

namespace {

// The whole reserved buffer, beyond the text too, lives in one registered block.
template <typename S>
void expectReservedSecureBuffer(const S& s)
{
    // The reserve counts characters of S, so a wide string needs twice as many bytes.
    EXPECT_GE(s.capacity(), kSecureStringReserve);
    const auto record = SecureMemory::registeredBlock(s.data());
    EXPECT_TRUE(record.registered) << "buffer is not from the secure allocator";
    EXPECT_FALSE(record.locked);
    // Starts at the terminator and does nothing for a text that fills the reserve.
    for (std::size_t i = s.size(); i < kSecureStringReserve; ++i)
        ASSERT_EQ(s.data()[i], 0) << "reserved character " << i << " is not zero";
}

// Copies by length, so an embedded NUL takes part in the comparison instead of ending it.
std::u16string units(const SecureWString& w) { return std::u16string(w.data(), w.size()); }
std::string bytes(const SecureString& s) { return std::string(s.data(), s.size()); }

} // namespace

TEST(SecureStringFactories, ReserveRoomInSecureMemory)
{
    // Null must give an empty string with the same reserve as ""; the cast gives the list one
    // element type.
    for (const char* text : {static_cast<const char*>(nullptr), "", "pw", "a text that is somewhat longer"}) {
        SCOPED_TRACE(text ? text : "(null)");
        auto s = makeSecureString(text);
        ASSERT_TRUE(s);
        EXPECT_EQ(bytes(*s), text ? text : "");
        expectReservedSecureBuffer(*s);

        auto shared = makeSharedSecureString(text);
        ASSERT_TRUE(shared);
        EXPECT_EQ(bytes(*shared), text ? text : "");
        expectReservedSecureBuffer(*shared);
    }
    // A long text has to arrive whole and still lie in a registered block.
    const std::string longText(300, 'q');
    auto s = makeSecureString(longText.c_str());
    EXPECT_EQ(bytes(*s), longText);
    EXPECT_TRUE(SecureMemory::registeredBlock(s->data()).registered);
}

TEST(SecureStringFactories, WideStringReservesUnits)
{
    // The last text is one character but two units, a surrogate pair.
    for (const char16_t* text : {static_cast<const char16_t*>(nullptr), u"", u"p\u00e9", u"\U0001F600"}) {
        auto w = makeSecureWString(text);
        ASSERT_TRUE(w);
        EXPECT_EQ(units(*w), text ? std::u16string(text) : std::u16string());
        expectReservedSecureBuffer(*w);
        EXPECT_GE(SecureMemory::registeredBlock(w->data()).size, kSecureStringReserve * sizeof(char16_t));
    }
}

TEST(Utf8ToUtf16, ValidAndInvalidSequences)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // F0 9F 98 80 is U+1F600; less 0x10000 that leaves 0xF600, whose upper ten bits give D83D and
    // lower ten DE00. The "lowest" rows are the smallest code points of each length, and the
    // overlong rows spell smaller ones with too many bytes. One bad sequence empties the whole
    // result, even behind "valid".
    const Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"two bytes", "\xC3\xA9", {0x00E9}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", {u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00, u'z'}},
        {"embedded NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"last BMP", "\xEF\xBF\xBF", {0xFFFF}},
        {"highest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"lowest two-byte", "\xC2\x80", {0x0080}},
        {"lowest three-byte", "\xE0\xA0\x80", {0x0800}},
        {"lowest four-byte", "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
        {"bad continuation", "\xC3\x28", {}},
        {"cut short at end", "ab\xE2\x82", {}},
        {"lone continuation", "\x80", {}},
        {"overlong two-byte", "\xC0\xAF", {}},
        {"overlong three-byte", "\xE0\x80\xAF", {}},
        {"overlong four-byte", "\xF0\x80\x80\xAF", {}},
        {"surrogate", "\xED\xA0\x80", {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {}},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", {}},
        {"invalid after valid text", "valid\xFF", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The explicit length keeps the text behind an embedded NUL.
        SecureString in(c.utf8.data(), c.utf8.size());
        auto out = utf8ToSecureWString(in);
        ASSERT_TRUE(out);
        EXPECT_EQ(units(*out), c.utf16);
        EXPECT_TRUE(SecureMemory::registeredBlock(out->data()).registered);
    }
}

TEST(Utf16ToUtf8, ValidAndUnpairedSurrogates)
{
    struct Case {
        const char* name;
        std::u16string utf16;
        std::string utf8;
    };
    // The single values stand on both sides of each change in length: U+07FF is the last with two
    // bytes, DF BF, and U+0800 the first with three. A surrogate without its partner empties the
    // result, so "ok" before it is lost as well.
    const Case cases[] = {
        {"ascii", u"abc", "abc"},
        {"U+007F", {0x007F}, "\x7F"},
        {"U+0080", {0x0080}, "\xC2\x80"},
        {"U+07FF", {0x07FF}, "\xDF\xBF"},
        {"U+0800", {0x0800}, "\xE0\xA0\x80"},
        {"U+FFFF", {0xFFFF}, "\xEF\xBF\xBF"},
        {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"highest pair", {0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
        {"embedded NUL kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {"lone high", {0xD800}, ""},
        {"lone low", {0xDC00}, ""},
        {"high then letter", {0xD83D, u'A'}, ""},
        {"reversed pair", {0xDE00, 0xD83D}, ""},
        {"valid then lone high", {u'o', u'k', 0xD83D}, ""},
        {"empty", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecureWString in(c.utf16.data(), c.utf16.size());
        auto out = secureWStringToUtf8(in);
        ASSERT_TRUE(out);
        EXPECT_EQ(bytes(*out), c.utf8);
        // Holds for refused input too: the empty result still has its reserve.
        expectReservedSecureBuffer(*out);
    }
}

TEST(UtfConversion, RoundTripAcrossPlanes)
{
    std::u16string all;
    // U+D7FF and U+E000 enclose the surrogate range, which has no characters of its own.
    for (char32_t cp : {U'\x01', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uD7FF', U'\uE000', U'\uFFFD', U'\U00010000',
                        U'\U0001F600', U'\U0010FFFF'}) {
        if (cp < 0x10000) {
            all.push_back(static_cast<char16_t>(cp));
        } else {
            // Splits the 20 bits above 0x10000 into two halves: U+10000 becomes D800 DC00, and
            // U+10FFFF becomes DBFF DFFF.
            all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    SecureWString wide(all.data(), all.size());
    auto utf8 = secureWStringToUtf8(wide);
    // Empty is the converter's sign of failure, so this stops before the way back is tried.
    ASSERT_FALSE(utf8->empty());
    auto back = utf8ToSecureWString(*utf8);
    EXPECT_EQ(units(*back), all);
}
