#include "share/ShareHelper.h"

#include "legacy/Keychain2Vault.h"
#include "legacy/LegacyCard.h"
#include "legacy/LegacyCipher.h"
#include "records/Item.h"
#include "share/ShareCardFile.h"
#include "share/ShareConfig.h"
#include "share/ShareCrypto.h"
#include "share/ShareImport.h"
#include "share/ShareLink.h"
#include "utils/Log.h"
#include "utils/Url.h"
#include "vault/Vault.h"

#include <algorithm>

namespace Kelvra {

namespace {

bool isEmptyValue(const nlohmann::json& value)
{
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
}

// The card JSON of an older link, decrypted; null when the link holds none.
std::unique_ptr<SecureMemory::ByteArray> oldLinkCardJson(const std::string& link)
{
    try {
        Url url(link);
        std::string text = url.queryValue("data");
        std::replace(text.begin(), text.end(), ' ', '+');
        auto data = ShareCrypto::base64Decode(text, -1);
        if (!data || data->length < 32)
            return nullptr;
        const std::string keyText = ShareConfig::oldLinkKeyText();
        LegacyCipher cipher(*makeSecureString(keyText.c_str()), data->data + 16, data->data, 5);
        return cipher.decrypt(data->data + 32, data->length - 32);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool importPlaintext(const SecureMemory::ByteArray* plain, const nlohmann::json& options, Vault& vault)
{
    if (!plain || plain->empty())
        return false;
    const auto* begin = reinterpret_cast<const char*>(plain->data);
    return ShareImport::importSharedItem(nlohmann::json::parse(begin, begin + plain->length), options, vault);
}

} // namespace

ShareHelper& ShareHelper::instance()
{
    static ShareHelper helper;
    return helper;
}

bool ShareHelper::importShareFromFile(const std::string& filePath, const nlohmann::json& options,
                                      std::shared_ptr<Vault> vault, const SecureString& passphrase)
{
    if (!vault)
        return false;
    ShareFileContent read = ShareCardFile::readAndDecrypt(filePath, passphrase);
    if (isEmptyValue(read.content))
        return false;
    if (!read.content.is_array())
        return ShareImport::importSharedItem(read.content, options, *vault);
    // The first item that fails stops the import; the ones before it stay.
    for (const auto& entry : read.content)
        if (!ShareImport::importSharedItem(entry, options, *vault))
            return false;
    return true;
}

bool ShareHelper::importShareFromShareLink(const std::string& link, const nlohmann::json& options,
                                           std::shared_ptr<Vault> vault, const SecureString& passphrase)
{
    if (!vault)
        return false;
    if (link.rfind(ShareLink::kOldPrefix, 0) == 0) {
        bool addDuplicate = false;
        if (options.is_array() && !options.empty() && options.at(0).is_object()) {
            const auto it = options.at(0).find("addDuplicate");
            addDuplicate = it != options.at(0).end() && it->is_boolean() && it->get<bool>();
        }
        auto json = oldLinkCardJson(link);
        auto item = json ? Keychain2Vault::itemFromCardJson(json.get(), vault->getUUID()) : nullptr;
        if (!item)
            return false;
        return ShareImport::addOrMergeSharedItem(std::move(item), *vault, addDuplicate);
    }
    auto plain = ShareLink::decrypt(link, passphrase);
    return importPlaintext(plain.get(), options, *vault);
}

bool ShareHelper::importShareFromLink(const std::string& link, const nlohmann::json& options,
                                      std::shared_ptr<Vault> vault, const SecureString& passphrase)
{
    if (!vault || link.rfind(ShareLink::kQrPrefix, 0) != 0)
        return false;
    auto plain = ShareLink::decrypt(link, passphrase);
    if (!plain || plain->empty()) {
        KLOG(LogDebug, "ShareHelper") << "QR share could not be decrypted";
    }
    return importPlaintext(plain.get(), options, *vault);
}

} // namespace Kelvra
