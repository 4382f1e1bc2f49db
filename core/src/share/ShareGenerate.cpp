// Share links, QR links and card files made from a selection of items.
#include "share/ShareGenerate.h"

#include "export/VaultExport.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/Item.h"
#include "records/TemplateCatalog.h"
#include "share/ShareCardFile.h"
#include "share/ShareHelper.h"
#include "share/ShareLink.h"
#include "utils/Config.h"
#include "utils/ExportFileName.h"
#include "utils/FileDescriptor.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelvra {

namespace {

constexpr const char* kTag = "ShareHelper";

// One entry of the generation options. Keys of the wrong type throw the JSON
// library's error, which the command layer answers as an error.
struct ShareEntry {
    std::string uuid;
    std::string vaultUuid;
    // Set by a JSON true alone; a number does not count, unlike for `plain`.
    bool note = false;
    std::vector<std::int32_t> fields;
    // The uuids as requested; ownAttachments later drops those that belong to another item.
    std::vector<std::string> attachments;
    bool plain = false;
    bool importable = false;
};

// True for a JSON true or a nonzero number. A missing key or another type, such as the string "1",
// counts as not set.
bool isSet(const nlohmann::json& entry, const char* key)
{
    const auto it = entry.find(key);
    if (it == entry.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number_integer())
        return it->get<std::int64_t>() != 0;
    // The fraction is cut toward zero first, so 0.9 and -0.5 count as not set and 1.2 counts as
    // set.
    if (it->is_number_float())
        return std::trunc(it->get<double>()) != 0.0;
    return false;
}

// uuid, vault_uuid and fields are required: at() throws when one is missing. Without `full` the
// keys for attachments, plain text and cards are not read, so they keep their defaults and a wrong
// type in them cannot fail a QR request.
ShareEntry readEntry(const nlohmann::json& entry, bool full)
{
    ShareEntry read;
    read.uuid = entry.at("uuid").get<std::string>();
    read.vaultUuid = entry.at("vault_uuid").get<std::string>();
    const auto note = entry.find("note");
    read.note = note != entry.end() && note->is_boolean() && note->get<bool>();
    read.fields = entry.at("fields").get<std::vector<std::int32_t>>();
    if (!full)
        return read;
    const auto attachments = entry.find("attachments");
    if (attachments != entry.end() && !attachments->is_null())
        read.attachments = attachments->get<std::vector<std::string>>();
    read.plain = isSet(entry, "plain");
    const auto importable = entry.find("importable");
    // Presence decides here: any value but null asks for a card.
    read.importable = importable != entry.end() && !importable->is_null();
    return read;
}

// The item keys, the chosen fields in the order chosen, the note when wanted.
nlohmann::json payloadOf(const Item& item, const ShareEntry& entry)
{
    nlohmann::json payload = itemMetaToExportJSON(item);
    nlohmann::json fields = nlohmann::json::array();
    // The request drives the outer loop, which gives the output its order. A uid the item does not
    // have adds nothing, and one listed twice is exported twice. With fields 1, 2, 3 and a request
    // of 3, 1, 9 the payload holds 3 and then 1.
    for (const auto uid : entry.fields) {
        for (const auto& field : item.fields) {
            if (field->uid == uid) {
                fields.push_back(fieldToExportJSON(*field, item.templateType));
                break;
            }
        }
    }
    // The key is left out when no chosen uid matched, so readers of a payload must cope without
    // it.
    if (!fields.empty())
        payload["fields"] = std::move(fields);
    if (entry.note)
        payload["note"] = plainText(item.getNote());
    return payload;
}

// Owner-only, replacing what is there; a symbolic link in its place is not followed.
bool writeOwnerOnly(const std::string& path, const SecureMemory::ByteArray& data)
{
    // The mode given to open applies only to a file it creates. A file that already exists keeps
    // its old permissions, which is why fchmod follows before any byte is written.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isValid() || ::fchmod(file.get(), 0600) != 0)
        return false;
    std::int32_t done = 0;
    while (done < data.length) {
        // write may take fewer bytes than asked. If it takes 4 of 10, the next round starts at
        // data + 4 and asks for the remaining 6.
        const ssize_t wrote = ::write(file.get(), data.data + done, static_cast<std::size_t>(data.length - done));
        if (wrote <= 0)
            return false;
        done += static_cast<std::int32_t>(wrote);
    }
    // A failing close can be the first report of a lost write.
    return ::close(file.release()) == 0;
}

// An unknown vault and a locked one both give null, so callers need a single test before they lock
// it.
std::shared_ptr<Vault> openVault(const std::string& uuid)
{
    auto vault = VaultManager::instance().getVault(uuid);
    return vault && vault->isOpen() ? vault : nullptr;
}

std::unique_ptr<Attachment> loadAttachment(Vault& vault, const std::string& uuid)
{
    AttachmentManager* manager = vault.attachmentManager();
    return manager ? manager->getAttachment(uuid) : nullptr;
}

// Only the item's own attachments travel with it; each record is read once for
// the plain copies and the card alike.
std::vector<std::unique_ptr<Attachment>> ownAttachments(Vault& vault, const std::vector<std::string>& uuids,
                                                        const std::string& itemUuid)
{
    std::vector<std::unique_ptr<Attachment>> own;
    // Uuids that do not load or belong to another item are dropped without an error; the rest keep
    // the order of the request.
    for (const auto& uuid : uuids)
        if (auto record = loadAttachment(vault, uuid); record && record->itemUuid == itemUuid)
            own.push_back(std::move(record));
    return own;
}

std::string writeAttachmentToTemp(const Attachment& record, Vault& vault)
{
    AttachmentManager* manager = vault.attachmentManager();
    auto bytes = manager ? manager->getAttachmentData(record) : nullptr;
    // A length of zero passes, so an empty attachment still produces an empty file and a path.
    if (!bytes || bytes->length < 0)
        return {};
    const std::string folder = Config::getInstance().getTempPath();
    if (folder.empty())
        return {};
    const std::string path = Utility::pathInCreatedDir(shareFileName(record.name), folder);
    if (!writeOwnerOnly(path, *bytes)) {
        KLOG(LogDebug, kTag) << "plain attachment copy could not be written";
        return {};
    }
    return path;
}

std::unique_ptr<Item> loadItem(Vault& vault, const std::string& uuid)
{
    ItemManager* items = vault.itemManager();
    return items ? items->getItem(uuid) : nullptr;
}

} // namespace

