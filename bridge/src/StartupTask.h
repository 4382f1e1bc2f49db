#pragma once

#include <string>
#include <vector>

namespace Kelvra::Bridge {

// The package's start-up task as an XDG autostart entry named after the task.
//
// States: no entry is Disabled; the user's entry is Enabled unless it is hidden or switched off
// (DisabledByUser: the session's autostart settings do that, and only the user undoes it); an
// administrator's hidden entry of the same name in a system autostart folder is DisabledByPolicy.
// An administrator's enabled entry with no user entry is a state of its own ("enabled for
// everyone"), which counts as Disabled, as any other state does.
class StartupTask {
public:
    enum State { Disabled = 0, Enabled = 1, DisabledByUser = 2, DisabledByPolicy = 3 };

    // From the environment: $XDG_CONFIG_HOME/autostart, $XDG_CONFIG_DIRS/*/autostart, and the
    // running program as the program to start.
    StartupTask();
    StartupTask(std::string userFolder, std::vector<std::string> systemFolders, std::string program);

    int state() const;
    // Writes the user's entry unless the user or a policy keeps the task disabled; the state after.
    int requestEnable() const;
    // Removes the user's enabled entry; a switched-off one is the user's and stays. Always 0.
    int disable() const;

    static const char* entryFileName();

private:
    std::string userEntryPath() const;
    std::string entryContent() const;

    std::string userFolder_;
    std::vector<std::string> systemFolders_;
    std::string program_;
};

} // namespace Kelvra::Bridge
