#pragma once

#include <string>
#include <string_view>

namespace ImportHelper {

enum class Utf16Order { None, LittleEndian, BigEndian };

// What content sniffing of the first 512 bytes says about UTF-16: only a
// byte-order mark is recognised (FF FE little-endian, FE FF big-endian).
Utf16Order sniffUtf16(std::string_view content);

// UTF-16 to UTF-8. A byte-order mark at the start overrides `order` and is
// dropped; unpaired surrogates and a dangling odd byte become U+FFFD.
std::string decodeUtf16(std::string_view bytes, Utf16Order order);

// Rewrites the encoding named by a leading XML declaration to utf-8 and leaves
// the rest of the text alone.
std::string declareUtf8(std::string_view xml);

} // namespace ImportHelper
