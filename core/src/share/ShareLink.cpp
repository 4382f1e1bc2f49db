/*
 * Packs a sealed payload into the query of a link and gets the plaintext back out of such a link.
 * Both directions leave the cryptography to ShareCrypto and have to agree on the query keys,
 * "data" for the Base64 ciphertext and "tag" for its tag. decrypt gives null when an exception
 * stopped it and an empty buffer when there was nothing to decrypt, so a caller has to test for
 * both.
 */
#include "share/ShareLink.h"

#include "share/ShareCrypto.h"
#include "utils/Base64.h"
#include "utils/Log.h"
#include "utils/Url.h"

#include <algorithm>
#include <exception>

namespace Kelvra {
namespace ShareLink {

std::string make(const std::string& address, const std::string& payload, const SecureString& passphrase)
{
    ShareCrypto::Sealed sealed =
        ShareCrypto::encrypt(payload.data(), static_cast<std::int32_t>(payload.size()), passphrase);
    if (!sealed.ciphertext)
        return {};
    Url url(address);
    url.addQuery("data", base64Encode(sealed.ciphertext->data, static_cast<std::size_t>(sealed.ciphertext->length)));
    url.addQuery("tag", sealed.tag);
    return url.str();
}

std::unique_ptr<SecureMemory::ByteArray> decrypt(const std::string& link, const SecureString& passphrase)
{
    try {
        Url url(link);
        // A "+" of the Base64 text that was left unescaped reads back as a blank.
        std::string data = url.queryValue("data");
        std::replace(data.begin(), data.end(), ' ', '+');
        const std::string tag = url.queryValue("tag");
        std::size_t fill = 0;
        while (fill < data.size() && data[data.size() - 1 - fill] == '=')
            ++fill;
        // Four Base64 characters carry three bytes and each "=" takes one away: "QUI=" gives 4 * 6
        // / 8 - 1 = 2. An empty "data" gives 0 and leaves with the empty buffer, not with null.
        const std::int64_t expected = static_cast<std::int64_t>(data.size()) * 6 / 8 - static_cast<std::int64_t>(fill);
        if (expected <= 0)
            return std::make_unique<SecureMemory::ByteArray>();
        auto sealed = ShareCrypto::base64Decode(data, expected);
        if (sealed->empty())
            return std::make_unique<SecureMemory::ByteArray>();
        return ShareCrypto::decryptWithCandidates(sealed->data, sealed->length, tag, passphrase);
    } catch (const std::exception&) {
        KLOG(LogDebug, "ShareHelper") << "share link could not be parsed";
        return nullptr;
    }
}

} // namespace ShareLink
} // namespace Kelvra
