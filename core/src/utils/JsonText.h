#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Kelvra {

// Compact JSON text: no blanks, object keys in ascending byte order, non-ASCII
// characters as raw UTF-8. Invalid UTF-8 (an imported title, a peer's text) is
// replaced instead of throwing, so no reply or event fails on it.
std::string compactJson(const nlohmann::json& value);

// Deepest nesting of arrays and objects a request may have. Copying a parsed
// value recurses once per level, so a far deeper one would overflow the stack.
constexpr int kMaxJsonDepth = 256;

// Whether a JSON text nests arrays and objects deeper than maxDepth; brackets
// inside strings do not count. Cheap enough to run before parsing.
bool jsonNestsDeeperThan(const std::string& text, int maxDepth = kMaxJsonDepth);
bool jsonNestsDeeperThan(const char* text, size_t size, int maxDepth = kMaxJsonDepth);

} // namespace Kelvra
