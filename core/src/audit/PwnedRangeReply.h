#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace Kelvra {

// Readers of the two range services' answers. Each returns {"isPasswordPwned": bool} plus
// "pwnedPasswordCount" for a hit, or {"error": true} when the answer cannot be read.

// Lines "SUFFIX:COUNT" (LF or CR LF). A hit is the line whose text before the first colon
// equals the upper-case suffix; a count of 0 (padding) is no hit.
nlohmann::json readFirstRangeReply(const std::string& body, std::string_view upperSuffix);

// {"payload": [{"hash": suffix, "n_of_times": n}, ...]}; the hash must equal the suffix exactly.
nlohmann::json readSecondRangeReply(const std::string& body, std::string_view suffix);

} // namespace Kelvra
