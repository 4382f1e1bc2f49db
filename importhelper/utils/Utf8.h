#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ImportHelper {

// One step of strict UTF-8 decoding: a code point and its length in bytes, or
// codePoint -1 and length 1 for a byte that does not start a valid sequence
// (overlong forms, surrogates and truncated sequences included).
struct Utf8Step {
    int32_t codePoint;
    size_t length;
};
Utf8Step decodeUtf8(std::string_view text, size_t at);

void appendUtf8(std::string& out, char32_t codePoint);
bool isValidUtf8(std::string_view text);
bool isAscii(std::string_view text);

} // namespace ImportHelper
