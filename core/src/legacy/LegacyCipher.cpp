/*
 * Encrypts and decrypts single records with a key derived once from the password. The constructor
 * picks key length and iteration count by version, and both directions reuse that key and the same
 * vector with a new context per call, so records can be processed in any order. If the key cannot
 * be made, the object still exists but refuses all work by returning null.
 */
#include "legacy/LegacyCipher.h"
#include "utils/CipherContext.h"

#include <openssl/evp.h>

#include <cstring>

namespace Kelvra {

namespace {

const EVP_CIPHER* cipherFor(std::int32_t keyLength) { return keyLength == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(); }

} // namespace

LegacyCipher::LegacyCipher(const SecureString& password, const std::uint8_t* salt, const std::uint8_t* iv,
                           std::int32_t version)
{
    int iterations = 2;
    if (version == 2) {
        keyLength_ = 16;
        iterations = 2048;
    } else if (version == 3 || version == 4) {
        iterations = 2048;
    }
    std::memcpy(iv_, iv, kIvLength);
    key_ = std::make_unique<SecureMemory::ByteArray>(keyLength_, true);
    if (!key_->data)
        return;
    // A failed derivation swaps in an empty key, which makes isValid false.
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, kSaltLength, iterations,
                          EVP_sha256(), keyLength_, key_->data) != 1)
        key_ = std::make_unique<SecureMemory::ByteArray>();
}

LegacyCipher::~LegacyCipher() { secureZero(iv_, sizeof iv_); }

std::unique_ptr<SecureMemory::ByteArray> LegacyCipher::encrypt(const void* data, std::int32_t length) const
{
    if (!isValid() || !data || length < 0)
        return nullptr;
    CipherContext ctx = newCipherContext();
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipherFor(keyLength_), nullptr, key_->data, iv_) != 1)
        return nullptr;
    // Padding adds 1 to 16 bytes, so length + 16 is enough: 16 bytes become 32, and 20 also become
    // 32.
    SecureMemory::ByteArray scratch(length + 16, true);
    if (!scratch.data)
        return nullptr;
    int produced = 0;
    int finished = 0;
    if (EVP_EncryptUpdate(ctx.get(), scratch.data, &produced, static_cast<const unsigned char*>(data), length) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), scratch.data + produced, &finished) != 1)
        return nullptr;
    auto out = std::make_unique<SecureMemory::ByteArray>(produced + finished, true);
    if (!out->data)
        return nullptr;
    std::memcpy(out->data, scratch.data, static_cast<size_t>(produced + finished));
    return out;
}

std::unique_ptr<SecureMemory::ByteArray> LegacyCipher::decrypt(const void* data, std::int32_t length) const
{
    if (!isValid() || !data || length < 0)
        return nullptr;
    CipherContext ctx = newCipherContext();
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipherFor(keyLength_), nullptr, key_->data, iv_) != 1)
        return nullptr;
    SecureMemory::ByteArray scratch(length + 16, true);
    if (!scratch.data)
        return nullptr;
    int produced = 0;
    int finished = 0;
    if (EVP_DecryptUpdate(ctx.get(), scratch.data, &produced, static_cast<const unsigned char*>(data), length) != 1)
        return nullptr;
    // Update holds back the last block until this step. With 32 bytes in, it gives 16, and a
    // failed final step still returns those 16. A wrong password can therefore yield bytes instead
    // of null, so callers must check the content themselves.
    if (EVP_DecryptFinal_ex(ctx.get(), scratch.data + produced, &finished) != 1)
        finished = 0;
    auto out = std::make_unique<SecureMemory::ByteArray>(produced + finished, true);
    // An empty plaintext is a valid result: it returns a non-null array of length 0, so absent
    // data counts as an error just for a positive length.
    if (produced + finished > 0 && !out->data)
        return nullptr;
    if (produced + finished > 0)
        std::memcpy(out->data, scratch.data, static_cast<size_t>(produced + finished));
    return out;
}

} // namespace Kelvra
