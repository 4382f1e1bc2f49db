/*
 * Encrypts short texts to hex and back with one process-wide key, so that only ciphertext appears
 * in ordinary strings. Both directions use the same key_ buffer and report failure as an empty
 * result. A text opens only in the process that sealed it, because the key is made anew in each
 * run.
 */
#include "cmd/MemoryCipher.h"

#include "utils/Hex.h"
#include "utils/Random.h"

#include <openssl/evp.h>

namespace Kelvra {

namespace {

constexpr int kKeyLength = 32;
constexpr int kIvLength = 16;

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

} // namespace

MemoryCipher& MemoryCipher::instance()
{
    // Built on the first call; the language makes this initialisation happen once even when
    // threads race for it.
    static MemoryCipher cipher;
    return cipher;
}

MemoryCipher::MemoryCipher() : key_(randomBytes(kKeyLength + kIvLength)) {}

std::string MemoryCipher::encryptText(const SecureString& text) const
{
    if (!key_ || key_->length != kKeyLength + kIvLength)
        return {};
    CipherContext ctx(EVP_CIPHER_CTX_new());
    // Padding adds 1 to 16 bytes, so one extra block is enough: 20 bytes become 32 and fit in 36,
    // while 16 bytes also become 32.
    SecureMemory::ByteArray out(static_cast<int32_t>(text.size()) + kIvLength, false);
    int produced = 0;
    int finalProduced = 0;
    const bool ok = ctx && out.data &&
                    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key_->data, key_->data + kKeyLength) ==
                        1 &&
                    EVP_EncryptUpdate(ctx.get(), out.data, &produced, reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx.get(), out.data + produced, &finalProduced) == 1;
    if (!ok)
        return {};
    return bytesToHexString(out.data, produced + finalProduced);
}

std::unique_ptr<SecureString> MemoryCipher::decrypt(const std::string& hex) const
{
    auto plainText = makeSecureString(nullptr);
    if (hex.empty() || !key_ || key_->length != kKeyLength + kIvLength)
        return plainText;
    auto sealed = hexToByteArray(hex.c_str(), static_cast<int32_t>(hex.size()), false);
    // Padded CBC output is a whole number of 16-byte blocks and never empty, so another length
    // cannot be a sealed text.
    if (sealed->length <= 0 || sealed->length % kIvLength != 0)
        return plainText;
    CipherContext ctx(EVP_CIPHER_CTX_new());
    // EVP_DecryptUpdate may need room for one block beyond its input.
    SecureMemory::ByteArray out(sealed->length + kIvLength, true);
    int produced = 0;
    int finalProduced = 0;
    const bool ok = ctx && out.data &&
                    EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key_->data, key_->data + kKeyLength) ==
                        1 &&
                    EVP_DecryptUpdate(ctx.get(), out.data, &produced, sealed->data, sealed->length) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), out.data + produced, &finalProduced) == 1;
    // Nothing is handed out until the final step has accepted the padding, so a failed decryption
    // leaves no partial text.
    if (ok)
        plainText->assign(reinterpret_cast<const char*>(out.data), static_cast<size_t>(produced + finalProduced));
    return plainText;
}

} // namespace Kelvra
