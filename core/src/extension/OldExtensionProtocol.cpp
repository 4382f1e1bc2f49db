/*
 * Decrypts messages of the old extension protocol and picks the answer to them. decrypt turns the
 * received text into plaintext, and reply parses that and decides between the configure text,
 * silence and a warning. Each failure in decrypt gives the same empty string, which reply in turn
 * does not accept as a message.
 */
#include "extension/OldExtensionProtocol.h"

#include "extension/ExtensionConfig.h"
#include "utils/Base64.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace Kelvra {
namespace OldExtensionProtocol {

std::string decrypt(const std::string& base64Text)
{
    const std::string& key = oldProtocolKey();
    const std::string& iv = oldProtocolIv();
    // AES-128 in CBC mode reads exactly 16 bytes of key and 16 of IV through raw pointers, so
    // other sizes must be refused before the cipher sees them.
    if (key.size() != 16 || iv.size() != 16 || base64Text.empty())
        return {};
    std::vector<unsigned char> sealed(base64DecodedSize(base64Text.data(), base64Text.size()));
    if (sealed.empty() || !base64Decode(base64Text.data(), base64Text.size(), sealed.data(), sealed.size()))
        return {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // OpenSSL may write up to one block more than it is given, hence the extra 16 bytes.
    std::vector<unsigned char> plain(sealed.size() + 16);
    int written = 0;
    int last = 0;
    // Of 32 sealed bytes the update writes 16 and holds back the last block; the final call checks
    // its padding and adds 0 to 15 more. Bad padding or a broken length fails there.
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           reinterpret_cast<const unsigned char*>(iv.data())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), plain.data(), &written, sealed.data(), static_cast<int>(sealed.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), plain.data() + written, &last) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(plain.data()), static_cast<size_t>(written + last));
}

std::string reply(const std::string& plaintext, bool* warn)
{
    *warn = false;
    const nlohmann::json message = nlohmann::json::parse(plaintext, nullptr, false);
    // Text that is not a JSON object gets no answer and leaves warn false; only an object of
    // another type sets it.
    if (!message.is_object())
        return {};
    const auto type = message.find("type");
    if (type != message.end() && type->is_string() && *type == "connected")
        return R"(["configure",["appVersion","6.0.0","error",["code",0,"string","Unknow error"]]])";
    *warn = true;
    return {};
}

} // namespace OldExtensionProtocol
} // namespace Kelvra
