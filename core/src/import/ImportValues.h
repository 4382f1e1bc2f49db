#pragma once
// Readers of import document values: a missing key gives the default, a key
// of the wrong JSON type throws the JSON library's type error.

#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Kelvra::ImportValues {

std::string text(const nlohmann::json& object, const char* key, const std::string& fallback);
// A number, or a boolean counting 1 for true.
int32_t integer(const nlohmann::json& object, const char* key, int32_t fallback);
int64_t time64(const nlohmann::json& object, const char* key, int64_t fallback);
bool has(const nlohmann::json& object, const char* key);
// Decimal text (leading white space and a sign allowed, the rest ignored) or
// a number; none for anything else, for text out of the 32-bit range and for -1.
std::optional<int32_t> uid(const nlohmann::json& object);
std::unique_ptr<SecureString> secure(const std::string& value);
// Throws the JSON library's type error naming what the entry should have been.
[[noreturn]] void wrongKind(const nlohmann::json& entry, const char* what);

} // namespace Kelvra::ImportValues
