#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

class Vault;

// Commands of type "icon": the vaults' custom icon images (each under
// 100,000 bytes), copies between vaults, and site-icon addresses.
class IconProcessor {
public:
    static constexpr long long kMaxIconBytes = 100000; // refused from this size on

    static nlohmann::json processCommand(const std::string& action, const nlohmann::json& data,
                                         const std::vector<std::shared_ptr<Vault>>& vaults);
};

} // namespace Kelvra
