#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ImportHelper {

// Byte-level text helpers; every split keeps empty pieces.
std::vector<std::string> split(std::string_view text, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view part);
// The text before the first occurrence of `separator` (all of it when absent).
std::string before(std::string_view text, std::string_view separator);
// The template uid's category: the text up to its first full stop.
std::string categoryOf(std::string_view templateUid);

} // namespace ImportHelper
