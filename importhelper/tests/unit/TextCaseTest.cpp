/*
 * Pins down title case, lower case and trimming on UTF-8 text, including bytes that are not valid
 * UTF-8, which must come through unchanged.
 */
#include "utils/TextCase.h"

#include <gtest/gtest.h>

using namespace ImportHelper;

namespace {

// Blanks, hyphens and dots start a new word, underscores do not. Letters inside a word keep their
// case, so "iPhone" becomes "IPhone".
TEST(TextCase, TitleCaseRaisesWordStartsOnly)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"last modified", "Last Modified"},
        {"e-mail", "E-Mail"},
        {"user_name", "User_name"},
        {"login_username", "Login_username"},
        {"name on Card", "Name On Card"},
        {"url", "Url"},
        {"iPhone", "IPhone"},
        {"a1b c.d", "A1b C.D"},
        {"\xc3\xa9t\xc3\xa9 \xc3\xa9"
         "cole",
         "\xc3\x89t\xc3\xa9 \xc3\x89"
         "cole"},
        {"x\xc2\xa0y", "X\xc2\xa0Y"},             // no-break space separates words
        {"\xc3\xa9\xc3\xa9", "\xc3\x89\xc3\xa9"}, // letters outside ASCII are not separators
        {"", ""},
        {"x\xffy", "X\xffy"}, // a stray byte is kept
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(toTitle(input), expected) << input;
}

TEST(TextCase, LowerCaseIsFullUnicodeMapping)
{
    EXPECT_EQ(toLower("Card NUMBER"), "card number");
    // B and E are written as escapes because a plain B after \x9c would be read as another hex
    // digit. The split literals elsewhere serve the same end.
    EXPECT_EQ(toLower("\xc3\x9c\x42\x45R"), "\xc3\xbc\x62\x65r");
    EXPECT_EQ(toLower("\xc4\xb0"), "i\xcc\x87");                // dotted capital I: two characters
    EXPECT_EQ(toLower("\xce\x9f\xce\xa3"), "\xce\xbf\xcf\x82"); // final sigma
    EXPECT_EQ(toLower("AB\xff"
                      "C"),
              "ab\xff"
              "c");
}

TEST(TextCase, TrimSpaceRemovesUnicodeWhiteSpaceAtBothEnds)
{
    EXPECT_EQ(trimSpace("  a b \t\n"), "a b");
    // A no-break space in front and an ideographic space behind.
    EXPECT_EQ(trimSpace("\xc2\xa0x\xe3\x80\x80"), "x");
    EXPECT_EQ(trimSpace("   "), "");
    EXPECT_EQ(trimSpace("\xff "), "\xff");
}

} // namespace
