/*
 * Passes the user's answer to an alert on to the AlertManager singleton, choosing the call by
 * action name; an unknown action changes nothing.
 */
#include "cmd/AlertProcessor.h"

#include "alerts/AlertManager.h"
#include "utils/JsonText.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

std::string textOr(const nlohmann::json& data, const char* key)
{
    // A missing key, or a value that is not text, becomes an empty string, which is still handed
    // to the manager.
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

std::string AlertProcessor::processCommand(const std::string& action, const nlohmann::json& data)
{
    KLOG(LogDebug, "AlertProcessor") << "Kelvra::AlertProcessor::processCommand" << __FILE__ << __LINE__
                                     << compactJson(data);
    if (action == "alert_skip_version")
        AlertManager::getInstance().skipVersion(textOr(data, "skip_this_version"));
    else if (action == "handle_advisory_shown_for_tag")
        AlertManager::getInstance().setAdvisoryShown(textOr(data, "handle_advisory_tag"));
    return compactJson(nlohmann::json());
}

} // namespace Kelvra
