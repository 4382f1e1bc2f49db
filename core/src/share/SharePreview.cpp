// What a share holds, shown before it is imported: the items and whether
// they (and their attachments) are already in one of the open vaults.
#include "share/ShareHelper.h"

#include "legacy/LegacyCard.h"
#include "records/ItemMeta.h"
#include "share/ShareCardFile.h"
#include "share/ShareLink.h"
#include "share/ShareOldLink.h"
#include "utils/Log.h"
#include "utils/Url.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace Kelvra {

namespace {

// Put in the answer as "error_code" when the link itself is unusable.
constexpr int kBadLink = -989;

nlohmann::json badLink() { return {{"error_code", kBadLink}, {"success", false}}; }

// Empty text for a missing key, a value that is no string or an object that is no object, so odd
// shared data cannot throw here.
std::string textOr(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only null, {} and [] count as empty; a number or a string, even "", does not.
bool isEmptyValue(const nlohmann::json& value)
{
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
}

} // namespace

// Walks the open vaults in order and stops at the first one holding the uuid. A deleted row is
// passed over unless includeDeleted is set. `deleted` is written only on a hit, so the caller has
// to initialise it.
std::shared_ptr<Vault> ShareHelper::vaultHoldingItem(const std::string& uuid, bool includeDeleted, bool* deleted)
{
    if (uuid.empty())
        return nullptr;
    for (const auto& vault : VaultManager::instance().getOpenVaults()) {
        if (!vault || !vault->isOpen())
            continue;
        // Held while the item manager is used and released at the end of each round, so no two
        // vaults are locked at once by this loop.
        auto guard = vault->lock();
        ItemManager* items = vault->itemManager();
        if (!items)
            continue;
        auto meta = items->getItemByUuid(uuid);
        if (!meta)
            continue;
        if (!meta->deleted || includeDeleted) {
            if (deleted)
                *deleted = meta->deleted != 0;
            return vault;
        }
    }
    return nullptr;
}

// Describes one shared item without importing it. "vault_uuid" is present only when a live row was
// found, and "attachments" only when the share has a non-empty array of them.
nlohmann::json ShareHelper::sharedItemSummary(const nlohmann::json& object)
{
    const std::string uuid = textOr(object, "uuid");
    nlohmann::json summary = {{"uuid", uuid}, {"title", textOr(object, "title")}, {"success", true}};
    const std::shared_ptr<Vault> vault = vaultHoldingItem(uuid, false, nullptr);
    summary["exists"] = vault != nullptr;
    if (vault)
        summary["vault_uuid"] = vault->getUUID();
    const auto attachments = object.is_object() ? object.find("attachments") : object.end();
    if (object.is_object() && attachments != object.end() && attachments->is_array() && !attachments->empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& attachment : *attachments) {
            nlohmann::json entry = {{"uuid", textOr(attachment, "uuid")}, {"name", textOr(attachment, "name")}};
            // Without a vault nothing can be there yet. With one, "exists" is left out of the
            // entry when attachmentExists gives no answer, so a reader must allow for the missing
            // key.
            if (!vault)
                entry["exists"] = false;
            else if (auto known = attachmentExists(*vault, attachment))
                entry["exists"] = *known;
            list.push_back(std::move(entry));
        }
        summary["attachments"] = std::move(list);
    }
    return summary;
}

// Three outcomes: a summary, {"success": false} with an error code for an unusable link, or the
// same without a code when decryption gave an empty buffer, as it does when no passphrase
// candidate fits.
nlohmann::json ShareHelper::getShareFromLink(const std::string& link, const SecureString& passphrase)
{
    try {
        std::string cleaned = link;
        // Blanks and line breaks picked up when a link was copied or wrapped would spoil the
        // prefix test and the Base64 text. The cast to unsigned char matters, as std::isspace is
        // undefined for negative values.
        cleaned.erase(
            std::remove_if(cleaned.begin(), cleaned.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
            cleaned.end());
        // The older form has no use for the passphrase and must branch off before the tag test,
        // since its query is read for "data" alone.
        if (cleaned.rfind(ShareLink::kOldPrefix, 0) == 0)
            return getOldShareFromLink(cleaned);
        Url url(cleaned);
        // A missing or short tag is turned down before any decryption is tried.
        if (url.queryValue("tag").size() < 16)
            return badLink();
        auto plain = ShareLink::decrypt(cleaned, passphrase);
        if (!plain)
            return badLink();
        if (plain->empty())
            return {{"success", false}};
        const auto* begin = reinterpret_cast<const char*>(plain->data);
        // The plaintext is not null-terminated, hence the explicit end. Text that is no JSON
        // throws and ends as a bad link in the handler below.
        return sharedItemSummary(nlohmann::json::parse(begin, begin + plain->length));
    } catch (const std::exception&) {
        KLOG(LogDebug, "ShareHelper") << "share link preview failed";
        return badLink();
    }
}

// Unlike the new form, a deleted row is found too (and reported as not there).
nlohmann::json ShareHelper::getOldShareFromLink(const std::string& link)
{
    auto card = ShareOldLink::decryptCard(link);
    if (!card)
        return {{"success", false}};
    nlohmann::json answer = {{"uuid", card->uuid}, {"title", card->title}, {"success", true}};
    bool deleted = false;
    // A deleted row still yields "vault_uuid", while "exists" is false.
    const std::shared_ptr<Vault> vault = vaultHoldingItem(card->uuid, true, &deleted);
    answer["exists"] = vault != nullptr && !deleted;
    if (vault)
        answer["vault_uuid"] = vault->getUUID();
    return answer;
}

nlohmann::json ShareHelper::getShareFromFile(const std::string& filePath, const SecureString& passphrase)
{
    ShareFileContent read = ShareCardFile::readAndDecrypt(filePath, passphrase);
    // Nothing usable was read, so the code from reading the file is handed on.
    if (isEmptyValue(read.content))
        return {{"success", false}, {"error_code", read.errorCode}};
    nlohmann::json items = nlohmann::json::array();
    if (read.content.is_array()) {
        for (const auto& entry : read.content)
            items.push_back(sharedItemSummary(entry));
    } else {
        // A single object is wrapped, so "items" is an array for both file shapes.
        items.push_back(sharedItemSummary(read.content));
    }
    return {{"items", std::move(items)}, {"success", true}};
}

} // namespace Kelvra
