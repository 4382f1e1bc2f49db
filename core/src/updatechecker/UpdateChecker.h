#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace Kelvra {

// What the update and advisory check sends with each query.
struct UpdateConfiguration {
    std::string appPackageId;
    std::string osNameVersion;
    std::string appVersion;
    std::string appVersionCode;
    std::string systemLanguage;
    std::string serverUrl;
    std::string authToken; // a secret: never logged
};

// The process-wide update checker as the core sees it: its configuration, its flags and the
// start of a check. The check itself is the application shell's; it installs it with
// setCheckStarter. Until then a requested check is logged and not run.
class UpdateChecker {
public:
    using CheckStarter = std::function<void(int, int)>;

    static UpdateChecker& getInstance();

    // Starts the update and advisory check in the background and returns at once.
    void checkForUpdate(int first, int second);
    void setCheckStarter(CheckStarter starter);

    // Replaces the stored record; starts no check.
    void setConfiguration(const UpdateConfiguration& configuration);
    UpdateConfiguration configuration() const;

    // Each stores a changed value and then starts a check with `count`; an unchanged one does nothing.
    void setAppPackageId(const std::string& id, int count);
    void setAuthToken(const std::string& token, int count);

    // Written with an atomic exchange by the core's configuration; the checker's scheduling reads it.
    std::atomic<int> autoCheckDisabled{0};

    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

private:
    UpdateChecker() = default;
    bool replace(std::string UpdateConfiguration::*member, const std::string& value);

    mutable std::mutex mutex_;
    UpdateConfiguration configuration_;
    CheckStarter starter_;
};

} // namespace Kelvra
