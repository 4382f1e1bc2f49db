/*
 * Reads the older link form in two steps: cardJson decodes and decrypts the "data" value, and
 * decryptCard parses that plaintext into a LegacyCard. The key text comes from ShareConfig, so no
 * passphrase is passed in.
 */
#include "share/ShareOldLink.h"

#include "legacy/LegacyCard.h"
#include "legacy/LegacyCipher.h"
#include "share/ShareConfig.h"
#include "share/ShareCrypto.h"
#include "utils/Log.h"
#include "utils/Url.h"

#include <algorithm>
#include <exception>

namespace Kelvra {
namespace ShareOldLink {

std::unique_ptr<SecureMemory::ByteArray> cardJson(const std::string& link)
{
    try {
        Url url(link);
        // A "+" of the Base64 text that was left unescaped reads back as a blank.
        std::string text = url.queryValue("data");
        std::replace(text.begin(), text.end(), ' ', '+');
        auto data = ShareCrypto::base64Decode(text, -1);
        // The IV and the salt fill the first 32 bytes; with fewer, the pointers and the length
        // below would leave the buffer.
        if (!data || data->length < 32)
            return nullptr;
        const std::string keyText = ShareConfig::oldLinkKeyText();
        // The salt at offset 16 is passed before the IV at offset 0, the reverse of their order in
        // the data.
        LegacyCipher cipher(*makeSecureString(keyText.c_str()), data->data + 16, data->data, 5);
        return cipher.decrypt(data->data + 32, data->length - 32);
    } catch (const std::exception&) {
        KLOG(LogDebug, "ShareHelper") << "older share link could not be read";
        return nullptr;
    }
}

std::unique_ptr<LegacyCard> decryptCard(const std::string& link)
{
    const auto plain = cardJson(link);
    if (!plain || plain->empty())
        return nullptr;
    auto card = std::make_unique<LegacyCard>();
    if (!card->readJson(plain.get()))
        return nullptr;
    return card;
}

} // namespace ShareOldLink
} // namespace Kelvra
