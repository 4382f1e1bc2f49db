// Copying and moving items from their vaults into one other vault.
#include "cmd/ItemProcessor.h"

#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/FolderManager.h"
#include "records/IconManager.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "utils/Config.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/SecureMemory.h"
#include "utils/Uuid.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <utility>

namespace Kelvra {

namespace {

constexpr const char* kTag = "ItemProcessor";

using Bytes = std::unique_ptr<SecureMemory::ByteArray>;

// Each item names its own vault, so one request can draw from several.
struct SourceRef {
    std::string uuid;
    std::string vaultUuid;
};

// Everything one item brings along, read from its source vault.
struct Carried {
    // Already has its new uuid and an emptied vault uuid; it is moved into the store call once its
    // companions are written.
    std::unique_ptr<Item> copy;
    // The records still bear the source's uuids; writeCompanions gives each a new one.
    std::vector<std::pair<Attachment, Bytes>> attachments;
    // Live attachments of the source whose bytes could not be read.
    int unreadableAttachments = 0;
    nlohmann::json tagPaths = nlohmann::json::array();
    std::string formData;
    std::string iconUuid;
    // Stays null when there is no custom icon, and the icon step is then skipped.
    Bytes iconData;
};

// One copy handed to the target, with what proves it whole afterwards.
struct Pending {
    std::string copyUuid;
    std::string sourceUuid;
    std::shared_ptr<Vault> source;
    std::string formData;
    // Counted before the copy is handed over, for verifyCopy to compare with what the target gives
    // back.
    size_t fieldCount = 0;
    int32_t attachmentCount = 0;
    // Cleared when a companion or the form data did not reach the target. A move then keeps the
    // source item.
    bool complete = true;
};

// Covers what can be asked without the vault's lock; isReady is asked separately once the lock is
// held.
bool usable(const std::shared_ptr<Vault>& vault)
{
    return vault && vault->isOpen() && vault->itemManager() && vault->attachmentManager() && vault->folderManager() &&
           vault->iconManager();
}

// Reads every element before anything is written, so that a malformed
// element (a JSON type error for the command entry) leaves no trace.
std::vector<SourceRef> readSources(const nlohmann::json& data)
{
    std::vector<SourceRef> sources;
    for (const auto& element : data.at("item_meta_list"))
        sources.push_back({element.at("uuid").get<std::string>(), element.at("vault_uuid").get<std::string>()});
    return sources;
}

// Reads all of an item's parts into memory under the source's lock, which ends with the return.
// The target can then be locked without holding both. Null means the vault was not ready or the
// item could not be read.
std::unique_ptr<Carried> readFromSource(Vault& source, const std::string& itemUuid)
{
    auto lock = source.lock();
    if (!source.isReady())
        return nullptr;
    auto item = source.itemManager()->getItem(itemUuid);
    if (!item)
        return nullptr;
    auto carried = std::make_unique<Carried>();
    carried->copy = item->cloneWithNewUuid(newUuidString());
    carried->copy->setVaultUuid("");
    AttachmentManager& attachments = *source.attachmentManager();
    for (auto& record : attachments.getAttachmentsOfItem(itemUuid)) {
        Bytes bytes = attachments.getAttachmentData(*record);
        // One unreadable attachment does not stop the reading. The count makes the copy
        // incomplete, which holds back a move but lets a plain copy go on without it.
        if (!bytes || bytes->length < 0) {
            ++carried->unreadableAttachments;
            KLOG(LogDebug, kTag) << "attachment without readable data:" << record->uuid;
            continue;
        }
        carried->attachments.emplace_back(*record, std::move(bytes));
    }
    carried->tagPaths = source.folderManager()->getFoldersOfItemWithParents(itemUuid);
    carried->formData = source.itemManager()->getItemFormData(itemUuid);
    if (item->icon.type == Icon::Custom && !item->icon.uuid.empty()) {
        carried->iconUuid = item->icon.uuid;
        carried->iconData = source.iconManager()->getIconData(item->icon.uuid);
    }
    return carried;
}

// Attachments, tags and the custom icon of one copy; false when any of them
// did not reach the target.
bool writeCompanions(Vault& target, Carried& carried, int64_t now)
{
    // Companions are tied to the copy by its new uuid alone, as its row is stored later in one
    // batch. A failure is noted and the remaining parts are still tried.
    const std::string& copyUuid = carried.copy->uuid;
    bool complete = carried.unreadableAttachments == 0;
    for (auto& entry : carried.attachments) {
        // Changed on a duplicate of the record, so the entry keeps the source uuid for the log
        // line below.
        Attachment record = entry.first;
        record.uuid = newUuidString();
        record.itemUuid = copyUuid;
        if (!target.attachmentManager()->addAttachment(record, entry.second.get())) {
            KLOG(LogDebug, kTag) << "attachment not copied:" << entry.first.uuid
                                 << target.attachmentManager()->lastError();
            complete = false;
        }
    }
    FolderManager& folders = *target.folderManager();
    for (const auto& path : carried.tagPaths) {
        const std::string tagUuid = folders.getOrCreateTagPathFromJson(path);
        // A path that yields no tag counts as a failure just like a link that was not written.
        if (tagUuid.empty() || !folders.addItemToFolder(copyUuid, tagUuid, -1))
            complete = false;
    }
    if (carried.iconData) {
        // Written under the icon's existing uuid, so several copies with the same icon update one
        // entry instead of adding one each.
        if (target.iconManager()->addOrUpdateIcon(carried.iconUuid, carried.iconData.get(), 0, now))
            target.markDirty(DirtyCustomIcons, true);
        else
            complete = false;
    }
    return complete;
}

// Takes back what was written for copies that are not kept.
void discardCopies(Vault& target, const std::vector<std::string>& copyUuids, bool purgeRows)
{
    // Removes attachments and tag links, and with purgeRows the item rows and their
    // identical-password entries too. Pass false while the rows are not stored yet. Tags and icons
    // made for the copies stay in the target.
    if (copyUuids.empty())
        return;
    target.attachmentManager()->deleteAttachmentsOfItems(copyUuids);
    for (const auto& uuid : copyUuids) {
        target.folderManager()->removeItemFromAllFolders(uuid);
        if (purgeRows)
            target.itemManager()->purgeItem(uuid);
    }
    if (purgeRows)
        SecureSettings::instance().remove_from_identical(target.getUUID(), copyUuids);
}

// The stored copy holds every field and attachment that was handed over.
bool verifyCopy(Vault& target, const Pending& pending, const std::map<std::string, int32_t>& attachmentCounts)
{
    // Reads the copy back from the target instead of relying on the store's result. If 7 fields
    // were handed over and 6 come back, the copy fails and its source item stays.
    const auto stored = target.itemManager()->getItem(pending.copyUuid);
    if (!stored || stored->fields.size() != pending.fieldCount)
        return false;
    const auto it = attachmentCounts.find(pending.copyUuid);
    // A copy without an entry in the counts has no attachments, which is right when none were
    // handed over.
    const int32_t attachments = it == attachmentCounts.end() ? 0 : it->second;
    return attachments == pending.attachmentCount;
}

// The request data with only the entries of this vault that were deleted, for
// the event of a move that left some items in their vault.
nlohmann::json withOnlyDeleted(const nlohmann::json& data, const std::string& vaultUuid,
                               const std::vector<std::string>& deleted)
{
    nlohmann::json event = data;
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& entry : data.at("item_meta_list")) {
        // value() raises an error on anything but an object, so the type is tested first. The
        // vault is compared as well, because the list can name items of other vaults.
        const bool ofThisVault = entry.is_object() && entry.value("vault_uuid", "") == vaultUuid;
        if (ofThisVault && std::find(deleted.begin(), deleted.end(), entry.value("uuid", "")) != deleted.end())
            entries.push_back(entry);
    }
    event["item_meta_list"] = std::move(entries);
    return event;
}

// Deletes moved items from one source vault and then announces it. The inner block ends the lock
// before the settings, the event and the sync are touched.
void deleteFromSource(Vault& source, const std::vector<std::string>& uuids, const nlohmann::json& data)
{
    {
        auto lock = source.lock();
        if (!source.isReady())
            return;
        // The items go first: if this fails, their attachments and tag links are still in place
        // and no event is sent.
        if (!source.itemManager()->deleteItems(uuids)) {
            KLOG(LogDebug, kTag) << "moved items not deleted from" << source.getUUID()
                                 << source.itemManager()->lastError();
            return;
        }
        source.markDirty(DirtyItemsAndFields, true);
        source.attachmentManager()->deleteAttachmentsOfItems(uuids);
        for (const auto& uuid : uuids)
            source.folderManager()->removeItemFromAllFolders(uuid);
    }
    SecureSettings::instance().remove_from_identical(source.getUUID(), uuids);
    NotificationManager::instance().notify("item_deleted", "item", compactJson(data), source.getUUID());
    scheduleSyncForVault(source.getUUID());
}

} // namespace

