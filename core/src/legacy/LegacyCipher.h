#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <memory>

namespace Kelvra {

// The card cipher of former-generation files: AES-CBC with PKCS#7 padding
// under a PBKDF2-HMAC-SHA-256 key, one initialisation vector for every record
// of a file. Version 2 is AES-128 with 2048 iterations, 3 and 4 AES-256 with
// 2048, every other version AES-256 with 2 iterations (a weak derivation the
// format fixes).
class LegacyCipher {
public:
    static constexpr std::int32_t kSaltLength = 16;
    static constexpr std::int32_t kIvLength = 16;

    // Salt and vector are 16 bytes each.
    LegacyCipher(const SecureString& password, const std::uint8_t* salt, const std::uint8_t* iv, std::int32_t version);
    ~LegacyCipher();
    LegacyCipher(const LegacyCipher&) = delete;
    LegacyCipher& operator=(const LegacyCipher&) = delete;

    bool isValid() const { return key_ && !key_->empty(); }
    // Null when refused.
    std::unique_ptr<SecureMemory::ByteArray> encrypt(const void* data, std::int32_t length) const;
    // What the update and final steps give; a failed padding check is not
    // reported (the last block is then missing). Null when refused.
    std::unique_ptr<SecureMemory::ByteArray> decrypt(const void* data, std::int32_t length) const;

private:
    std::unique_ptr<SecureMemory::ByteArray> key_;
    std::uint8_t iv_[kIvLength] = {};
    std::int32_t keyLength_ = 32;
};

} // namespace Kelvra
