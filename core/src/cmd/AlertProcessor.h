#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Kelvra {

// The "alert" commands: the user's answers to update and advisory alerts.
class AlertProcessor {
public:
    // Always the text null, whatever the action.
    static std::string processCommand(const std::string& action, const nlohmann::json& data);
};

} // namespace Kelvra
