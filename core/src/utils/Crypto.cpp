/*
 * Seals and opens byte buffers with AES-256-GCM, hashes them, and derives a database key text from
 * a password. encrypt and decrypt run through the same decoding of the additional data and the
 * same cipher set-up, so a value opens only with the key buffer and the 16 bytes of additional
 * data it was sealed with. Each call asks for its own cipher context and output buffer, and no
 * variables are shared between calls. Failure is told through the return value alone: null, a
 * length of -1 or, from kdf, an empty ByteArray.
 */
#include "utils/Crypto.h"

#include "utils/CipherContext.h"
#include "utils/Hex.h"
#include "utils/Log.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>

namespace Kelvra {
namespace Crypto {
namespace {

// Also the offset of the IV in a key buffer: 32 + 12 gives the 44 of kKeyBufferLength, so these
// lengths must change together.
constexpr int kAesKeyLength = 32;
constexpr int kIvLength = 12;
constexpr int kDerivedKeyLength = 32;

std::unique_ptr<SecureMemory::ByteArray> decodeAad(const char* aadHex)
{
    // A missing text becomes an empty ByteArray, which the callers then refuse through their check
    // against kAadLength.
    if (!aadHex)
        return std::make_unique<SecureMemory::ByteArray>();
    return hexToByteArray(aadHex, static_cast<std::int32_t>(std::strlen(aadHex)), false);
}

// Sets up AES-256-GCM with the key and the IV carried in the key buffer.
bool initGcm(EVP_CIPHER_CTX* ctx, bool encrypting, const std::uint8_t* key)
{
    // The cipher is chosen first without a key, because the IV length can only be set on a chosen
    // cipher. Key and IV follow last, so that the IV is read with that length. As the IV travels
    // with the key, a key buffer must not seal two different plaintexts: GCM depends on a key and
    // IV pair being used once.
    const EVP_CIPHER* cipher = EVP_aes_256_gcm();
    const int enc = encrypting ? 1 : 0;
    return EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, enc) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kIvLength, nullptr) == 1 &&
           EVP_CipherInit_ex(ctx, nullptr, nullptr, key, key + kAesKeyLength, enc) == 1;
}

using OneShotDigest = unsigned char* (*)(const unsigned char*, size_t, unsigned char*);

// `size` must be the digest length of `fn`, which writes that many bytes without knowing how much
// room there is.
std::unique_ptr<SecureMemory::ByteArray> digest(OneShotDigest fn, std::int32_t size, const void* data,
                                                std::int32_t length, bool lock)
{
    if (!data || length <= 0)
        return nullptr;
    auto out = std::make_unique<SecureMemory::ByteArray>(size, lock);
    if (!out->data)
        return nullptr;
    fn(static_cast<const unsigned char*>(data), static_cast<size_t>(length), out->data);
    return out;
}

} // namespace

