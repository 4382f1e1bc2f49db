/*
 * Finds the user's base folders from the environment and accepts only absolute paths. Data, cache
 * and config share one rule: the variable first, then a fixed path below the home folder. The
 * runtime folder must also be private to the user, and it is the only one created here. Nothing is
 * cached, so a changed environment shows in the next call.
 */
#include "XdgFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelvra::Bridge {
namespace {

std::optional<std::string> absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    // An empty or relative value counts as unset, so the caller's fallback applies.
    if (value && value[0] == '/')
        return std::string(value);
    return std::nullopt;
}

std::optional<std::string> homeFolder()
{
    if (auto home = absoluteVariable("HOME"))
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when the user has no entry, hence the check of found. pw_dir
    // points into the local buffer and is copied before returning.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return std::string(found->pw_dir);
    return std::nullopt;
}

std::optional<std::string> baseFolder(const char* variable, const char* belowHome)
{
    if (auto value = absoluteVariable(variable))
        return value;
    if (auto home = homeFolder())
        return *home + belowHome;
    return std::nullopt;
}

// A folder owned by this user with no access for group or others, reached without a symbolic link.
bool isPrivateFolder(const std::string& path)
{
    struct stat st {};
    // Mode 0700 passes, as 0700 & 077 is 0; 0750 leaves 050 and is refused.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

std::optional<std::string> dataHome() { return baseFolder("XDG_DATA_HOME", "/.local/share"); }
std::optional<std::string> cacheHome() { return baseFolder("XDG_CACHE_HOME", "/.cache"); }
std::optional<std::string> configHome() { return baseFolder("XDG_CONFIG_HOME", "/.config"); }

std::vector<std::string> configDirs()
{
    std::vector<std::string> dirs;
    const char* value = std::getenv("XDG_CONFIG_DIRS");
    const std::string list = value && value[0] ? value : "/etc/xdg";
    std::size_t start = 0;
    while (start <= list.size()) {
        const auto end = std::min(list.find(':', start), list.size());
        const std::string item = list.substr(start, end - start);
        // "/a::rel:/b" gives "/a" and "/b"; empty and relative items are dropped.
        if (!item.empty() && item[0] == '/')
            dirs.push_back(item);
        start = end + 1;
    }
    return dirs;
}

std::optional<std::string> runtimeFolder()
{
    if (auto runtime = absoluteVariable("XDG_RUNTIME_DIR"); runtime && isPrivateFolder(*runtime))
        return runtime;
    const std::string fallback = "/tmp/kelvra-runtime-" + std::to_string(geteuid());
    ::mkdir(fallback.c_str(), 0700);
    // The mkdir result is not needed: the folder may exist from an earlier run, and since /tmp is
    // shared, this check decides whether it is usable.
    if (isPrivateFolder(fallback))
        return fallback;
    return std::nullopt;
}

} // namespace Kelvra::Bridge
