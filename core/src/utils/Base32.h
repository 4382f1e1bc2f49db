#pragma once

#include <cstddef>
#include <string_view>

namespace Kelvra {

// Lenient RFC 4648 Base32 as users type one-time-password secrets: either letter
// case, blanks, tabs, line ends and '-' skipped, the digits 0, 1 and 8 read as
// O, L and B. Any other character (the padding '=' included) fails the decode.
// Writes at most `room` bytes, plus a terminating zero byte when room remains;
// leftover bits under one byte are dropped. Returns the bytes written or -1.
int base32Decode(std::string_view text, unsigned char* out, std::size_t room);

} // namespace Kelvra