// Works in phases: read each item from its source and write its companions to the target, store
// all copies in one call, add form data, and for a move verify each copy before deleting its
// source. Deletion comes last, so a failure before it leaves the source items where they were.
nlohmann::json ItemProcessor::processVaultItems(const std::string& action, const nlohmann::json& data)
{
    nlohmann::json reply = {{"success", false}};
    const bool move = action == "move_items_to_vault";
    if (!move && action != "copy_items_to_vault")
        return reply;
    // A missing or mistyped member raises its JSON error here, before any vault is touched.
    const std::string targetUuid = data.at("vault_uuid").get<std::string>();
    const std::vector<SourceRef> sources = readSources(data);
    auto& manager = VaultManager::instance();
    const auto target = manager.getVault(targetUuid);
    if (!usable(target))
        return reply;

    const int64_t now = currentTimeSeconds();
    std::vector<std::unique_ptr<Item>> copies;
    // Holds one entry for each copy in copies; it outlives them, as the copies are moved into the
    // store call.
    std::vector<Pending> pending;
    std::vector<std::string> heldBack;
    for (const auto& ref : sources) {
        const auto source = manager.getVault(ref.vaultUuid);
        if (!usable(source))
            continue;
        auto carried = readFromSource(*source, ref.uuid);
        if (!carried)
            continue;
        // Taken anew for each item, after readFromSource has let go of the source's lock.
        auto lock = target->lock();
        if (!target->isReady())
            return reply;
        Pending entry;
        entry.copyUuid = carried->copy->uuid;
        entry.sourceUuid = ref.uuid;
        entry.source = source;
        entry.formData = std::move(carried->formData);
        // Must be read before the copy is moved into copies further down.
        entry.fieldCount = carried->copy->fields.size();
        entry.complete = writeCompanions(*target, *carried, now);
        entry.attachmentCount = static_cast<int32_t>(carried->attachments.size());
        if (move && !entry.complete) {
            // A move never leaves the source for a copy that lacks part of it.
            discardCopies(*target, {entry.copyUuid}, false);
            heldBack.push_back(ref.uuid);
            continue;
        }
        copies.push_back(std::move(carried->copy));
        pending.push_back(std::move(entry));
    }

    std::vector<std::string> copyUuids;
    for (const auto& entry : pending)
        copyUuids.push_back(entry.copyUuid);
    bool stored = false;
    {
        auto lock = target->lock();
        if (!target->isReady())
            return reply;
        // One call stores the whole batch, and its single result decides for all copies: on false
        // no source item is deleted.
        stored = target->addItems(std::move(copies));
        if (!stored) {
            KLOG(LogDebug, kTag) << "copies not stored in" << targetUuid << target->itemManager()->lastError();
            // The rows too: a store can fail after its commit (the index update).
            discardCopies(*target, copyUuids, true);
        }
    }

    if (stored && Config::getInstance().isMobile()) {
        auto lock = target->lock();
        for (const auto& entry : pending)
            notifyItemAdded(entry.copyUuid, *target);
    }

    // Source vault uuid to the vault and the items whose copies are proven whole.
    std::map<std::string, std::pair<std::shared_ptr<Vault>, std::vector<std::string>>> toDelete;
    // Form data is written only now, once the copies it belongs to are stored.
    if (stored) {
        auto lock = target->lock();
        std::vector<std::string> discarded;
        for (auto& entry : pending) {
            if (!entry.formData.empty() && !target->itemManager()->updateItemFormData(entry.formData, entry.copyUuid))
                entry.complete = false;
        }
        // Only a move acts on complete; a plain copy that lacks a part is kept, since its source
        // remains.
        if (move) {
            const auto counts = target->attachmentManager()->getAttachmentCountsForItems(copyUuids);
            for (const auto& entry : pending) {
                if (!entry.complete || !verifyCopy(*target, entry, counts)) {
                    discarded.push_back(entry.copyUuid);
                    heldBack.push_back(entry.sourceUuid);
                    continue;
                }
                // Groups by source vault so that each is locked and announced once. With a and b
                // from one vault and c from another, and b failing, the groups are a alone and c
                // alone.
                auto& group = toDelete[entry.source->getUUID()];
                group.first = entry.source;
                group.second.push_back(entry.sourceUuid);
            }
            // These rows are stored by now, so they are purged along with their companions.
            discardCopies(*target, discarded, true);
        }
    }

    // The vault is looked up again, and its items are deleted only if the manager still holds the
    // same object as at the read. With nothing held back the event carries the request as it came,
    // otherwise just the entries of this vault being deleted.
    for (const auto& entry : toDelete)
        if (manager.getVault(entry.first) == entry.second.first)
            deleteFromSource(*entry.second.first, entry.second.second,
                             heldBack.empty() ? data : withOnlyDeleted(data, entry.first, entry.second.second));
    scheduleSyncForVault(target->getUUID());

    if (!heldBack.empty()) {
        KLOG(LogDebug, kTag) << "items left in their vaults, their copies incomplete:"
                             << static_cast<int64_t>(heldBack.size());
    }
    // One held-back item is enough for false: of three items, two may have moved while the reply
    // still reports failure.
    reply["success"] = stored && heldBack.empty();
    return reply;
}

} // namespace Kelvra
