/*
 * Derives key material from a passphrase, seals and opens share payloads with it, and decodes
 * base64 text. Sealing and opening go through one derivation, so both ends need only the
 * passphrase and the tag stored beside the ciphertext. Opening with candidates builds a list of
 * passphrases and tries them in order until one authenticates. Failed derivation or decryption
 * shows as a null or empty buffer, which callers have to test.
 */
#include "share/ShareCrypto.h"

#include "share/ShareConfig.h"
#include "utils/Base64.h"
#include "utils/Crypto.h"
#include "utils/Log.h"
#include "utils/Uuid.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"
#include "vault/VaultSettings.h"

#include <cstring>

namespace Kelvra {
namespace ShareCrypto {

namespace {

std::unique_ptr<SecureMemory::ByteArray> keyMaterial(const SecureString& passphrase)
{
    if (passphrase.empty()) {
        const std::string fallback = ShareConfig::fallbackPassphrase();
        return Crypto::sha512(fallback.data(), static_cast<std::int32_t>(fallback.size()), true);
    }
    return Crypto::sha512(passphrase.data(), static_cast<std::int32_t>(passphrase.size()), true);
}

} // namespace

Sealed encrypt(const void* plaintext, std::int32_t length, const SecureString& passphrase)
{
    Sealed sealed;
    auto key = keyMaterial(passphrase);
    if (!key || key->empty()) {
        KLOG(LogDebug, "ShareHelper") << "hash unsuccessfull";
        return sealed;
    }
    sealed.tag = newUuidString();
    sealed.ciphertext = Crypto::encrypt(plaintext, length, key->data, key->length, sealed.tag.c_str());
    // The tag is already filled at this point, so success has to be read from ciphertext, not from
    // the tag.
    if (!sealed.ciphertext || sealed.ciphertext->empty()) {
        KLOG(LogDebug, "ShareHelper") << "encryption unsuccessfull";
        sealed.ciphertext.reset();
        return sealed;
    }
    KLOG(LogDebug, "ShareHelper") << "encryption successfull"
                                  << " Size:" << sealed.ciphertext->length;
    return sealed;
}

std::unique_ptr<SecureMemory::ByteArray> decrypt(const void* sealed, std::int32_t length, const std::string& tag,
                                                 const SecureString& passphrase)
{
    // With a 16-byte GCM tag, 16 bytes would hold no plaintext: 17 is the shortest length tried.
    if (!sealed || length <= Crypto::kTagLength)
        return nullptr;
    auto key = keyMaterial(passphrase);
    if (!key || key->empty())
        return nullptr;
    auto plain = Crypto::decrypt(sealed, length, key->data, key->length, tag.c_str(), true);
    if (!plain || plain->empty())
        return nullptr;
    return plain;
}

std::vector<std::unique_ptr<SecureString>> passphraseCandidates(const SecureString& given)
{
    std::vector<std::unique_ptr<SecureString>> candidates;
    candidates.push_back(std::make_unique<SecureString>(given));
    auto primary = VaultManager::instance().getPrimaryVault();
    if (!primary || !primary->isOpen())
        return candidates;
    auto guard = primary->lock();
    if (VaultSettings* settings = primary->vaultSettings()) {
        // Ownership of the saved values moves into the list, so the list stays usable after the
        // guard is gone.
        for (auto& saved : settings->getAllSharedPasswordValues())
            if (saved)
                candidates.push_back(std::move(saved));
    }
    return candidates;
}

std::unique_ptr<SecureMemory::ByteArray> decryptWithCandidates(const void* sealed, std::int32_t length,
                                                               const std::string& tag, const SecureString& given)
{
    // A wrong passphrase fails GCM authentication and makes decrypt return null, which is how the
    // loop tells candidates apart.
    for (const auto& candidate : passphraseCandidates(given)) {
        if (auto plain = decrypt(sealed, length, tag, *candidate))
            return plain;
    }
    return std::make_unique<SecureMemory::ByteArray>();
}

std::unique_ptr<SecureMemory::ByteArray> base64Decode(const std::string& text, std::int64_t limit)
{
    std::size_t usable = 0;
    while (usable < text.size() && base64CharValue(text[usable]) >= 0)
        ++usable;
    // Whole bytes only: 4 characters give 3 bytes, 3 give 18 bits and so 2 bytes, and a lone
    // character gives none.
    std::size_t count = usable * 6 / 8;
    if (limit >= 0 && static_cast<std::uint64_t>(limit) < count)
        count = static_cast<std::size_t>(limit);
    if (count == 0 || count > 0x7fffffff)
        return std::make_unique<SecureMemory::ByteArray>();
    auto out = std::make_unique<SecureMemory::ByteArray>(static_cast<std::int32_t>(count), true);
    if (!out->data)
        return std::make_unique<SecureMemory::ByteArray>();
    std::uint32_t buffer = 0;
    int bits = 0;
    std::size_t written = 0;
    for (std::size_t i = 0; i < usable && written < count; ++i) {
        // For "TW" the values are 19 and 22: the buffer becomes 19 * 64 + 22 = 1238 with 12 bits,
        // and 1238 >> 4 yields 77, the letter M. The 4 low bits wait for the next character, while
        // older bits are masked away.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(base64CharValue(text[i]));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out->data[written++] = static_cast<std::uint8_t>((buffer >> bits) & 0xff);
        }
    }
    buffer = 0;
    return out;
}

} // namespace ShareCrypto
} // namespace Kelvra
