#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Kelvra {

// Reads of the extension's and the assistant's payloads: a missing key, or one
// of another type, reads as "", false or an empty object.
namespace CommandPayload {

inline std::string text(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

inline bool flag(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// An object member; a missing one is {}, one present of another type is the caller's type error.
inline nlohmann::json object(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nlohmann::json::object();
    if (!it->is_object())
        throw nlohmann::json::type_error::create(302, std::string(key) + " must be an object", nullptr);
    return *it;
}

} // namespace CommandPayload
} // namespace Kelvra
