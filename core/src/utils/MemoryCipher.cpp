#include "utils/MemoryCipher.h"

#include "utils/Hex.h"
#include "utils/Log.h"
#include "utils/Random.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstring>

namespace Kelvra {

namespace {

constexpr const char* kTag = "MemoryCipher";
constexpr int kBlock = 16;

std::unique_ptr<SecureMemory::ByteArray> failed()
{
    auto out = std::make_unique<SecureMemory::ByteArray>();
    out->length = -1;
    return out;
}

} // namespace

MemoryCipher& MemoryCipher::instance()
{
    static MemoryCipher cipher;
    return cipher;
}

MemoryCipher::MemoryCipher() { ready_ = init(); }

MemoryCipher::~MemoryCipher() = default;

bool MemoryCipher::init()
{
    // The IV buffer is 32 bytes; the cipher reads its first 16.
    auto key = randomBytes(keyLength_);
    auto iv = randomBytes(32);
    if (!key || !iv || key->length != keyLength_ || iv->length != 32) {
        // Sealing without a key would be no protection at all: refuse instead.
        KLOG(LogError, kTag) << "no random key; protected texts are refused";
        return false;
    }
    encryptContext_.reset(EVP_CIPHER_CTX_new());
    decryptContext_.reset(EVP_CIPHER_CTX_new());
    return encryptContext_ && decryptContext_ &&
           EVP_EncryptInit_ex(encryptContext_.get(), EVP_aes_256_cbc(), nullptr, key->data, iv->data) == 1 &&
           EVP_DecryptInit_ex(decryptContext_.get(), EVP_aes_256_cbc(), nullptr, key->data, iv->data) == 1;
}

std::unique_ptr<SecureMemory::ByteArray> MemoryCipher::encryptBuffer(const SecureMemory::ByteArray& input)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ready_)
        return failed();
    const int n = input.length > 0 ? input.length : 0;
    SecureMemory::ByteArray scratch(n + kBlock, false);
    int produced = 0;
    int finalProduced = 0;
    // A re-initialisation without key or IV restarts from the IV set at creation.
    const bool ok =
        scratch.data && EVP_EncryptInit_ex(encryptContext_.get(), nullptr, nullptr, nullptr, nullptr) == 1 &&
        EVP_EncryptUpdate(encryptContext_.get(), scratch.data, &produced, n > 0 ? input.data : nullptr, n) == 1 &&
        EVP_EncryptFinal_ex(encryptContext_.get(), scratch.data + produced, &finalProduced) == 1;
    if (!ok)
        return failed();
    return SecureMemory::copyBytes(scratch.data, produced + finalProduced, false);
}

std::string MemoryCipher::sealToHex(const char* data, size_t length)
{
    if (length > static_cast<size_t>(INT32_MAX - 2 * kBlock))
        return {};
    SecureMemory::ByteArray plain(static_cast<int32_t>(length), false);
    if (length > 0) {
        if (!plain.data)
            return {};
        std::memcpy(plain.data, data, length);
    }
    const auto sealed = encryptBuffer(plain);
    if (sealed->length <= 0)
        return {};
    return sealed->toHex();
}

std::string MemoryCipher::encrypt(const std::string& text) { return sealToHex(text.data(), text.size()); }

// The bytes go straight from the secure string into a secure buffer.
std::string MemoryCipher::encryptText(const SecureString& text)
{
    return sealToHex(text.c_str(), std::strlen(text.c_str()));
}

std::unique_ptr<SecureMemory::ByteArray> MemoryCipher::decryptBuffer(const SecureMemory::ByteArray& cipherText)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return decryptLocked(cipherText);
}

std::unique_ptr<SecureMemory::ByteArray> MemoryCipher::decryptLocked(const SecureMemory::ByteArray& cipherText)
{
    const int n = cipherText.length > 0 ? cipherText.length : 0;
    if (!ready_ || n == 0 || n % kBlock != 0)
        return failed();
    SecureMemory::ByteArray scratch(n + kBlock, false); // wiped when released
    int produced = 0;
    int finalProduced = 0;
    // A failed padding check means the text is not ours (altered, cut, or of
    // another run): the blocks before it are not handed out as a secret.
    const bool ok = scratch.data &&
                    EVP_DecryptInit_ex(decryptContext_.get(), nullptr, nullptr, nullptr, nullptr) == 1 &&
                    EVP_DecryptUpdate(decryptContext_.get(), scratch.data, &produced, cipherText.data, n) == 1 &&
                    EVP_DecryptFinal_ex(decryptContext_.get(), scratch.data + produced, &finalProduced) == 1;
    if (!ok)
        return failed();
    return SecureMemory::copyBytes(scratch.data, produced + finalProduced, false);
}

std::unique_ptr<SecureString> MemoryCipher::decrypt(const std::string& hex)
{
    if (hex.empty())
        return makeSecureString("");
    const auto cipherText = hexToByteArray(hex.c_str(), static_cast<int32_t>(hex.size()), false);
    const auto plain = decryptBuffer(*cipherText);
    if (plain->length <= 0)
        return makeSecureString("");
    // ByteArray keeps one zero byte after its length: the data is a C string.
    return makeSecureString(reinterpret_cast<const char*>(plain->data));
}

} // namespace Kelvra
