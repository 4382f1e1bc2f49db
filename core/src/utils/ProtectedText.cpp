#include "utils/ProtectedText.h"

#include "utils/Hex.h"
#include "utils/MemoryCipher.h"

namespace Kelvra {

std::unique_ptr<SecureString> openProtectedText(const std::string& hex)
{
    if (hex.empty())
        return makeSecureString("");
    const auto cipherText = hexToByteArray(hex.c_str(), static_cast<int32_t>(hex.size()), true);
    if (!cipherText || cipherText->length <= 0)
        return nullptr;
    const auto plain = MemoryCipher::instance().decryptBuffer(*cipherText);
    if (!plain || plain->length < 0)
        return nullptr;
    if (plain->length == 0)
        return makeSecureString("");
    // ByteArray keeps one zero byte after its length: the data is a C string.
    return makeSecureString(reinterpret_cast<const char*>(plain->data));
}

} // namespace Kelvra
