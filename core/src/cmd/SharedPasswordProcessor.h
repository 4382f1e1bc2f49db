#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace Kelvra {

class Vault;

// Commands of type "sharing": the share passphrases the user keeps, in the
// primary vault so that they travel with its sync. Passphrases cross the
// command interface only as protected text.
class SharedPasswordProcessor {
public:
    static nlohmann::json processCommand(const std::string& action, const nlohmann::json& data,
                                         const std::shared_ptr<Vault>& primary);
};

} // namespace Kelvra