std::unique_ptr<SecureMemory::ByteArray> encrypt(const void* plaintext, std::int32_t plaintextLength, const void* key,
                                                 std::int32_t keyLength, const char* aadHex)
{
    // The key may be longer than 44 bytes but not shorter, since initGcm reads up to byte 43
    // without a check of its own.
    if (!plaintext || !key || plaintextLength <= 0 || keyLength < kKeyBufferLength) {
        if (isLogLevelEnabled(LogDebug)) {
            LogMessage line(LogDebug, "CRYPTO:");
            line << "Either plaintext,key is null. KeyLength is:" << keyLength << "plaintextlength:" << plaintextLength
                 << "Plain text";
            if (!plaintext)
                line << "(null)";
        }
        return nullptr;
    }
    auto aad = decodeAad(aadHex);
    // The cipher calls below read exactly 16 bytes of additional data, so a shorter one would be
    // read past its end.
    if (aad->length < kAadLength)
        return nullptr;
    // Keeps the sum in the next allocation from overflowing a signed 32-bit value.
    if (plaintextLength > INT32_MAX - kTagLength)
        return nullptr;

    auto out = std::make_unique<SecureMemory::ByteArray>(plaintextLength + kTagLength, false);
    if (!out->data)
        return nullptr;
    CipherContext ctx = newCipherContext();
    if (!ctx)
        return nullptr;
    int produced = 0;
    int finalProduced = 0;
    // The update with a null output feeds the additional data; the count it leaves in `produced`
    // is overwritten by the next update. GCM adds no padding, so 100 bytes of plaintext give 100
    // of ciphertext, the tag goes to offset 100 and the final length is 116. The tag can be
    // fetched only after the final call.
    const bool ok =
        initGcm(ctx.get(), true, static_cast<const std::uint8_t*>(key)) &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &produced, aad->data, kAadLength) == 1 &&
        EVP_EncryptUpdate(ctx.get(), out->data, &produced, static_cast<const std::uint8_t*>(plaintext),
                          plaintextLength) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), out->data + produced, &finalProduced) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, out->data + produced + finalProduced) == 1;
    if (!ok)
        return nullptr;
    out->length = produced + finalProduced + kTagLength;
    return out;
}

std::unique_ptr<SecureMemory::ByteArray> decrypt(const void* sealed, std::int32_t sealedLength, const void* key,
                                                 std::int32_t keyLength, const char* aadHex, bool lock)
{
    // A value of 16 bytes would be a tag with no ciphertext. encrypt refuses empty plaintext, so
    // the shortest value accepted here is 17 bytes, which opens to one byte.
    if (!sealed || !key || sealedLength <= kTagLength || keyLength < kKeyBufferLength) {
        if (isLogLevelEnabled(LogDebug)) {
            LogMessage line(LogDebug, "CRYPTO:");
            line << "Kelvra::Crypto::decrypt"
                 << "Either cipher,key is null. KeyLength is:" << keyLength << "ciphertextlength:" << sealedLength
                 << "Cipher text";
            if (!sealed)
                line << "(null)";
        }
        return nullptr;
    }
    auto aad = decodeAad(aadHex);
    if (aad->length < kAadLength) {
        KLOG(LogDebug, "CRYPTO:") << "Kelvra::Crypto::decrypt"
                                  << "aData length is less than 16." << aadHex << aad->length;
        return nullptr;
    }
    const std::int32_t cipherLength = sealedLength - kTagLength;
    const auto* cipherText = static_cast<const std::uint8_t*>(sealed);
    // OpenSSL takes the expected tag through a non-const pointer but only reads it.
    auto* tag = const_cast<std::uint8_t*>(cipherText + cipherLength);

    auto out = std::make_unique<SecureMemory::ByteArray>(cipherLength, lock);
    if (!out->data)
        return nullptr;
    CipherContext ctx = newCipherContext();
    if (!ctx)
        return nullptr;
    int produced = 0;
    int finalProduced = 0;
    // The second update writes plaintext to `out` before anything is verified. Only the final call
    // compares the tag, so the tag has to be set before it and the output must not be used until
    // it succeeds.
    const bool ok = initGcm(ctx.get(), false, static_cast<const std::uint8_t*>(key)) &&
                    EVP_DecryptUpdate(ctx.get(), nullptr, &produced, aad->data, kAadLength) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), out->data, &produced, cipherText, cipherLength) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), out->data + produced, &finalProduced) == 1;
    // A failed set-up step ends here too, so a length of -1 does not prove that the tag was wrong.
    if (!ok) {
        KLOG(LogDebug, "Crypto:") << "Decryption failed";
        // Bytes that did not authenticate are never handed out.
        secureZero(out->data, static_cast<std::size_t>(cipherLength));
        out->length = -1;
        return out;
    }
    out->length = produced + finalProduced;
    return out;
}

std::unique_ptr<SecureMemory::ByteArray> sha1(const void* data, std::int32_t length, bool lock)
{
    return digest(&SHA1, SHA_DIGEST_LENGTH, data, length, lock);
}

