// Actions on many items at once, grouped by the vault each item lives in.
#include "cmd/ItemProcessor.h"

#include "audit/SecurityInspector.h"
#include "cmd/ItemTagPaths.h"
#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "favicon/FaviconController.h"
#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "records/AttachmentManager.h"
#include "records/FolderManager.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "utils/Config.h"
#include "utils/DomainOfUrl.h"
#include "utils/JsonText.h"
#include "vault/ItemManager.h"
#include "vault/LoginCacheManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <map>

namespace Kelvra {

namespace {

using UuidList = std::vector<std::string>;
const char* const kMalformed = "Unknown error or data malformed.";

// The result shared by all vault groups. The first failure clears `ok`; an empty `error` means
// that the reply carries no error text.
struct Outcome {
    bool ok = true;
    std::string error;
};

// Items of the trash among the listed ones: the purge must never reach an item the user still keeps.
UuidList trashedAmong(ItemManager& items, const UuidList& uuids)
{
    // Listed items that are not in the trash are dropped without an error, and the caller works on
    // the returned list alone.
    UuidList trashed;
    for (const auto& item : items.getItemsForUUIDs(uuids, false))
        if (item->trashed == 1)
            trashed.push_back(item->uuid);
    return trashed;
}

// A login that left the live items is never offered by the autofill again.
void dropFromLoginCache(Vault& vault, const UuidList& uuids)
{
    // A vault may have no login cache, and then there is nothing to drop.
    if (LoginCacheManager* cache = vault.loginCache())
        cache->revomeCacheItem(uuids);
}

// Brings the items' duplicate-password rows back into the identical-password index, after a
// restore or when they rejoin the audit.
bool fillIndex(Vault& vault, const UuidList& uuids)
{
    return SecureSettings::instance().identical_fill_passwords(
        vault.securityInspector()->getDuplicatePasswordFields(vault.getUUID(), uuids));
}

} // namespace

// Checks the request first and then handles one vault after another, each under its own lock. The
// run stops at the first group that fails, and the changes made to earlier groups stay.
nlohmann::json ItemProcessor::processMultipleItems(const std::string& action, const nlohmann::json& data)
{
    const auto list = data.find("item_meta_list");
    if (list == data.end() || list->is_null())
        return makeErrorResult("Item UUID list not found in data.", ErrorCode::kFailed);
    if (!list->is_array())
        return makeErrorResult(kMalformed, ErrorCode::kFailed);
    // Items a and b of one vault and c of another form two groups, so each vault is locked and
    // scheduled for sync once. An element that is not an object throws here, before anything has
    // changed.
    std::map<std::string, UuidList> groups;
    for (const auto& element : *list)
        groups[element.value("vault_uuid", std::string())].push_back(element.value("uuid", std::string()));
    // An empty list succeeds at once, even when the action's own keys are missing.
    if (groups.empty())
        return {{"success", true}};

    // Every group reads the same keys: they are checked once, before anything changes.
    int32_t value = 0;
    std::string category;
    bool withTags = false;
    std::vector<TagPath> tagPaths;
    if (action == "update_fav") {
        const auto favorite = data.find("favorite");
        if (favorite == data.end() || favorite->is_null())
            return makeErrorResult("Favorite value not found in data.", ErrorCode::kFailed);
        // Both notations are accepted: true becomes 1, and a number is taken as given. A text
        // throws the JSON reader's type error.
        value = favorite->is_boolean() ? (favorite->get<bool>() ? 1 : 0) : favorite->get<int32_t>();
    } else if (action == "update_autosubmit") {
        const auto autosubmit = data.find("autosubmit");
        if (autosubmit == data.end() || autosubmit->is_null())
            return makeErrorResult("Autosubmit value not found in data.", ErrorCode::kFailed);
        // Unlike "favorite", a boolean is refused here, with an error reply and not an exception.
        if (!autosubmit->is_number())
            return makeErrorResult(kMalformed, ErrorCode::kFailed);
        value = autosubmit->get<int32_t>();
    } else if (action == "change_item_category") {
        const auto uuid = data.find("uuid");
        if (uuid == data.end() || !uuid->is_string())
            return makeErrorResult("Category UUID not found in data.", ErrorCode::kFailed);
        category = uuid->get<std::string>();
    } else if (action == "add_tags_item_list") {
        const auto tags = data.find("tags");
        // Without a tag list the action changes no links below and still succeeds.
        withTags = tags != data.end() && tags->is_array();
        if (withTags)
            tagPaths = readTagPaths(*tags);
    }

    Outcome outcome;
    for (const auto& group : groups) {
        const std::string& groupVault = group.first;
        const UuidList& uuids = group.second;
        if (!outcome.ok)
            break;
        auto vault = VaultManager::instance().getVault(groupVault);
        // One vault that is missing, closed or not ready ends the whole run; its group is not
        // skipped.
        if (!vault || !vault->isOpen() || !vault->isReady()) {
            outcome = {false, "Vault not found for given UUID."};
            break;
        }
        auto lock = vault->lock();
        ItemManager& items = *vault->itemManager();
        bool ok = true;
        // Defaults for the common steps after the branches: `dirty` tells what to mark as changed,
        // with 0 for nothing, and an empty `event` sends no notification.
        int32_t dirty = DirtyItems;
        std::string event;
        if (action == "move_trash" || action == "move_archived") {
            const bool trash = action == "move_trash";
            ok = trash ? items.markItemsTrashed(uuids, 1) : items.markItemsArchived(uuids, 1);
            // The index and the login cache are cleaned only after the items were really marked;
            // after a failure they must still match the live items.
            if (ok) {
                SecureSettings::instance().remove_from_identical(groupVault, uuids);
                dropFromLoginCache(*vault, uuids);
            }
            event = trash ? "trashed" : "archived";
        } else if (action == "restore_from_trash" || action == "restore_from_archived") {
            const bool trash = action == "restore_from_trash";
            ok = trash ? items.markItemsTrashed(uuids, 0) : items.markItemsArchived(uuids, 0);
            if (ok) {
                // The result of the index fill does not count towards `ok` here, because the items
                // are already restored. In include_item_audit it does.
                fillIndex(*vault, uuids);
                // A restored login is offered again.
                if (Config::getInstance().isDesktopOrChromebook())
                    vault->loginCache()->addItem(uuids);
            }
            event = trash ? "restore_trash" : "restore_archived";
        } else if (action == "update_fav") {
            ok = items.markItemsFavorite(uuids, value);
            event = value != 0 ? "fav_added" : "fav_removed";
        } else if (action == "update_autosubmit") {
            // Items are marked one at a time and the first refusal ends the loop, so those before
            // it remain marked. No event is set for this action.
            for (const auto& uuid : uuids)
                if (!(ok = items.markItemAutoSubmit(uuid, value)))
                    break;
        } else if (action == "change_item_category") {
            ok = items.changeCategoryOfItems(uuids, category);
            event = "item_category_changed";
        } else if (action == "exclude_item_audit") {
            // Every field of the items is now excluded: none of their rows may stay in the index.
            ok = items.excludeItemsFromAudit(uuids, 1) &&
                 SecureSettings::instance().remove_from_identical(groupVault, uuids);
            dirty = DirtyItemsAndFields;
            event = "itemchanged";
        } else if (action == "include_item_audit") {
            // The index is filled only after the exclusion has been lifted, and a failure of
            // either step fails the group.
            ok = items.excludeItemsFromAudit(uuids, 0) && fillIndex(*vault, uuids);
            dirty = DirtyItemsAndFields;
            event = "itemchanged";
        } else if (action == "delete_from_trash") {
            const UuidList trashed = trashedAmong(items, uuids);
            // Must be read before the delete, since the addresses can no longer be looked up from
            // items that are gone.
            std::vector<std::string> domains = items.getFavIconURLsforItems(trashed);
            for (auto& domain : domains)
                domain = domainOfUrl(domain, true);
            ok = items.deleteItems(trashed);
            if (ok) {
                // Attachments and folder links are removed separately for each purged item, once
                // the delete has succeeded.
                for (const auto& uuid : trashed) {
                    vault->attachmentManager()->deleteAttachmentsOfItem(uuid);
                    vault->folderManager()->removeItemFromAllFolders(uuid);
                }
                dropFromLoginCache(*vault, trashed);
                // A purged item must not stay in the index, where it would break the cross-vault listing.
                SecureSettings::instance().remove_from_identical(groupVault, trashed);
                const bool favicons = FaviconController::instance().removeFavForUnusedDomains(domains);
                // This branch marks and notifies by itself, and the common steps below skip it:
                // the purged items can no longer be loaded as metas, so listeners get uuid pairs,
                // and only for items that were really in the trash.
                vault->markDirty(DirtyItemsAndFields, true);
                nlohmann::json deleted = nlohmann::json::array();
                for (const auto& uuid : trashed)
                    deleted.push_back({{"uuid", uuid}, {"vault_uuid", groupVault}});
                NotificationManager::instance().notify("item_deleted", "item",
                                                       compactJson({{"item_meta_list", deleted}}), groupVault);
                // Assigned last, so the deletion is marked and announced even when the icon
                // cleanup fails and turns the reply into a failure.
                ok = favicons;
            }
        } else if (action == "add_tags_item_list") {
            // Tags live in folders and folder links, which are marked below on success; 0 keeps
            // the common step from marking the items.
            dirty = 0;
            if (withTags) {
                // Success means every item of every group got every tag.
                ok = linkItemsToTagPaths(*vault->folderManager(), uuids, tagPaths, currentTimeSeconds());
                if (ok) {
                    vault->markDirty(DirtyFolders, true);
                    vault->markDirty(DirtyFolderItems, true);
                    NotificationManager::instance().notify("reload", "folder", "", vault->getUUID());
                }
            }
        }
        if (!ok) {
            outcome.ok = false;
            // Tag links are written through the folder manager, so their error text is found there
            // and not in the item manager.
            const std::string& lastError =
                action == "add_tags_item_list" ? vault->folderManager()->lastError() : items.lastError();
            // A failed category change is replied without a text, as is a failure for which the
            // manager left none.
            if (action != "change_item_category" && !lastError.empty())
                outcome.error = lastError;
            // Leaves before the common steps, so a failed group gets no dirty mark, event or sync
            // from them.
            break;
        }
        if (dirty && action != "delete_from_trash")
            vault->markDirty(dirty, true);
        if (!event.empty() && action != "delete_from_trash") {
            // The items are loaded again after the change, so listeners receive their new state.
            const nlohmann::json metas = Parser::itemMetaListToJSON(items.getItemsForUUIDs(uuids, false),
                                                                    SecureSettings::instance().favUrlIconsEnabled());
            NotificationManager::instance().notify(event, "item", compactJson({{"item_meta_list", metas}}), groupVault);
        }
        // Scheduled per group, so vaults finished before a later failure are still synced.
        scheduleSyncForVault(vault->getUUID());
    }
    nlohmann::json reply = {{"success", outcome.ok}};
    if (!outcome.ok && !outcome.error.empty())
        reply["error"] = outcome.error;
    return reply;
}

} // namespace Kelvra
