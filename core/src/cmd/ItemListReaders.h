#pragma once
// Readers the item lists and sidebar counts share.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace Kelvra {

// A member that is an array, or null when it is missing or of another kind.
const nlohmann::json* arrayMember(const nlohmann::json& data, const char* key);

// Entries of the identical-password groups of a vault ("all": across every vault).
int32_t identicalEntryCount(const std::string& scope);

} // namespace Kelvra
