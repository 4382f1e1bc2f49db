#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

// The cipher of share links, QR links and card files: AES-256-GCM whose key
// (bytes 0-31) and nonce (bytes 32-43) are the SHA-512 digest of the share
// passphrase, with the 16 bytes of a fresh UUID tag as additional data.
// The nonce depends on the passphrase alone: the fresh tag is what keeps two
// shares under one passphrase apart.
namespace ShareCrypto {

struct Sealed {
    std::unique_ptr<SecureMemory::ByteArray> ciphertext; // ciphertext + 16-byte GCM tag; null when refused
    std::string tag;
};

// An empty passphrase stands for the fallback passphrase of the build.
Sealed encrypt(const void* plaintext, std::int32_t length, const SecureString& passphrase);
// Null unless the passphrase fits and the plaintext has at least one byte.
std::unique_ptr<SecureMemory::ByteArray> decrypt(const void* sealed, std::int32_t length, const std::string& tag,
                                                 const SecureString& passphrase);

// The given passphrase (or the fallback one), then the passphrases saved in
// the primary vault while it is open, newest first.
std::vector<std::unique_ptr<SecureString>> passphraseCandidates(const SecureString& given);
// The plaintext of the first fitting candidate; an empty buffer when none fits.
std::unique_ptr<SecureMemory::ByteArray> decryptWithCandidates(const void* sealed, std::int32_t length,
                                                               const std::string& tag, const SecureString& given);

// Decodes up to the first character outside the alphabet ("=" included);
// at most `limit` bytes when limit is not negative.
std::unique_ptr<SecureMemory::ByteArray> base64Decode(const std::string& text, std::int64_t limit);

} // namespace ShareCrypto
} // namespace Kelvra
