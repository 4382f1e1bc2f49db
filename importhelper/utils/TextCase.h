#pragma once

#include <string>
#include <string_view>

namespace ImportHelper {

// Full Unicode lower-case mapping of the whole text; bytes that are not valid
// UTF-8 are kept as they are.
std::string toLower(std::string_view text);
// Simple upper-case mapping per character (ASCII-only callers use it for table keys).
std::string toUpper(std::string_view text);
// The first character and every character after a separator raised to title
// case; separators are white space and ASCII other than letters, digits and '_'.
std::string toTitle(std::string_view text);
// Unicode white space removed at both ends.
std::string trimSpace(std::string_view text);
bool isUnicodeSpace(char32_t codePoint);

} // namespace ImportHelper
