/*
 * Carries out the attachment commands: adding, updating, renaming, deleting, listing, reading and
 * exporting. processCommand picks a handler by action name. Most handlers check their JSON fields,
 * get the vault from openVault, take its lock and then work on its AttachmentManager. Successful
 * changes mark the vault's attachments dirty and announce the change through the item or by
 * scheduling a sync. Refusals come back as error replies, while some fields are read with at() or
 * get() and throw when missing or of the wrong type.
 */
#include "cmd/AttachmentProcessor.h"

#include "cmd/ItemProcessor.h"
#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "notify/ScheduleSync.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/ItemMeta.h"
#include "utils/Base64.h"
#include "utils/Clock.h"
#include "utils/ExportFileName.h"
#include "utils/FormatString.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace Kelvra {

namespace {

using VaultPtr = std::shared_ptr<Vault>;

constexpr const char* kVaultClosed = "Vault not found or closed";
constexpr const char* kMalformed = "Unknown error or data malformed.";
constexpr const char* kNotText = "Attachment UUID or PAth is not a string OR data malformed.";
constexpr const char* kWriteFailed = "Error in writing data to the given path.";

// The vault when it is open with its attachment store; null otherwise.
VaultPtr openVault(const std::string& uuid)
{
    // Both managers are required here, which is why the handlers dereference them without a test
    // of their own.
    auto vault = VaultManager::instance().getVault(uuid);
    return vault && vault->isOpen() && vault->attachmentManager() && vault->itemManager() ? vault : nullptr;
}

// A missing key and an explicit null look the same to the caller. The result is a reference into
// `data`, or to a static null, so `data` must outlive it.
const nlohmann::json& read(const nlohmann::json& data, const char* key)
{
    static const nlohmann::json none;
    const auto it = data.find(key);
    return it == data.end() ? none : *it;
}

// Adds the store's message only if there is one; setting "success" is left to the caller.
void takeStoreError(const AttachmentManager& store, nlohmann::json& reply)
{
    if (!store.lastError().empty())
        reply["error"] = store.lastError();
}

// The shared loop of add_attachment and update_attachment: an error reply that
// ends the command, or null with `reply` holding the outcome.
nlohmann::json applyAttachments(const nlohmann::json& list, Vault& vault, bool adding, nlohmann::json& reply)
{
    AttachmentManager& store = *vault.attachmentManager();
    for (const auto& element : list) {
        std::string path;
        // Only adding needs a path, as an update changes the stored information and leaves the
        // content alone.
        if (adding) {
            const nlohmann::json& p = read(element, "path");
            if (!p.is_string())
                return makeErrorResult("Path not found in Attachment data.", ErrorCode::kFailed);
            path = p.get<std::string>();
        }
        std::string error;
        const auto attachment = Parser::parseAttachmentAttributes(element, error);
        if (!attachment)
            return makeErrorResult("Attachment data malformed. Error:" + error, ErrorCode::kFailed);
        bool ok = false;
        if (adding) {
            // The size is checked before the bytes are read: a huge file is never loaded.
            const int64_t size = Utility::getFileSize(path);
            if (size > AttachmentProcessor::kMaxAttachmentBytes)
                return makeErrorResult("Attachment is very large.", ErrorCode::kFailed);
            // A size of zero or below skips the read and ends in the "could not be read" reply, so
            // empty files are not accepted as attachments.
            const auto bytes = size > 0 ? Utility::readDataFromfilePath(path) : nullptr;
            if (!bytes || bytes->length <= 0)
                return makeErrorResult("File on the Path could not be read.", ErrorCode::kFailed);
            if (bytes->length > AttachmentProcessor::kMaxAttachmentBytes) // grew since the size was read
                return makeErrorResult("Attachment is very large.", ErrorCode::kFailed);
            ok = store.addAttachment(*attachment, bytes.get());
        } else {
            ok = store.updateAttachmentInfo(*attachment);
        }
        reply["success"] = ok;
        // A failure in the store only moves on to the next element, unlike malformed data or an
        // unreadable file, which end the whole command with an error reply.
        if (!ok) {
            takeStoreError(store, reply);
            continue;
        }
        // Reached only for an element that was stored, so a failed one neither marks the vault
        // dirty nor notifies its item.
        vault.markDirty(DirtyAttachments, true);
        ItemProcessor::notifyItemAttachmentChanged(attachment->itemUuid, vault);
    }
    return nullptr;
}

nlohmann::json addOrUpdate(const nlohmann::json& data, bool adding)
{
    const nlohmann::json& list = read(data, "attachments");
    // Refusing an empty list also makes the list.front() further down valid.
    if (!list.is_array() || list.empty())
        return makeErrorResult("attachments list is missing or not a array.", ErrorCode::kFailed);
    const VaultPtr vault = openVault(data.at("vault_uuid").get<std::string>());
    if (!vault)
        return makeErrorResult(kVaultClosed, ErrorCode::kFailed);
    auto lock = vault->lock();
    nlohmann::json reply = nlohmann::json::object();
    // Null means the loop ran to its end, which includes elements the store turned down: their
    // outcome is in `reply`.
    const nlohmann::json refused = applyAttachments(list, *vault, adding, reply);
    if (!refused.is_null())
        return refused;
    // One command is treated as belonging to one item: the time stamp is set for the item of the
    // first element only.
    const nlohmann::json& item = read(list.front(), "item_uuid");
    const std::string itemUuid = item.is_string() ? item.get<std::string>() : std::string();
    // Without this time stamp the command counts as failed, and the error replaces the reply
    // gathered so far.
    if (!vault->itemManager()->updateLastModifiedForUuid(itemUuid, currentTimeSeconds()))
        return makeErrorResult("Cannot update last modified timestamp", ErrorCode::kFailed);
    return reply;
}

nlohmann::json deleteAttachment(const nlohmann::json& data)
{
    const nlohmann::json& uuid = read(data, "uuid");
    if (uuid.is_null())
        return makeErrorResult("Attachment UUID not found in data.", ErrorCode::kFailed);
    if (!uuid.is_string())
        return makeErrorResult(kMalformed, ErrorCode::kFailed);
    const VaultPtr vault = openVault(data.at("vault_uuid").get<std::string>());
    if (!vault)
        return makeErrorResult(kVaultClosed, ErrorCode::kFailed);
    const nlohmann::json& itemValue = read(data, "item_uuid");
    // A missing item uuid becomes an empty text, and one of another type throws. This happens
    // before the delete, so a bad field cannot interrupt the command halfway.
    const std::string item = itemValue.is_null() ? std::string() : itemValue.get<std::string>();
    auto lock = vault->lock();
    AttachmentManager& store = *vault->attachmentManager();
    nlohmann::json reply = nlohmann::json::object();
    const bool ok = store.deleteAttachment(uuid.get<std::string>());
    if (ok) {
        vault->markDirty(DirtyAttachments, true);
        ItemProcessor::notifyItemAttachmentChanged(item, *vault);
    } else {
        takeStoreError(store, reply);
    }
    // Attempted even when the delete failed. "success" needs both steps: an attachment deleted
    // without the item's time being updated is reported as false.
    const bool touched = vault->itemManager()->updateLastModifiedForUuid(item, currentTimeSeconds());
    reply["success"] = ok && touched;
    return reply;
}

nlohmann::json attachmentsForItem(const nlohmann::json& data)
{
    const nlohmann::json& uuid = read(data, "uuid");
    const nlohmann::json& vaultUuid = read(data, "vault_uuid");
    if (uuid.is_null() || vaultUuid.is_null())
        return makeErrorResult("Item UUID or vault UUID not found in data.", ErrorCode::kFailed);
    if (!uuid.is_string())
        return makeErrorResult(kMalformed, ErrorCode::kFailed);
    const VaultPtr vault = openVault(vaultUuid.get<std::string>());
    if (!vault)
        return makeErrorResult("Vault not found or is not open.", ErrorCode::kFailed);
    auto lock = vault->lock();
    AttachmentManager& store = *vault->attachmentManager();
    nlohmann::json list = nlohmann::json::array();
    for (const auto& record : store.getAttachmentsOfItem(uuid.get<std::string>())) {
        nlohmann::json json = Parser::attachmentToJSON(*record);
        // A record with internal == 1 counts as existing without a look at the disk; for others
        // the attachment's file must be there.
        json["exists"] = record->internal == 1 || Utility::isFile(store.attachmentFilePath(record->uuid));
        json["vault_uuid"] = vault->getUUID();
        list.push_back(std::move(json));
    }
    return {{"attachments", list}, {"success", true}};
}

nlohmann::json fetchAttachment(const nlohmann::json& data)
{
    const nlohmann::json& vaultUuid = read(data, "vault_uuid");
    if (vaultUuid.is_null())
        return makeErrorResult("Vault UUID not found in data.", ErrorCode::kFailed);
    const nlohmann::json& uuid = read(data, "uuid");
    if (uuid.is_null())
        return makeErrorResult("Attachment UUID not found in data.", ErrorCode::kFailed);
    if (!vaultUuid.is_string() || !uuid.is_string())
        return makeErrorResult(kNotText, ErrorCode::kFailed);
    const VaultPtr vault = openVault(vaultUuid.get<std::string>());
    if (!vault)
        return makeErrorResult(kVaultClosed, ErrorCode::kFailed);
    auto lock = vault->lock();
    const auto bytes = vault->attachmentManager()->getAttachmentData(uuid.get<std::string>());
    // Tells absent content from empty content: without bytes "success" is false and "data" is
    // missing, while zero bytes give true and an empty "data".
    nlohmann::json reply = {{"success", bytes != nullptr}};
    if (bytes)
        reply["data"] = bytes->length > 0 ? base64Encode(bytes->data, static_cast<size_t>(bytes->length)) : "";
    return reply;
}

// Writes the content to the path given by the caller, whereas fetchAttachment returns it inside
// the reply.
nlohmann::json saveAttachmentData(const nlohmann::json& data)
{
    const nlohmann::json& uuid = read(data, "uuid");
    if (uuid.is_null())
        return makeErrorResult("Attachment UUID not found in data.", ErrorCode::kFailed);
    const nlohmann::json& path = read(data, "path");
    if (path.is_null())
        return makeErrorResult("Path not found in data.", ErrorCode::kFailed);
    if (!uuid.is_string() || !path.is_string())
        return makeErrorResult(kNotText, ErrorCode::kFailed);
    const VaultPtr vault = openVault(data.at("vault_uuid").get<std::string>());
    if (!vault)
        return makeErrorResult(kVaultClosed, ErrorCode::kFailed);
    auto lock = vault->lock();
    AttachmentManager& store = *vault->attachmentManager();
    // Looking up the record first separates an unknown uuid from an attachment whose content
    // cannot be read, which is handled below.
    const auto record = store.getAttachment(uuid.get<std::string>());
    if (!record)
        return makeErrorResult("Attachment not found for the given UUID.", ErrorCode::kFailed);
    const auto bytes = store.getAttachmentData(*record);
    nlohmann::json reply = nlohmann::json::object();
    bool ok = false;
    if (!bytes) {
        // The next sync reconsiders the vault's attachments.
        vault->markDirty(DirtyAttachments, false);
        reply["error"] = kWriteFailed;
        // Both failures carry the same text. The code is set only when the content was unreadable,
        // so it is what tells that case from a failed write.
        reply["error_code"] = ErrorCode::kAttachmentUnreadable;
    } else {
        ok = Utility::writeByteArrayToFile(*bytes, path.get<std::string>());
        if (!ok)
            reply["error"] = kWriteFailed;
    }
    reply["success"] = ok;
    // The path is returned on success and on failure, once the record has been found.
    reply["path"] = path;
    return reply;
}

nlohmann::json renameAttachment(const nlohmann::json& data)
{
    const nlohmann::json& name = read(data, "name");
    if (!name.is_string())
        return makeErrorResult("title is not found or is not a string in data.", ErrorCode::kFailed);
    const nlohmann::json& uuid = read(data, "uuid");
    if (!uuid.is_string())
        return makeErrorResult("Attachment UUID not found in data.", ErrorCode::kFailed);
    const VaultPtr vault = openVault(data.at("vault_uuid").get<std::string>());
    if (!vault)
        return makeErrorResult(kVaultClosed, ErrorCode::kFailed);
    auto lock = vault->lock();
    AttachmentManager& store = *vault->attachmentManager();
    nlohmann::json reply = nlohmann::json::object();
    // Takes an empty name as well, since only its type was checked; whether the rename succeeds is
    // the store's answer.
    const bool ok = store.renameAttachment(uuid.get<std::string>(), name.get<std::string>());
    reply["success"] = ok;
    if (!ok) {
        takeStoreError(store, reply);
        return reply;
    }
    vault->markDirty(DirtyAttachments, true);
    // Names the vault directly, because the command carries no item uuid through which the change
    // could be announced.
    scheduleSyncForVault(vault->getUUID());
    return reply;
}

// The chosen folder may not exist yet: it is made with its parents.
bool createFolderWithParents(const std::string& path)
{
    std::error_code ec;
    // create_directories also returns false when the folder already exists, so its result is
    // ignored and is_directory decides. The error_code forms report file system errors without
    // throwing.
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

// Writes one item's attachments into <folder>/<title>/. Titles and names are
// vault data: each becomes one sanitised component, and every file must land
// inside the chosen folder.
void exportItem(const nlohmann::json& meta, const std::string& folder)
{
    // A list entry lacking one of these three keys throws and thereby ends the export of the
    // entries after it.
    const std::string uuid = meta.at("uuid").get<std::string>();
    const std::string vaultUuid = meta.at("vault_uuid").get<std::string>();
    const std::string title = meta.at("title").get<std::string>();
    const VaultPtr vault = openVault(vaultUuid);
    // An item whose vault is closed or unknown is skipped without a message, and the export goes
    // on with the next one.
    if (!vault)
        return;
    // Taken anew for each item, so other work on the vault can get in between two items of a long
    // export.
    auto lock = vault->lock();
    AttachmentManager& store = *vault->attachmentManager();
    // With folder "/out" and a title that sanitises to "Bank", the target is "/out/Bank/".
    const std::string target = folder + "/" + exportFileName(title) + "/";
    KLOG(LogDebug, "VaultProcessor") << target;
    // The position is checked before the folder is made, so that a title leading outside the
    // chosen folder creates nothing there.
    if (!isInsideFolder(target, folder) || !createFolderWithParents(target))
        return;
    for (const auto& record : store.getAttachmentsOfItem(uuid)) {
        const auto bytes = store.getAttachmentData(*record);
        if (!bytes)
            continue; // its file is missing or unreadable: nothing to write
        // Two attachments of one item may share a name, and an earlier export may have left files
        // here; an existing file leads to another path.
        const std::string file = Utility::createDuplicatePathIfFileAlreadyExists(target + exportFileName(record->name));
        KLOG(LogDebug, "VaultProcessor") << file;
        // Checks the final path, after the name was sanitised and possibly changed to avoid a
        // duplicate.
        if (isInsideFolder(file, target))
            Utility::writeByteArrayToFile(*bytes, file);
    }
}

nlohmann::json exportAttachments(const nlohmann::json& data)
{
    const nlohmann::json& metas = read(data, "item_meta_list");
    // Read before the list is looked at, so a missing path throws even when there is nothing to
    // export.
    const std::string folder = data.at("path").get<std::string>();
    if (metas.is_array())
        for (const auto& meta : metas)
            exportItem(meta, folder);
    // Says that the command ran through, not that each file was written: skipped items and
    // attachments do not show in the reply.
    return {{"success", true}};
}

} // namespace

nlohmann::json AttachmentProcessor::processCommand(const std::string& action, const nlohmann::json& data)
{
    if (action == "export_attachment")
        return exportAttachments(data);
    if (action == "get_for_item")
        return attachmentsForItem(data);
    if (action == "get_data")
        return saveAttachmentData(data);
    if (action == "add_attachment")
        return addOrUpdate(data, true);
    if (action == "delete_attachment")
        return deleteAttachment(data);
    if (action == "update_attachment")
        return addOrUpdate(data, false);
    if (action == "rename_attachment")
        return renameAttachment(data);
    if (action == "fetch_attachment")
        return fetchAttachment(data);
    return makeErrorResult(
        formatString("AttachmentManager: Unknown action:'%s' for type 'Attachment'.", action.c_str()),
        ErrorCode::kFailed);
}

} // namespace Kelvra