std::string shareFileName(const std::string& name)
{
    std::string kept;
    kept.reserve(name.size());
    // strchr also finds the terminating NUL of its list, so the second test is needed to keep a
    // NUL in the name from being treated as a listed character. A name such as "a/b:c" reaches
    // exportFileName as "abc".
    for (const char c : name)
        if (std::strchr("<>:\"/\\|?*", c) == nullptr || c == '\0')
            kept.push_back(c);
    return exportFileName(kept);
}

std::string itemPlainText(const Item* item, const std::vector<std::int32_t>& fieldUids, bool withNote)
{
    if (!item)
        return {};
    // A title "Mail" with one chosen field "Login" of value "ann" gives "Mail", a line break,
    // "Login : ann" and another line break. Every part ends its own line, so the texts of several
    // items can simply be joined.
    std::string text = item->title + "\n";
    for (const auto uid : fieldUids) {
        for (const auto& field : item->fields) {
            if (field->uid != uid)
                continue;
            // An empty stored label stands for the template's label. The import relies on this
            // when it clears a label equal to the template's.
            const std::string label = field->label.empty()
                                          ? TemplateCatalog::instance().labelForField(item->templateType, uid)
                                          : field->label;
            text += label + " : " + plainText(field->value.get()) + "\n";
            break;
        }
    }
    if (withNote)
        text += plainText(item->getNote()) + "\n";
    return text;
}

std::string exportAttachmentToTemp(const std::string& attachmentUuid, Vault& vault)
{
    const auto record = loadAttachment(vault, attachmentUuid);
    return record ? writeAttachmentToTemp(*record, vault) : std::string();
}

nlohmann::json attachmentForCard(const std::string& attachmentUuid, Vault& vault)
{
    const auto record = loadAttachment(vault, attachmentUuid);
    return record ? attachmentToExportJSON(*record, vault) : nlohmann::json();
}

