#pragma once

#include <string>

namespace Kelvra {

// Messages made from a printf-style format are cut to this many bytes.
constexpr std::size_t kFormattedTextLimit = 399;

// printf-style formatting into a text of at most kFormattedTextLimit bytes;
// an invalid format gives the empty text.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Kelvra
