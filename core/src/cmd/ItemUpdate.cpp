// Saving an item from the editor: the record, its web form and its tags.
#include "cmd/ItemProcessor.h"

#include "cmd/ItemSaveSteps.h"
#include "cmd/ItemTagPaths.h"
#include "codec/Parser.h"
#include "favicon/FaviconController.h"
#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "records/FolderManager.h"
#include "records/Item.h"
#include "utils/Clock.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"

#include <algorithm>

namespace Kelvra {

namespace {

std::vector<std::string> sortedTagsOf(FolderManager& folders, const std::string& itemUuid)
{
    auto uuids = folders.getFolderUuidsOfItem(itemUuid);
    std::sort(uuids.begin(), uuids.end());
    return uuids;
}

const nlohmann::json& memberOr(const nlohmann::json& data, const char* key, const nlohmann::json& fallback)
{
    const auto it = data.find(key);
    return it == data.end() ? fallback : *it;
}

} // namespace

nlohmann::json ItemProcessor::processUpdateItem(const nlohmann::json& data, Vault& vault)
{
    static const nlohmann::json kNull;
    const nlohmann::json& record = memberOr(data, "item", kNull);
    const nlohmann::json& formData = memberOr(data, "form_data", kNull);
    const nlohmann::json* uuidValue = ItemSaveSteps::recordUuid(record);
    if (!uuidValue)
        return ItemSaveSteps::missingUuidReply();
    const std::string uuid = uuidValue->get<std::string>();
    // "tags" is the item's complete tag list: every path is read before anything
    // is written, so a malformed one cannot leave the item saved without its tags.
    const std::vector<TagPath> paths = readTagPaths(memberOr(data, "tags", kNull));

    ItemManager& items = *vault.itemManager();
    auto item = items.getItem(uuid);
    if (!item)
        return ItemSaveSteps::unreadableItemReply();
    std::string error;
    bool changed = false;
    item = Parser::parseItemJSONForUpdate(std::move(item), record, error, changed, false);
    // A record the parser refused is refused whether or not it changed something first.
    if (!item)
        return ItemSaveSteps::refusedUpdateReply(error);

    bool written = true;
    if (changed) {
        if (FaviconController::instance().fetchFavUrlForItem(*item, false))
            item->metaUpdatedAt = currentTimeSeconds();
        // A record without fields leaves the subtitle to us: a new note or category alone changes it.
        item->makeSubtitle();
        written = vault.updateItem(std::move(item));
    }
    nlohmann::json reply = ItemSaveSteps::storeReply(written, items, formData, uuid);
    if (!reply["success"].get<bool>())
        return reply;

    FolderManager& folders = *vault.folderManager();
    const auto before = sortedTagsOf(folders, uuid);
    if (!replaceItemTags(vault, uuid, paths)) {
        reply["success"] = false;
        if (!folders.lastError().empty())
            reply["error"] = folders.lastError();
    } else if (before != sortedTagsOf(folders, uuid)) {
        NotificationManager::instance().notify("reload", "folder", "", vault.getUUID());
        notifyItemFolderChanged(uuid, vault);
        if (!changed)
            scheduleSyncForVault(vault.getUUID());
        vault.markDirty(DirtyFolders | DirtyFolderItems, true);
    }
    // The item itself was written (and marked dirty by the write): its event goes
    // out even when its tags could not be.
    if (changed)
        notifyItemChanged(uuid, vault);
    return reply;
}

} // namespace Kelvra
