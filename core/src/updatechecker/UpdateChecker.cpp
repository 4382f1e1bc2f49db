#include "updatechecker/UpdateChecker.h"

#include "utils/Log.h"

namespace Kelvra {

UpdateChecker& UpdateChecker::getInstance()
{
    static UpdateChecker checker;
    return checker;
}

void UpdateChecker::checkForUpdate(int first, int second)
{
    CheckStarter starter;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        starter = starter_;
    }
    if (!starter) {
        KLOG(LogDebug, "UpdateChecker") << "No update check installed; check" << first << second << "not run";
        return;
    }
    starter(first, second);
}

void UpdateChecker::setCheckStarter(CheckStarter starter)
{
    std::lock_guard<std::mutex> lock(mutex_);
    starter_ = std::move(starter);
}

void UpdateChecker::setConfiguration(const UpdateConfiguration& configuration)
{
    std::lock_guard<std::mutex> lock(mutex_);
    configuration_ = configuration;
}

UpdateConfiguration UpdateChecker::configuration() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return configuration_;
}

bool UpdateChecker::replace(std::string UpdateConfiguration::*member, const std::string& value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (configuration_.*member == value)
        return false;
    configuration_.*member = value;
    return true;
}

void UpdateChecker::setAppPackageId(const std::string& id, int count)
{
    if (replace(&UpdateConfiguration::appPackageId, id))
        checkForUpdate(count, 0);
}

void UpdateChecker::setAuthToken(const std::string& token, int count)
{
    if (replace(&UpdateConfiguration::authToken, token))
        checkForUpdate(count, 0);
}

} // namespace Kelvra
