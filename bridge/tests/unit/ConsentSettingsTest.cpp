/*
 * Checks how consent settings text is parsed and how a command line is split into words. Both
 * tests run a table of inputs through one call and print the input when a row fails. Usability is
 * compared apart from the provider, because a recognised provider can still lack a valid answer or
 * a program that exists at an absolute path.
 */
#include "ConsentSettings.h"

#include <gtest/gtest.h>

using namespace Kelvra::Bridge;

TEST(ConsentSettings, ParsesProviderAndAnswer)
{
    using P = ConsentSettings::Provider;
    const struct {
        const char* content;
        P provider;
        ConsentAnswer answer;
        bool usable;
    } cases[] = {
        {"", P::None, ConsentAnswer::Failed, false},
        {"provider=scripted\nanswer=approve\n", P::Scripted, ConsentAnswer::Approved, true},
        {" provider = scripted \r\n answer = cancel \r\n", P::Scripted, ConsentAnswer::Cancelled, true},
        {"provider=scripted\nanswer=deny", P::Scripted, ConsentAnswer::Denied, true},
        {"provider=scripted\n", P::Scripted, ConsentAnswer::Failed, false},
        {"provider=scripted\nanswer=Approve\n", P::Scripted, ConsentAnswer::Failed, false},
        {"#provider=scripted\nanswer=approve\n", P::None, ConsentAnswer::Approved, false},
        {"provider=fingerprint\n", P::None, ConsentAnswer::Failed, false},
        {"provider=command\ncommand=/bin/true\n", P::Command, ConsentAnswer::Failed, true},
        {"provider=command\ncommand=true\n", P::Command, ConsentAnswer::Failed, false},
        {"provider=command\ncommand=/no/such/program\n", P::Command, ConsentAnswer::Failed, false},
        {"provider=command\n", P::Command, ConsentAnswer::Failed, false},
    };
    for (const auto& c : cases) {
        const auto settings = ConsentSettings::parse(c.content);
        EXPECT_EQ(settings.provider, c.provider) << c.content;
        // The answer counts for the scripted provider alone. In the other rows it is a filler,
        // such as Approved beside the commented-out provider, and is not compared.
        if (c.provider == P::Scripted) {
            EXPECT_EQ(settings.scriptedAnswer, c.answer) << c.content;
        }
        EXPECT_EQ(settings.usable(), c.usable) << c.content;
    }
}

TEST(ConsentSettings, SplitsCommandLinesWithQuotes)
{
    using Words = std::vector<std::string>;
    // No value means an unclosed quote, while an empty line gives an empty list. A backslash
    // escapes only inside quotes: two of them there become one, but the single one in the unquoted
    // a\b stays. An empty pair of quotes still yields an empty word.
    const struct {
        const char* line;
        std::optional<Words> words;
    } cases[] = {
        {"/usr/bin/zenity --question", Words{"/usr/bin/zenity", "--question"}},
        {"  /bin/sh\t-c  \"exit 3\" ", Words{"/bin/sh", "-c", "exit 3"}},
        {"/bin/echo --text=\"Unlock \\\"Kelvra\\\"?\"", Words{"/bin/echo", "--text=Unlock \"Kelvra\"?"}},
        {"/bin/echo \"a\\\\b\" \"\"", Words{"/bin/echo", "a\\b", ""}},
        {"/bin/echo a\\b", Words{"/bin/echo", "a\\b"}},
        {"/bin/echo \"open", std::nullopt},
        {"", Words{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCommandLine(c.line), c.words) << c.line;
}
