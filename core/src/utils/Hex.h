#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Kelvra {

// Lower-case digits, high nibble first. For data that is not secret.
std::string bytesToHexString(const void* data, std::int32_t length);

// Null gives null; a negative length gives the empty text.
std::unique_ptr<SecureString> toSecureHexString(const SecureMemory::ByteArray* bytes);
// The digits followed by one NUL character that the length counts.
std::unique_ptr<SecureString> toSecureHexStringWithNul(const SecureMemory::ByteArray* bytes);
// 2 * length digits and a NUL in a secure block; outLength = 2 * length + 1.
// A negative length or missing data gives null.
SecureMemory::UniqueBlock<char> hexEncodeSecure(const void* data, std::int32_t length, std::int32_t* outLength);

// Decodes up to the first character it cannot use; "-" is skipped between
// byte pairs, so a UUID text gives its 16 bytes. Never fails.
std::unique_ptr<SecureMemory::ByteArray> hexToByteArray(const char* text, std::int32_t length, bool lock);

// Decoding that takes the same time whatever the digits' values.
// Writes at most `room` bytes; `written` and `stop` (first unused input
// character) are set when given. Returns 0, or -1 when the output was full
// or a half byte was left pending (it is then dropped).
int hexDecodeConstantTime(std::uint8_t* out, std::size_t room, const char* in, std::size_t inLength, const char* ignore,
                          std::size_t* written, const char** stop);
// Scratch of length / 2 bytes with the decoded bytes ("-" ignored); null when nothing fits.
SecureMemory::UniqueBlock<std::uint8_t> decodeHexToScratch(const char* text, std::int32_t length,
                                                           std::int32_t* written);

} // namespace Kelvra
