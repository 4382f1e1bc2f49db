#pragma once

#include "utils/SecureMemory.h"

#include <cstdint>
#include <memory>

namespace Kelvra {
namespace Crypto {

// Key buffers hold the AES-256 key in bytes 0-31 and the GCM IV in bytes
// 32-43; bytes past 44 are ignored. The additional data is a hex text (a UUID
// text with dashes works) of which the first 16 bytes count.
constexpr std::int32_t kKeyBufferLength = 44;
constexpr std::int32_t kTagLength = 16;
constexpr std::int32_t kAadLength = 16;
constexpr std::int32_t kSaltLength = 16;
constexpr std::int32_t kRawKeyLength = 99;

// Sealed value = ciphertext followed by the 16-byte tag. Null when refused.
std::unique_ptr<SecureMemory::ByteArray> encrypt(const void* plaintext, std::int32_t plaintextLength, const void* key,
                                                 std::int32_t keyLength, const char* aadHex);
// Null when refused; length -1 (and the buffer wiped) when the tag does not verify.
std::unique_ptr<SecureMemory::ByteArray> decrypt(const void* sealed, std::int32_t sealedLength, const void* key,
                                                 std::int32_t keyLength, const char* aadHex, bool lock);

// Null for no data or length 0.
std::unique_ptr<SecureMemory::ByteArray> sha1(const void* data, std::int32_t length, bool lock);
std::unique_ptr<SecureMemory::ByteArray> sha256(const void* data, std::int32_t length, bool lock);
std::unique_ptr<SecureMemory::ByteArray> sha512(const void* data, std::int32_t length, bool lock);

// PBKDF2-HMAC over password + extra (a key file's content) with a 16-byte salt,
// giving the database raw key text x'<64 hex key><32 hex salt>' (99 characters,
// NUL after). An empty ByteArray when refused.
std::unique_ptr<SecureMemory::ByteArray> kdf(const void* password, std::int32_t passwordLength, const void* extra,
                                             std::int32_t extraLength, const void* salt, int iterations,
                                             bool useSha512);

} // namespace Crypto
} // namespace Kelvra
