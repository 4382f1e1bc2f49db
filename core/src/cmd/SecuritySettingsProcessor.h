#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Kelvra {

// Commands of type "settings": the installation's settings kept in the
// encrypted settings database (all under the vault name "primary"), and the
// paired and refused browsers of the extension channel. They need only that
// database to be open, not the application.
class SecuritySettingsProcessor {
public:
    // The reply as compact JSON text.
    static std::string processCommand(const std::string& action, const nlohmann::json& data);
};

} // namespace Kelvra
