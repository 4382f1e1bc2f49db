/*
 * Turns a passphrase and the salt of a database file into a text that can be kept, and later takes
 * the raw key out of that text without deriving it again. derive does the slow PBKDF2 work and
 * appends the passphrase's digest; rawKeyFor compares that digest before it hands out the key.
 * Both get the digest from digestOf and share the same length constants, so a change to either
 * makes texts kept earlier unusable.
 */
#include "settings/SettingsKey.h"

#include "utils/Crypto.h"
#include "utils/Hex.h"

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <fstream>

namespace Kelvra {
namespace SettingsKey {

namespace {

// SQLCipher's version-3 layout.
constexpr int kRounds = 64000;
constexpr int kKeyLength = 32;
// The raw key text is 2 * (32 + 16) + 3 = 99 characters long, so the digest starts at index 99.
constexpr int kSaltLength = 16;
// x' and the hex digits of key and salt, then '.
constexpr std::size_t kRawKeyLength = 2 * (kKeyLength + kSaltLength) + 3;

// Empty text means that hashing failed; both callers then return null.
std::string digestOf(const SecureString& passphrase)
{
    const auto digest = Crypto::sha256(passphrase.data(), static_cast<std::int32_t>(passphrase.size()), false);
    return digest ? digest->toHex() : std::string();
}

} // namespace

std::unique_ptr<SecureString> derive(const std::string& path, const SecureString& passphrase)
{
    const std::string digest = passphrase.empty() ? std::string() : digestOf(passphrase);
    if (digest.empty())
        return nullptr;
    std::array<unsigned char, kSaltLength> salt{};
    {
        std::ifstream file(path, std::ios::binary);
        // A file shorter than 16 bytes fails this read, so a partial salt is not used.
        if (!file.read(reinterpret_cast<char*>(salt.data()), kSaltLength))
            return nullptr;
    }
    SecureMemory::UniqueBlock<unsigned char> keyAndSalt(
        static_cast<unsigned char*>(SecureMemory::secureAlloc(kKeyLength + kSaltLength, true)));
    if (!keyAndSalt)
        return nullptr;
    if (PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), salt.data(), kSaltLength, kRounds,
                          EVP_sha1(), kKeyLength, keyAndSalt.get()) != 1)
        return nullptr;
    // The salt goes right behind the key, so one hex encoding yields both in the order the raw key
    // text needs.
    std::memcpy(keyAndSalt.get() + kKeyLength, salt.data(), kSaltLength);
    std::int32_t digitsLength = 0;
    const auto digits = hexEncodeSecure(keyAndSalt.get(), kKeyLength + kSaltLength, &digitsLength);
    // The binary key is released as soon as its hex form exists.
    keyAndSalt.reset();
    if (!digits)
        return nullptr;
    auto kept = std::make_unique<SecureString>();
    // Room for the full text is reserved up front, so the appends need not move key digits to a
    // new buffer.
    kept->reserve(kSecureStringReserve + kRawKeyLength + digest.size());
    kept->append("x'");
    kept->append(digits.get(), 2 * (kKeyLength + kSaltLength));
    kept->push_back('\'');
    kept->append(digest);
    return kept;
}

std::unique_ptr<SecureString> rawKeyFor(const SecureString& kept, const SecureString& passphrase)
{
    // Exactly 99 characters would be a key without a digest, which cannot be tied to a passphrase,
    // hence "<=" and not "<".
    if (kept.size() <= kRawKeyLength || passphrase.empty() || kept.compare(0, 2, "x'") != 0)
        return nullptr;
    const std::string digest = digestOf(passphrase);
    // The comparison runs to the end of the kept text, so a cut or extended digest does not match.
    if (digest.empty() || kept.compare(kRawKeyLength, SecureString::npos, digest.c_str()) != 0)
        return nullptr;
    auto key = std::make_unique<SecureString>();
    key->reserve(kSecureStringReserve + kRawKeyLength);
    key->append(kept, 0, kRawKeyLength);
    return key;
}

} // namespace SettingsKey
} // namespace Kelvra
