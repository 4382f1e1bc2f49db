#include "stickypassword/RtfText.h"

#include <gtest/gtest.h>

using namespace ImportHelper;

namespace {

TEST(RtfText, StripsMarkupRuleByRule)
{
    const struct {
        const char* text;
        const char* stripped;
    } cases[] = {
        // A brace group on one line goes whole, however it nests.
        {"{\\rtf1 Hello} hello", " hello"},
        {"{\\fonttbl{\\f0 Arial;}}x", "x"},
        {"{}}x", "x"},
        // Without a closing brace on its line: up to the line's last word boundary.
        {"{\\b bold text", ""},
        {"{\\b bold text!!", "!!"},
        {"{\\b bold\n}rest", "\nrest"},
        {"{!!", "{!!"},
        {"{", "{"},
        // A stray closing brace.
        {"a}b", "ab"},
        // A backslash takes pairs while their second character is a letter, digit or backslash.
        {"\\par Hello", "r Hello"},
        {"\\pard\\plain x", ""}, // the blank and x form one more pair
        {"\\'e9t\\'e9", "9"},
        {"\\\\\\\\x", ""},
        {"\\\na", "\na"},
        {"\\", ""},
        {"plain text", "plain text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripRtfMarkup(c.text), c.stripped) << c.text;
}

TEST(RtfText, PlainTextDropsLineFeedsAndNulsAndTrims)
{
    EXPECT_EQ(memoPlainText("{\\fonttbl{\\f0 Arial;}}\r\n\\par Hello world\r\n"), "r Hello world");
    EXPECT_EQ(memoPlainText(std::string("{\\rtf1 Hi}\n two\0 lines \n", 25)), "two lines");
    EXPECT_EQ(memoPlainText("{\\rtf1 Hello}"), "");
}

TEST(RtfText, LongLinesOfMarkupStayLinear)
{
    // Each of these would send a backtracking matcher over the rest of the line
    // from every position; one pass must get through them.
    const size_t n = 4 << 20;
    EXPECT_EQ(stripRtfMarkup(std::string(n, '{')).size(), n);
    EXPECT_EQ(stripRtfMarkup("{" + std::string(n, 'a')), "");
    EXPECT_EQ(stripRtfMarkup(std::string(n, '}')), "");
    std::string pairs = "\\";
    for (size_t i = 0; i < n / 2; ++i)
        pairs += "xa";
    EXPECT_EQ(stripRtfMarkup(pairs + "!"), "!");
    std::string mixed;
    for (size_t i = 0; i < n / 4; ++i)
        mixed += "{a!}";
    EXPECT_EQ(stripRtfMarkup(mixed), "");
}

} // namespace
