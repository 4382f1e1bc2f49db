/*
 * Imports shares into a vault from card files, share links and QR links. The current formats are
 * decrypted to JSON, and their item objects go to ShareImport, which applies the selection and
 * stores them. Old links take a path of their own: they are converted to an item first and enter
 * at the add-or-merge step. A missing vault or unreadable content gives false, and no state is
 * kept between calls.
 */
#include "share/ShareHelper.h"

#include "legacy/Keychain2Vault.h"
#include "legacy/LegacyCard.h"
#include "records/Item.h"
#include "share/ShareCardFile.h"
#include "share/ShareImport.h"
#include "share/ShareLink.h"
#include "share/ShareOldLink.h"
#include "utils/Log.h"
#include "vault/Vault.h"

namespace Kelvra {

namespace {

// Null, {} and [] count as nothing read; other values go on to the import.
bool isEmptyValue(const nlohmann::json& value)
{
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
}

bool importPlaintext(const SecureMemory::ByteArray* plain, const nlohmann::json& options, Vault& vault)
{
    if (!plain || plain->empty())
        return false;
    const auto* begin = reinterpret_cast<const char*>(plain->data);
    // parse throws on malformed text, so bytes that decrypt but are no JSON end in an exception,
    // not in false. The two pointers bound the text, so it needs no terminating NUL.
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
    // Starting rfind at position 0 makes this a prefix test. An old link uses no passphrase and
    // skips the selection in importSharedItem, so addDuplicate is taken here from the first option
    // entry, whatever uuid that entry names.
    if (link.rfind(ShareLink::kOldPrefix, 0) == 0) {
        bool addDuplicate = false;
        if (options.is_array() && !options.empty() && options.at(0).is_object()) {
            const auto it = options.at(0).find("addDuplicate");
            addDuplicate = it != options.at(0).end() && it->is_boolean() && it->get<bool>();
        }
        auto json = ShareOldLink::cardJson(link);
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
    // This only logs; importPlaintext makes the same test and returns the false.
    if (!plain || plain->empty()) {
        KLOG(LogDebug, "ShareHelper") << "QR share could not be decrypted";
    }
    return importPlaintext(plain.get(), options, *vault);
}

} // namespace Kelvra
