#include "DesktopEntry.h"

#include <gtest/gtest.h>

using namespace Kelvra::Bridge;

TEST(DesktopEntry, ReadsOnlyTheDesktopEntryGroup)
{
    const auto keys = readDesktopEntry("# comment\n[Other]\nHidden=true\n[Desktop Entry]\nName=A\nName[de]=B\n"
                                       "  Exec = /bin/x  \r\n[Desktop Action new]\nHidden=true\n");
    EXPECT_EQ(keys.at("Name"), "A");
    EXPECT_EQ(keys.at("Exec"), "/bin/x");
    EXPECT_EQ(keys.count("Name[de]"), 0u);
    EXPECT_EQ(keys.count("Hidden"), 0u);
}
