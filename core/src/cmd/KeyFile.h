#pragma once

#include "utils/SecureMemory.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace Kelvra {

// Key files: "<key>", 64 hex digits of 32 key bytes, "</key>". Written with
// lower-case digits and no line end (75 bytes); read in either case with up
// to two trailing bytes (76 or 77 bytes).
namespace KeyFileCode {
constexpr int kOk = 0;
constexpr int kUnreadable = -998;
constexpr int kInvalid = -992;
} // namespace KeyFileCode

// The key-file text of a key; an empty buffer for no key or an empty one.
std::unique_ptr<SecureMemory::ByteArray> keyFileData(const SecureMemory::ByteArray* key);

// Writes the key file of `key` under a temporary name beside `path` and renames
// it over `path` only once complete, so a failed write never costs the user an
// existing key file. A new file is readable by its owner only.
bool writeKeyFile(const SecureMemory::ByteArray* key, const std::string& path);

// The 32 key bytes of the file at `path`. An empty path means no key file
// (code 0, empty buffer); -998 when it cannot be opened, -992 when it is not a key file.
std::unique_ptr<SecureMemory::ByteArray> readKeyFileFromPath(const std::string& path, int& code);

// The key file named by data "keyfile": absent leaves `code` as it was and gives
// an empty buffer. A "keyfile" that is not a text throws the JSON type error.
std::unique_ptr<SecureMemory::ByteArray> readKeyFileFromData(const nlohmann::json& data, int& code);

} // namespace Kelvra
