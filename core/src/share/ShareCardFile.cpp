/*
 * Writes share content to a JSON card as hex of the sealed bytes plus a tag, and reads such a card
 * back. readAndDecrypt undoes the steps of write in reverse order: load the JSON, decode the hex,
 * decrypt, parse the content. An unusable file sets the error code, while a failed decryption
 * leaves it at 0 with an empty object as content, so callers must check both.
 */
#include "share/ShareCardFile.h"

#include "share/ShareCrypto.h"
#include "utils/FileUtils.h"
#include "utils/Hex.h"
#include "utils/Log.h"

namespace Kelvra {
namespace ShareCardFile {

namespace {

// True for null, {} and []. A bare string or number is not empty here and goes on to the field
// lookup, which throws.
bool isEmptyValue(const nlohmann::json& value)
{
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
}

} // namespace

bool write(const std::string& path, const std::string& content, const SecureString& passphrase)
{
    ShareCrypto::Sealed sealed =
        ShareCrypto::encrypt(content.data(), static_cast<std::int32_t>(content.size()), passphrase);
    if (!sealed.ciphertext)
        return false;
    const nlohmann::json card = {{"e-data", sealed.ciphertext->toHex()}, {"e-tag", sealed.tag}};
    return writeJSONToFilePath(path, card);
}

ShareFileContent readAndDecrypt(const std::string& path, const SecureString& passphrase)
{
    ShareFileContent result;
    const nlohmann::json card = FileUtils::readJSONFromFilePath(path);
    if (isEmptyValue(card)) {
        result.errorCode = ShareFileContent::kUnusableFile;
        return result;
    }
    const std::string data = card.at("e-data").get<std::string>();
    const std::string tag = card.at("e-tag").get<std::string>();
    // Fields that are present but empty count as an unusable file and do not throw, unlike missing
    // ones.
    if (data.empty() || tag.empty()) {
        result.errorCode = ShareFileContent::kUnusableFile;
        return result;
    }
    auto sealed = hexToByteArray(data.c_str(), static_cast<std::int32_t>(data.size()), true);
    if (!sealed || sealed->empty()) {
        KLOG(LogDebug, "ShareHelper") << "Decryption failed: the card holds no data";
        return result;
    }
    auto plain = ShareCrypto::decryptWithCandidates(sealed->data, sealed->length, tag, passphrase);
    if (!plain || plain->empty()) {
        KLOG(LogDebug, "ShareHelper") << "Decryption failed: no passphrase fits the card";
        return result;
    }
    const auto* begin = reinterpret_cast<const char*>(plain->data);
    // The end is passed explicitly because the decrypted bytes need not end in a zero. Decrypted
    // text that is not valid JSON throws the library's parse error to the caller.
    result.content = nlohmann::json::parse(begin, begin + plain->length);
    return result;
}

} // namespace ShareCardFile
} // namespace Kelvra
