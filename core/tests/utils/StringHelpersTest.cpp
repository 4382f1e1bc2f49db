/*
 * Runs text helpers against tables of inputs and compares their exact results: splitting, number
 * parsing, case mapping, searching, trimming, joining, set operations and character classes. Most
 * tests define a local row type, fill an array with edge cases and loop over it, adding the input
 * to the failure message so that a broken row can be found. The tests share no state, so they can
 * run in any order. Inside the tests of helpers that change their arguments, the order of the
 * checks matters, because later checks use the text or list that earlier calls left behind.
 */
#include "utils/StringUtils.h"
#include "utils/TextCase.h"
#include "utils/Utility.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

using namespace Kelvra;
using Pieces = std::vector<std::string>;

// The limit counts cuts, not pieces: with 1, "k:v:w" is cut once into "k" and "v:w", and -1 cuts
// at each delimiter. The two modes differ at the end of the text. Without a limit "a,b," loses its
// empty last piece, while with limit 1 "a:" keeps it, so a header with an empty value still gives
// two pieces. Empty text gives no piece in either mode.
TEST(StringUtilsSplit, PiecesForDelimiterAndLimit)
{
    struct Case {
        std::string text;
        char delimiter;
        int max;
        Pieces expected;
    };
    const Case cases[] = {
        {"a,,b", ',', -1, {"a", "", "b"}},
        {"a,b,", ',', -1, {"a", "b"}},
        {"", ',', -1, {}},
        {"a", ',', -1, {"a"}},
        {",a", ',', -1, {"", "a"}},
        {",", ',', -1, {""}},
        {"Name: value", ':', 1, {"Name", " value"}},
        {"a:", ':', 1, {"a", ""}},
        {"abc", ':', 1, {"abc"}},
        {"k:v:w", ':', 1, {"k", "v:w"}},
        {"", ':', 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtils::split(c.text, c.delimiter, c.max), c.expected) << "text '" << c.text << "'";
}

// Leading white space is skipped and trailing text ignored, so "  42xyz" gives 42. Failures give 0
// as well, so the log is what tells "abc" from a real zero; empty text gives 0 silently.
TEST(StringUtilsStringToLong, ValuesAndLoggedFailures)
{
    struct Case {
        std::string text;
        int64_t expected;
        // Null means that the call must log nothing; otherwise it is the reason the log must
        // contain.
        const char* logged;
    };
    const Case cases[] = {
        {"  42xyz", 42, nullptr},
        {"-7", -7, nullptr},
        {"+15", 15, nullptr},
        {"9223372036854775807", INT64_MAX, nullptr},
        {"-9223372036854775808", INT64_MIN, nullptr},
        {"", 0, nullptr},
        {"abc", 0, "invalid stoll argument"},
        {"-", 0, "invalid stoll argument"},
        {"99999999999999999999", 0, "stoll argument out of range"},
        {"-99999999999999999999", 0, "stoll argument out of range"},
    };
    for (const Case& c : cases) {
        // Created inside the loop and before the call, so that a message logged for one row is not
        // counted against the next.
        KelvraTest::LogCapture log;
        EXPECT_EQ(StringUtils::stringToLong(c.text), c.expected) << "text '" << c.text << "'";
        if (c.logged) {
            EXPECT_TRUE(log.contains("Debug: [StringUtils::stringToLong]") && log.contains(c.logged)) << c.text;
        } else {
            EXPECT_EQ(log.count(), 0u) << c.text;
        }
    }
}

// The text is UTF-8, so the first character may take several bytes: é is c3 a9 and becomes c3 89.
// Where that character cannot be mapped, the text must come back unchanged.
TEST(CapitaliseFirst, FirstCharacterOnly)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"example", "Example"},
        {"", ""},
        {"Example", "Example"},
        {"1password", "1password"},
        {"\xc3\xa9lan", "\xc3\x89lan"},                           // élan -> Élan
        {"\xd1\x8f\xd0\xbd\xd0\xb4", "\xd0\xaf\xd0\xbd\xd0\xb4"}, // Cyrillic я -> Я, rest kept
        {"\xc3\x9f", "\xc3\x9f"},                                 // ß has no single-letter upper case
        {"\xc7\x86x", "\xc7\x84x"},                               // dž -> DŽ (simple mapping)
        {"\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"}, // no case in CJK
        {"\xf0\x90\x90\xa8", "\xf0\x90\x90\xa8"},                 // supplementary: first unit is a surrogate
        {"\xff"
         "abc",
         "\xff"
         "abc"},            // not UTF-8: left alone
        {"a\xff", "A\xff"}, // later bytes untouched
    };
    for (const Case& c : cases)
        EXPECT_EQ(capitaliseFirst(c.text), c.expected) << c.text;
}

// An empty part counts as found at the start, at the end and inside. A part longer than the text
// must give false without reading past its end, as with "ab" and "abc".
TEST(UtilityText, PrefixSuffixAndContainment)
{
    struct Case {
        std::string text;
        std::string part;
        bool begins;
        bool ends;
        bool contains;
    };
    const Case cases[] = {
        {"vault.kelvradb", "vault", true, false, true},
        {"vault.kelvradb", ".kelvradb", false, true, true},
        {"vault.kelvradb", "", true, true, true},
        {"", "x", false, false, false},
        {"ab", "abc", false, false, false},
        {"abcab", "ab", true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utility::beginsWith(c.text, c.part), c.begins) << c.text << " / " << c.part;
        EXPECT_EQ(Utility::endsWith(c.text, c.part), c.ends) << c.text << " / " << c.part;
        EXPECT_EQ(Utility::contains(c.text, c.part), c.contains) << c.text << " / " << c.part;
    }
}

