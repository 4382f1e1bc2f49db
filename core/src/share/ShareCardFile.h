#pragma once

#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Kelvra {

// What reading a card file gave: its decrypted content (an array of card
// entries) or an empty object, and -979 when the file itself is unusable.
struct ShareFileContent {
    static constexpr int kUnusableFile = -979;
    int errorCode = 0;
    nlohmann::json content = nlohmann::json::object();
};

// Card files (".kelvracard", also read as ".KZV"): {"e-data": lower-case hex
// of the sealed content, "e-tag": the tag}, pretty-printed.
namespace ShareCardFile {

// Seals the content and writes the file; false (nothing written) when sealing
// or writing fails.
bool write(const std::string& path, const std::string& content, const SecureString& passphrase);

// The passphrase candidates are tried in order. A file whose JSON is not an
// object, lacks "e-data" or "e-tag" or holds no text there throws the JSON
// library's error.
ShareFileContent readAndDecrypt(const std::string& path, const SecureString& passphrase);

} // namespace ShareCardFile
} // namespace Kelvra
