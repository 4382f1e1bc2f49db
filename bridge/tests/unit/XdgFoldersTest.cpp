/*
 * Checks how base folders are derived from environment variables and when the runtime folder falls
 * back to one under /tmp. The guards restore the variables afterwards, so the tests do not affect
 * each other.
 */
#include "XdgFolders.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kelvra::Bridge;

TEST(XdgFolders, IgnoresRelativeBaseFolders)
{
    ScopedEnv home("HOME", "/home/someone");
    ScopedEnv relative("XDG_DATA_HOME", "relative/share");
    EXPECT_EQ(dataHome().value_or(""), "/home/someone/.local/share");
    ScopedEnv absolute("XDG_CACHE_HOME", "/var/tmp/cache");
    EXPECT_EQ(cacheHome().value_or(""), "/var/tmp/cache");
    // The relative and the empty entry are dropped, and the order of the others is kept.
    ScopedEnv dirs("XDG_CONFIG_DIRS", "/etc/a:relative::/etc/b");
    EXPECT_EQ(configDirs(), (std::vector<std::string>{"/etc/a", "/etc/b"}));
    // A second guard on the same variable is fine: guards end in reverse order, so this one
    // restores the list and the earlier one the original value.
    ScopedEnv noDirs("XDG_CONFIG_DIRS", nullptr);
    EXPECT_EQ(configDirs(), (std::vector<std::string>{"/etc/xdg"}));
}

TEST(XdgFolders, UsesARuntimeFolderOnlyWhenItIsPrivate)
{
    TempFolder folder;
    const std::string fallback = "/tmp/kelvra-runtime-" + std::to_string(geteuid());
    const struct {
        mode_t mode;
        bool used;
    } cases[] = {{0700, true}, {0750, false}, {0777, false}};
    // Any access for group or others, as in 0750, sends the choice to the fallback.
    for (const auto& c : cases) {
        ASSERT_EQ(chmod(folder.path().c_str(), c.mode), 0);
        ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path().c_str());
        const auto chosen = runtimeFolder();
        ASSERT_TRUE(chosen);
        EXPECT_EQ(*chosen, c.used ? folder.path() : fallback) << std::oct << c.mode;
    }
    ScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(runtimeFolder().value_or(""), fallback);
    struct stat info {};
    // lstat does not follow links, so a link in place of the folder would show its own mode and
    // fail the check.
    ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}
