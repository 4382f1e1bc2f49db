#pragma once

#include "utils/SecureMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Kelvra {

// The 6-bit value of a character of the alphabet; -1 for any other.
int base64CharValue(char c);

// Standard base64 (RFC 4648 alphabet, "=" fill, no line breaks).
std::string base64Encode(const unsigned char* bytes, size_t length);

// The decoded length the text announces: length * 6 / 8 less its trailing "=".
size_t base64DecodedSize(const char* text, size_t length);

// Decodes until the first "=" into `out`. False without writing when `capacity`
// is below the announced length; else whether exactly that many bytes came out.
// A character outside the alphabet is decoded as all bits set, not refused.
bool base64Decode(const char* text, size_t length, unsigned char* out, size_t capacity);

// Base64 text wrapped into lines ("\n" or "\r\n"), decoded into an unlocked buffer;
// null when no buffer could be had. Strict: null too for any character outside the
// alphabet before the "=" fill, or text that does not decode to its announced
// length. Lenient: such characters are decoded as base64Decode does.
std::unique_ptr<SecureMemory::ByteArray> base64DecodeLines(const std::string& text, bool strict);

} // namespace Kelvra
