// The object writers of the own export document.
#include "export/VaultExport.h"

#include "codec/Parser.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/Folder.h"
#include "records/FolderManager.h"
#include "records/IconManager.h"
#include "records/Item.h"
#include "records/TemplateCatalog.h"
#include "utils/Base64.h"
#include "utils/Hex.h"
#include "vault/Vault.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

// Signed members are written sign-extended, unsigned ones as their 64-bit pattern.
int64_t sign(int64_t value) { return value; }
// The conversion wraps modulo 2^64: -1 is written as 18446744073709551615.
uint64_t unsign(int64_t value) { return static_cast<uint64_t>(value); }

} // namespace

std::string plainText(const SecureString* text)
{
    // Built from pointer and length, so a zero byte inside the text does not cut it short. The
    // result is an ordinary string copy outside the SecureString.
    return text ? std::string(text->data(), text->size()) : std::string();
}

nlohmann::json itemMetaToExportJSON(const Item& item)
{
    // A braced list whose entries are all pairs starting with a string becomes a JSON object.
    // itemToExportJSON() starts from this object and adds the note and the rest.
    return {{"title", item.title},
            {"uuid", item.uuid},
            {"template_type", item.templateType},
            {"category", item.category},
            {"subtitle", item.subtitle},
            {"favorite", sign(item.favorite)},
            {"updated_at", unsign(item.metaUpdatedAt)},
            {"icon", Parser::iconToJSON(item.icon)},
            {"auto_submit", sign(item.autoSubmit)}};
}

nlohmann::json fieldToExportJSON(const ItemField& field, const std::string& templateType)
{
    nlohmann::json json = {
        {"uid", sign(field.uid)},
        {"label",
         field.label.empty() ? TemplateCatalog::instance().labelForField(templateType, field.uid) : field.label},
        {"value", plainText(field.value.get())},
        {"type", field.type},
        {"sensitive", sign(field.sensitive)},
        {"updated_at", unsign(field.updatedAt)},
        {"value_updated_at", unsign(field.valueUpdatedAt)},
        {"order", sign(field.order)},
    };
    // Written only when set, so a missing "expiry" stands for 0.
    if (field.expiry != 0)
        json["expiry"] = unsign(field.expiry);
    // A reader that finds no key takes 1.
    if (field.historical == 0)
        json["historical"] = 0;
    // Earlier values keep the order of field.history, each as plain text with its own time. A
    // field without history gets no key instead of an empty array.
    if (!field.history.empty()) {
        nlohmann::json history = nlohmann::json::array();
        for (const auto& entry : field.history)
            history.push_back({{"value", plainText(entry->value.get())}, {"updated_at", unsign(entry->updatedAt)}});
        json["history"] = std::move(history);
    }
    return json;
}

nlohmann::json attachmentToExportJSON(const Attachment& attachment, Vault& vault)
{
    nlohmann::json json = {{"name", attachment.name},
                           {"kind", attachment.mime},
                           {"updated", unsign(attachment.updatedAt)},
                           {"order", sign(attachment.orde)},
                           {"uuid", attachment.uuid}};
    // No manager and unreadable bytes both end as a null pointer here, so the attachment is still
    // listed, just without "data". A length of 0 does write "data": an empty file differs from an
    // unreadable one.
    AttachmentManager* files = vault.attachmentManager();
    const auto bytes = files ? files->getAttachmentData(attachment) : nullptr;
    if (bytes && bytes->length >= 0)
        json["data"] = base64Encode(bytes->data, static_cast<size_t>(bytes->length));
    return json;
}

nlohmann::json customIconToExportJSON(Vault& vault, const std::string& iconUuid)
{
    IconManager* icons = vault.iconManager();
    const auto bytes = icons ? icons->getIconData(iconUuid) : nullptr;
    // Unlike an attachment, an icon of length 0 counts as absent. The empty object is the signal
    // for that, which exportSelectedItemsToJSON() tests.
    if (!bytes || bytes->length <= 0)
        return nlohmann::json::object();
    return {{"uuid", iconUuid}, {"data", bytesToHexString(bytes->data, bytes->length)}};
}

nlohmann::json folderToExportJSON(const Folder& folder)
{
    // The deleted mark is not written, so exportVaultToJSON() filters such folders out before it
    // calls this.
    return {{"uuid", folder.uuid},
            {"title", folder.title},
            {"parent_uuid", folder.parentUuid},
            {"icon", folder.icon},
            {"updated_at", unsign(folder.updatedAt)}};
}

nlohmann::json itemToExportJSON(const Item& item, Vault& vault, bool itemsOnly)
{
    nlohmann::json json = itemMetaToExportJSON(item);
    // "note" is present even when the item has none, whereas "fields" appears only when there is
    // at least one.
    json["note"] = plainText(item.getNote());
    nlohmann::json fields = nlohmann::json::array();
    for (const auto& field : item.fields)
        fields.push_back(fieldToExportJSON(*field, item.templateType));
    if (!fields.empty())
        json["fields"] = std::move(fields);
    // Returning here also spares an items-only export from reading attachment bytes.
    if (itemsOnly)
        return json;
    if (FolderManager* folders = vault.folderManager()) {
        // These are uuids only; they refer to the "uuid" of the objects made by
        // folderToExportJSON().
        auto tags = folders->getFolderUuidsOfItem(item.uuid);
        if (!tags.empty())
            json["folders"] = std::move(tags);
    }
    if (AttachmentManager* files = vault.attachmentManager()) {
        nlohmann::json attachments = nlohmann::json::array();
        // Each attachment carries its whole content as Base64, 4 characters for every 3 bytes, so
        // large files dominate the size and memory of the document.
        for (const auto& attachment : files->getAttachmentsOfItem(item.uuid))
            attachments.push_back(attachmentToExportJSON(*attachment, vault));
        if (!attachments.empty())
            json["attachments"] = std::move(attachments);
    }
    return json;
}

} // namespace Kelvra
