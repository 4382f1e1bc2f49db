#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Kelvra {

// Compact JSON text: no blanks, object keys in ascending byte order, non-ASCII
// characters as raw UTF-8. Invalid UTF-8 (an imported title, a peer's text) is
// replaced instead of throwing, so no reply or event fails on it.
std::string compactJson(const nlohmann::json& value);

} // namespace Kelvra
