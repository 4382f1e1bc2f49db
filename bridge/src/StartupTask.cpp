/*
 * Switches autostart on and off by writing or deleting a desktop entry in the user's autostart
 * folder. The object does not store the state: state() reads the entry files anew on each call,
 * with the system folders supplying the policy. requestEnable() writes only when the state is
 * Disabled and then reads it again, so its result reflects the files and not the attempt.
 */
#include "StartupTask.h"

#include "DesktopEntry.h"
#include "Files.h"
#include "XdgFolders.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <unistd.h>

namespace Kelvra::Bridge {
namespace {

constexpr std::size_t MaxEntrySize = 64 * 1024;

// The argument by which the main program knows that it was started at sign-in.
constexpr const char* AutostartArgument = " -minimize";

std::optional<std::map<std::string, std::string>> readEntry(const std::string& path)
{
    // userEntryPath() is empty when the config folder is unknown, which then reads as "no entry".
    if (path.empty())
        return std::nullopt;
    const auto content = readSmallFile(path, MaxEntrySize);
    if (!content)
        return std::nullopt;
    return readDesktopEntry(*content);
}

std::string runningProgram()
{
    char resolved[PATH_MAX];
    if (realpath("/proc/self/exe", resolved))
        return resolved;
    return {};
}

} // namespace

StartupTask::StartupTask()
{
    if (auto config = configHome())
        userFolder_ = *config + "/autostart";
    for (const auto& dir : configDirs())
        systemFolders_.push_back(dir + "/autostart");
    program_ = runningProgram();
}

StartupTask::StartupTask(std::string userFolder, std::vector<std::string> systemFolders, std::string program)
    : userFolder_(std::move(userFolder)), systemFolders_(std::move(systemFolders)), program_(std::move(program))
{
}

const char* StartupTask::entryFileName() { return "kelvra-QJXStartupTask.desktop"; }

std::string StartupTask::userEntryPath() const
{
    return userFolder_.empty() ? std::string() : userFolder_ + "/" + entryFileName();
}

int StartupTask::state() const
{
    const auto user = readEntry(userEntryPath());
    std::optional<std::map<std::string, std::string>> system;
    for (const auto& folder : systemFolders_) {
        // The first folder with a readable entry decides; an entry of the same name in a later
        // folder is not looked at.
        system = readEntry(folder + "/" + entryFileName());
        if (system)
            break;
    }
    const bool policyForbids = system && !isAutostartEnabled(*system);
    if (user) {
        // An enabled user entry wins over the policy. With a hidden system entry, a user entry
        // that is on gives Enabled (1), and one that is off gives DisabledByPolicy (3).
        if (isAutostartEnabled(*user))
            return Enabled;
        return policyForbids ? DisabledByPolicy : DisabledByUser;
    }
    return policyForbids ? DisabledByPolicy : Disabled;
}

std::string StartupTask::entryContent() const
{
    const auto program = quoteExecArgument(program_);
    if (program_.empty() || !program)
        return {};
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kelvra\n"
           "Exec=" +
           *program + AutostartArgument +
           "\n"
           "Terminal=false\n";
}

int StartupTask::requestEnable() const
{
    const int current = state();
    if (current != Disabled)
        return current;
    const std::string content = entryContent();
    // Empty content means the program path is unknown or cannot be quoted. A failed write is not
    // reported separately; it shows in the state read below.
    if (!content.empty() && makeFolders(userFolder_, 0700))
        replaceFile(userEntryPath(), content, 0644);
    return state();
}

int StartupTask::disable() const
{
    const auto user = readEntry(userEntryPath());
    if (user && isAutostartEnabled(*user))
        ::unlink(userEntryPath().c_str());
    return Disabled;
}

} // namespace Kelvra::Bridge
