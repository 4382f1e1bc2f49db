#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Kelvra {
namespace FileUtils {

// The first JSON value in the file (a UTF-8 byte-order mark is skipped, what follows the value
// is not looked at); a null value when the file cannot be opened or does not parse.
nlohmann::json readJSONFromFilePath(const std::string& path);

} // namespace FileUtils

// Replaces the file with the value pretty-printed (4-space indent, UTF-8 unescaped, invalid UTF-8
// replaced), every line ending in CR LF, the last one included. False when it cannot be written.
bool writeJSONToFilePath(const std::string& path, const nlohmann::json& value);

} // namespace Kelvra
