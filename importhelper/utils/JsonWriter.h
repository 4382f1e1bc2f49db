#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace ImportHelper {

// Compact JSON in the form the main program's reader expects: members in byte
// order (the object type is an ordered map), <, > and & escaped, U+2028/2029
// escaped, every byte that is not valid UTF-8 written as \ufffd. It never fails.
std::string writeJson(const nlohmann::json& value);
void appendJson(std::string& out, const nlohmann::json& value);
void appendJsonString(std::string& out, std::string_view text);
// Shortest text that reads back as the same double; exponent form only below
// 1e-6 or from 1e21 on.
std::string formatDouble(double value);

} // namespace ImportHelper
