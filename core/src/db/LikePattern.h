#pragma once

#include <string>

namespace Kelvra {
namespace db {

// The escape clause that goes with the patterns below.
constexpr const char* kLikeEscape = " ESCAPE '\\'";

// Escapes %, _ and the escape character itself, so that a text from outside
// matches literally in "LIKE ? ESCAPE '\'".
std::string escapeLike(const std::string& text);
// "%text%" and "text%" with the text escaped.
std::string containsPattern(const std::string& text);
std::string prefixPattern(const std::string& text);

} // namespace db
} // namespace Kelvra
