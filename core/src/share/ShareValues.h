#pragma once
// Readers of shared objects: a missing key, or one of another JSON type, gives
// the fallback, so a sender's odd value never stops an import.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Kelvra::ShareImport {

inline std::string text(const nlohmann::json& object, const char* key, const std::string& fallback)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

inline std::int64_t number(const nlohmann::json& object, const char* key, std::int64_t fallback)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<std::int64_t>() : fallback;
}

} // namespace Kelvra::ShareImport
