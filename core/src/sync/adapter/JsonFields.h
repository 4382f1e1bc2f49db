#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Kelvra {

// Reading the services' answers: a key that is absent or of another type reads as empty.
namespace JsonFields {

// The text at `key` of an object; empty when absent, not an object or not a text.
std::string text(const nlohmann::json& object, const char* key);
// A whole number at `key` (a number, or a decimal text); `fallback` otherwise.
std::int64_t number(const nlohmann::json& object, const char* key, std::int64_t fallback = 0);
// The object or array at `key`; null otherwise.
const nlohmann::json& child(const nlohmann::json& object, const char* key);
// The body of an answer as JSON; a body that does not parse is that text as a JSON string.
nlohmann::json parseBody(const std::string& body);
// A result text parsed; an empty object when it is not a JSON object.
nlohmann::json parseResult(const std::string& text);

} // namespace JsonFields
} // namespace Kelvra