TEST(UtilityText, TrimAndNewlines)
{
    EXPECT_EQ(Utility::trim(" \t\n\v\f\r mail.example.com \r\n"), "mail.example.com");
    EXPECT_EQ(Utility::trim("   "), "");
    EXPECT_EQ(Utility::trim("\xc2\xa0x\xc2\xa0"), "\xc2\xa0x\xc2\xa0"); // no-break space is no C white space
    // Just "\n" is removed, so the "\r" of a "\r\n" pair stays behind.
    EXPECT_EQ(Utility::removeNewlines("a\n\nb\r\nc\n"), "ab\rc");
}

TEST(UtilityText, InPlaceEdits)
{
    std::string text = "a/b/c.txt";
    // The cut takes the delimiter and what follows it. When the character is absent, as with '#'
    // below, the text stays whole.
    Utility::truncateAtLast(text, '/');
    EXPECT_EQ(text, "a/b");
    Utility::truncateAtLast(text, '#');
    EXPECT_EQ(text, "a/b");

    std::string line = "one two two";
    // The result tells whether a replacement took place. The second "two" must survive, and a
    // failed search must leave the line as it was.
    EXPECT_TRUE(Utility::replaceFirst(line, "two", "2"));
    EXPECT_EQ(line, "one 2 two");
    EXPECT_FALSE(Utility::replaceFirst(line, "three", "3"));
    EXPECT_EQ(line, "one 2 two");

    // The default scheme is added just where none is present; an existing one such as ftp is not
    // replaced.
    EXPECT_EQ(Utility::ensureUrlScheme("example.com/login"), "https://example.com/login");
    EXPECT_EQ(Utility::ensureUrlScheme("ftp://example.com"), "ftp://example.com");
}

// The second argument is a set of single characters, not one long delimiter. Unlike
// StringUtils::split, empty pieces vanish wherever they occur, and an empty set leaves the text as
// one piece.
TEST(UtilityText, SplitAnyDropsEmptyPieces)
{
    EXPECT_EQ(Utility::splitAny("a,,b;c", ",;"), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(Utility::splitAny(";;", ",;"), Pieces{});
    EXPECT_EQ(Utility::splitAny("abc", ""), Pieces{"abc"});
    EXPECT_EQ(Utility::splitAny(",x,", ","), Pieces{"x"});
}

// With the flag set, each text is put in single quotes and its own quotes are doubled, so it's
// becomes 'it''s'. Without the flag the texts are joined as they are.
TEST(UtilityText, ConcatenateQuotesAsSqlLiterals)
{
    EXPECT_EQ(Utility::concatenate({}, ",", true), "");
    EXPECT_EQ(Utility::concatenate({"a"}, ",", true), "'a'");
    EXPECT_EQ(Utility::concatenate({"a", "b", "c"}, ",", true), "'a','b','c'");
    EXPECT_EQ(Utility::concatenate({"a", "b"}, ",", false), "a,b");
    EXPECT_EQ(Utility::concatenate({"a", "b"}, ", ", false), "a, b");
    // A quote inside a text cannot end the literal early.
    EXPECT_EQ(Utility::concatenate({"x') OR 1=1 --", "it's"}, ",", true), "'x'') OR 1=1 --','it''s'");
}

// Duplicates are counted, not merged. "b" occurs twice in one list and three times in the other,
// so the intersection holds it min(2, 3) = 2 times and the symmetric difference 3 - 2 = 1 time.
TEST(UtilityText, SortedSetOperations)
{
    std::vector<std::string> a = {"c", "a", "b", "b"};
    std::vector<std::string> b = {"b", "d", "b", "b", "a"};
    EXPECT_EQ(Utility::intersection(a, b), (Pieces{"a", "b", "b"}));
    EXPECT_EQ(a, (Pieces{"a", "b", "b", "c"})); // sorted in place
    EXPECT_EQ(b, (Pieces{"a", "b", "b", "b", "d"}));
    EXPECT_EQ(Utility::symmetricDifference(a, b), (Pieces{"b", "c", "d"}));
    std::vector<std::string> empty;
    EXPECT_EQ(Utility::intersection(a, empty), Pieces{});
    // This comparison relies on b having been sorted by the first intersection call above, since
    // the result comes out in sorted order.
    EXPECT_EQ(Utility::symmetricDifference(empty, b), b);
}

TEST(UtilityText, CharacterClassesOfTheCLocale)
{
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    };
    // '[' and '{' differ by 0x20, the same distance as 'A' and 'a'. The last row therefore fails
    // for a comparison that merely masks that bit instead of checking for letters.
    const Case pairs[] = {
        {"SQLite", "sqlite", true},
        {"abc", "abcd", false},
        {"", "", true},
        {"\xc3\x84", "\xc3\xa4", false}, // Ä and ä differ: only ASCII letters fold
        {"a[", "A{", false},
    };
    for (const Case& c : pairs)
        EXPECT_EQ(Utility::equalsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;

    // The two answers are independent: "12a" is neither all digits nor in possession of a
    // non-alphanumeric character. Empty text counts as all digits because no character breaks the
    // rule, so callers that need a number must check for emptiness themselves.
    struct Classes {
        std::string text;
        bool allDigits;
        bool nonAlnum;
    };
    const Classes classes[] = {
        {"", true, false},
        {"0123456789", true, false},
        {"12a", false, false},
        {"-12", false, true},
        {"Passw0rd", false, false},
        {"Pass word", false, true},
        {"\xc3\xa9t\xc3\xa9", false, true}, // bytes above 127 are no letters
    };
    for (const Classes& c : classes) {
        EXPECT_EQ(Utility::isAllDigits(c.text), c.allDigits) << c.text;
        EXPECT_EQ(Utility::hasNonAlphanumeric(c.text), c.nonAlnum) << c.text;
    }
}
