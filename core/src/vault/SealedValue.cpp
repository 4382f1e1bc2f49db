/*
 * Turns the stored hex of a password value back into plain text, with the status left at Refused
 * until decryption has returned something.
 */
#include "vault/SealedValue.h"

#include "utils/Crypto.h"
#include "utils/Hex.h"

namespace Kelvra {

OpenedValue openSealedValue(const char* hex, int hexLength, const unsigned char* key, int keyLength,
                            const std::string& itemUuid)
{
    OpenedValue result;
    result.plain = makeSecureString(nullptr);
    if (!hex || hexLength <= 0 || !key || keyLength <= 0)
        return result;
    auto sealed = hexToByteArray(hex, hexLength, false);
    auto plain = Crypto::decrypt(sealed->data, sealed->length, key, keyLength, itemUuid.c_str(), false);
    if (!plain)
        return result;
    // A negative length means the tag did not verify. It must be caught before the cast to size_t
    // below.
    if (plain->length < 0) {
        result.status = OpenedValue::NotAuthentic;
        return result;
    }
    result.status = OpenedValue::Opened;
    result.plain->assign(reinterpret_cast<const char*>(plain->data), static_cast<size_t>(plain->length));
    return result;
}

} // namespace Kelvra