// Walks the items once and makes up to three things from each: a link, plain text with attachment
// copies when asked for, and a card payload when asked for. The payloads are collected and written
// as one card file after the loop. A missing or locked vault ends the call with the JSON string ""
// instead of an object, whatever was gathered before, while a missing item is only skipped.
nlohmann::json ShareHelper::generateShareCard(const nlohmann::json& options, const SecureString& passphrase)
{
    nlohmann::json links = nlohmann::json::array();
    nlohmann::json plainAttachments = nlohmann::json::array();
    nlohmann::json cards = nlohmann::json::array();
    std::string plain;
    std::string title;
    // Options that are no object, or have no items, give a result with empty lists rather than an
    // error.
    const nlohmann::json items = options.is_object() ? options.value("items", nlohmann::json()) : nlohmann::json();
    if (!items.is_null()) {
        for (const auto& raw : items) {
            const ShareEntry entry = readEntry(raw, true);
            auto vault = openVault(entry.vaultUuid);
            if (!vault) {
                KLOG(LogDebug, kTag) << "share generation stopped: vault missing or locked";
                return "";
            }
            // The lock lasts for one item. The guard is declared after the vault pointer and
            // before the item, so on leaving the round the item goes first, then the lock, then
            // the vault reference.
            auto guard = vault->lock();
            auto item = loadItem(*vault, entry.uuid);
            if (!item) {
                KLOG(LogDebug, kTag) << "shared item not found, skipped";
                continue;
            }
            // Overwritten in each round, so the last item found gives the result its title and the
            // card file its name.
            title = item->title;
            // No attachment is read when neither the plain copies nor the card needs it.
            const auto own = entry.plain || entry.importable ? ownAttachments(*vault, entry.attachments, item->uuid)
                                                             : std::vector<std::unique_ptr<Attachment>>();
            if (entry.plain) {
                plain += itemPlainText(item.get(), entry.fields, entry.note);
                // A copy that could not be written still adds an entry, the empty string, so the
                // entries added here stay in step with `own`.
                for (const auto& record : own)
                    plainAttachments.push_back(writeAttachmentToTemp(*record, *vault));
            }
            nlohmann::json payload = payloadOf(*item, entry);
            // The link has to be made before attachments and the icon are added to the payload
            // below: those travel in the card only.
            const std::string link = ShareLink::make(ShareLink::kShareAddress, compactJson(payload), passphrase);
            // A link that could not be made is left out, and the item can still go into the card.
            if (!link.empty())
                links.push_back(link);
            if (!entry.importable)
                continue;
            nlohmann::json attachments = nlohmann::json::array();
            for (const auto& record : own)
                attachments.push_back(attachmentToExportJSON(*record, *vault));
            if (!attachments.empty())
                payload["attachments"] = std::move(attachments);
            // The icon image has to travel along, because importSharedItem falls back to a
            // built-in icon when a custom one comes without it.
            if (!item->icon.uuid.empty()) {
                nlohmann::json icon = customIconToExportJSON(*vault, item->icon.uuid);
                if (!icon.empty())
                    payload["custom-icon"] = std::move(icon);
            }
            cards.push_back(std::move(payload));
        }
    }
    nlohmann::json result = {{"title", title},
                             {"links", std::move(links)},
                             {"plain-text", plain},
                             {"plain-attachments", std::move(plainAttachments)}};
    const std::string folder = Config::getInstance().getTempPath();
    // Even a single item is written as an array, which importShareFromFile reads entry by entry.
    // Without a temporary folder the result simply has no "importable" key.
    if (!cards.empty() && !folder.empty()) {
        const std::string path = Utility::pathInCreatedDir(shareFileName(title) + ".kelvracard", folder);
        // A card that could not be written is not named: a mail would carry a missing or stale file.
        if (ShareCardFile::write(path, compactJson(cards), passphrase))
            result["importable"] = path;
        else
            KLOG(LogDebug, kTag) << "share card could not be written";
    }
    return result;
}

// The same walk as generateShareCard, reduced to links: entries are read without the card and
// attachment keys, and no file is written. A locked or missing vault again answers "" instead of
// an object.
nlohmann::json ShareHelper::generateQRShareCard(const nlohmann::json& options, const SecureString& passphrase)
{
    nlohmann::json links = nlohmann::json::array();
    const nlohmann::json items = options.is_object() ? options.value("items", nlohmann::json()) : nlohmann::json();
    if (!items.is_null()) {
        for (const auto& raw : items) {
            const ShareEntry entry = readEntry(raw, false);
            auto vault = openVault(entry.vaultUuid);
            if (!vault) {
                KLOG(LogDebug, kTag) << "QR share generation stopped: vault missing or locked";
                return "";
            }
            auto guard = vault->lock();
            auto item = loadItem(*vault, entry.uuid);
            // An item that is gone is passed over, so the list can hold fewer links than the
            // request has items.
            if (!item)
                continue;
            const std::string link =
                ShareLink::make(ShareLink::kQrAddress, compactJson(payloadOf(*item, entry)), passphrase);
            if (!link.empty())
                links.push_back(link);
        }
    }
    return {{"links", std::move(links)}};
}

} // namespace Kelvra