std::unique_ptr<SecureMemory::ByteArray> sha256(const void* data, std::int32_t length, bool lock)
{
    return digest(&SHA256, SHA256_DIGEST_LENGTH, data, length, lock);
}

std::unique_ptr<SecureMemory::ByteArray> sha512(const void* data, std::int32_t length, bool lock)
{
    return digest(&SHA512, SHA512_DIGEST_LENGTH, data, length, lock);
}

std::unique_ptr<SecureMemory::ByteArray> kdf(const void* password, std::int32_t passwordLength, const void* extra,
                                             std::int32_t extraLength, const void* salt, int iterations, bool useSha512)
{
    // The overflow test stands last because it relies on passwordLength already being known as
    // positive. `extraLength` is ignored when `extra` is null. Refusal gives an empty ByteArray
    // rather than null, so a null check does not notice it.
    if (!password || !salt || passwordLength <= 0 || (extra && extraLength <= 0) || iterations < 1 ||
        (extra && extraLength > INT32_MAX - passwordLength)) {
        KLOG(LogDebug, "Vault") << "Kelvra::Crypto::kdf" << passwordLength;
        return std::make_unique<SecureMemory::ByteArray>();
    }
    const std::size_t inputLength =
        static_cast<std::size_t>(passwordLength) + (extra ? static_cast<std::size_t>(extraLength) : 0);
    SecureMemory::UniqueBlock<char> input(static_cast<char*>(SecureMemory::secureAlloc(inputLength, true)));
    SecureMemory::UniqueBlock<std::uint8_t> keyAndSalt(
        static_cast<std::uint8_t*>(SecureMemory::secureAlloc(kDerivedKeyLength + kSaltLength, true)));
    if (!input || !keyAndSalt)
        return std::make_unique<SecureMemory::ByteArray>();
    // The password comes first and the extra bytes follow without a separator: 8 and 32 bytes make
    // a 40-byte input. Another order would derive another key.
    std::memcpy(input.get(), password, static_cast<std::size_t>(passwordLength));
    if (extra)
        std::memcpy(input.get() + passwordLength, extra, static_cast<std::size_t>(extraLength));

    const int derived = PKCS5_PBKDF2_HMAC(input.get(), static_cast<int>(inputLength),
                                          static_cast<const unsigned char*>(salt), kSaltLength, iterations,
                                          useSha512 ? EVP_sha512() : EVP_sha256(), kDerivedKeyLength, keyAndSalt.get());
    // The joined password is let go before the result is checked, so no return path below still
    // holds it.
    input.reset();
    if (derived != 1)
        return std::make_unique<SecureMemory::ByteArray>();
    // With the salt placed right behind the key, one encoding yields both parts of the text in the
    // required order.
    std::memcpy(keyAndSalt.get() + kDerivedKeyLength, salt, kSaltLength);

    std::int32_t digitsLength = 0;
    auto digits = hexEncodeSecure(keyAndSalt.get(), kDerivedKeyLength + kSaltLength, &digitsLength);
    keyAndSalt.reset();
    // 48 bytes make 96 hex digits; with the leading x and two quotes that is 99. The digits fill
    // positions 2 to 97 and the closing quote takes 98. The one subtracted from digitsLength below
    // leaves out the terminator.
    auto rawKey = std::make_unique<SecureMemory::ByteArray>(kRawKeyLength, true);
    if (!digits || !rawKey->data)
        return std::make_unique<SecureMemory::ByteArray>();
    rawKey->data[0] = 'x';
    rawKey->data[1] = '\'';
    std::memcpy(rawKey->data + 2, digits.get(), static_cast<std::size_t>(digitsLength - 1));
    rawKey->data[kRawKeyLength - 1] = '\'';
    return rawKey;
}

} // namespace Crypto
} // namespace Kelvra
