#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvra {
namespace StringUtils {

// Cuts `text` at `delimiter`, at most `maxPieces` times (negative: no limit).
// Empty pieces between adjacent delimiters are kept, a trailing delimiter adds none.
// When the limit stops the cutting early, the unread rest follows as one more piece.
std::vector<std::string> split(const std::string& text, char delimiter, int maxPieces);

// Base-10 value of the leading number in `text` (blanks and a sign allowed, the rest ignored).
// 0 for an empty text, and for a text without digits or out of the 64-bit range (with a debug line).
int64_t stringToLong(const std::string& text);

} // namespace StringUtils
} // namespace Kelvra
