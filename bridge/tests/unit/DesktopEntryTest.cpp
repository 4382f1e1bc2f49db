/*
 * Checks the reading of desktop entry text, the autostart decision made from it and the quoting of
 * one Exec argument. The autostart cases go through readDesktopEntry first, so a parser change can
 * fail them too.
 */
#include "DesktopEntry.h"

#include <gtest/gtest.h>

using namespace Kelvra::Bridge;

TEST(DesktopEntry, ReadsOnlyTheDesktopEntryGroup)
{
    // Hidden=true stands in a group before and a group after the wanted one, so its absence shows
    // that both the start and the end of the group are respected.
    const auto keys = readDesktopEntry("# comment\n[Other]\nHidden=true\n[Desktop Entry]\nName=A\nName[de]=B\n"
                                       "  Exec = /bin/x  \r\n[Desktop Action new]\nHidden=true\n");
    EXPECT_EQ(keys.at("Name"), "A");
    EXPECT_EQ(keys.at("Exec"), "/bin/x");
    EXPECT_EQ(keys.count("Name[de]"), 0u);
    EXPECT_EQ(keys.count("Hidden"), 0u);
}

TEST(DesktopEntry, AutostartIsOffOnlyWhenHiddenOrSwitchedOff)
{
    const struct {
        const char* content;
        bool enabled;
    } cases[] = {
        {"[Desktop Entry]\nExec=x\n", true},
        {"[Desktop Entry]\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden=TRUE\n", true}, // booleans are lower case; anything else is not true
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAutostartEnabled(readDesktopEntry(c.content)), c.enabled) << c.content;
}

TEST(DesktopEntry, QuotesExecArgumentsForBothEscapingLayers)
{
    // A double quote first gets a backslash for Exec quoting, then that backslash is doubled for
    // the string value, giving two backslashes and the quote. A lone backslash therefore becomes
    // four. A percent sign is doubled because Exec uses it for field codes.
    const struct {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"/opt/Kelvra/KelvraPortable", "\"/opt/Kelvra/KelvraPortable\""},
        {"/home/a b/Kelvra", "\"/home/a b/Kelvra\""},
        {"/x/\"q\"", "\"/x/\\\\\"q\\\\\"\""},
        {"/x/$HOME`id`", "\"/x/\\\\$HOME\\\\`id\\\\`\""},
        {"/x/back\\slash", "\"/x/back\\\\\\\\slash\""},
        {"/x/100%", "\"/x/100%%\""},
        {"/x/caf\xc3\xa9", "\"/x/caf\xc3\xa9\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quoteExecArgument(c.argument).value_or("(refused)"), c.quoted) << c.argument;
}

TEST(DesktopEntry, RefusesArgumentsThatBreakTheLine)
{
    EXPECT_FALSE(quoteExecArgument("/x/new\nline"));
    EXPECT_FALSE(quoteExecArgument("/x/carriage\rreturn"));
    // The length of 11 keeps the embedded NUL; without it the string would end at /x/nul, a
    // harmless argument.
    EXPECT_FALSE(quoteExecArgument(std::string("/x/nul\0byte", 11)));
}
