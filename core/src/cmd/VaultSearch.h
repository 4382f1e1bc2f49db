#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Kelvra {

class Vault;

// The "search" command for one vault: an array of item objects, or an error object.
nlohmann::json searchVaultItems(Vault& vault, const nlohmann::json& data);

} // namespace Kelvra
