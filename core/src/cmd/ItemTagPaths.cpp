/*
 * Reads tag paths from JSON and links items to the tags they lead to. A caller first turns the
 * "tags" value into paths, then either adds links with linkItemsToTagPaths or swaps an item's
 * whole set with replaceItemTags, which runs the same linking inside a transaction.
 */
#include "cmd/ItemTagPaths.h"

#include "db/Transaction.h"
#include "records/FolderManager.h"
#include "utils/Log.h"
#include "vault/Vault.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {
constexpr const char* kTag = "ItemProcessor";
}

std::vector<TagPath> readTagPaths(const nlohmann::json& tags)
{
    std::vector<TagPath> paths;
    if (!tags.is_array())
        return paths;
    for (const auto& path : tags)
        paths.push_back(path.get<TagPath>());
    return paths;
}

bool linkItemsToTagPaths(FolderManager& folders, const std::vector<std::string>& itemUuids,
                         const std::vector<TagPath>& paths, int64_t updatedAt)
{
    // Stops at the first failure with earlier links already written; undoing them is left to the
    // caller's transaction, as in replaceItemTags.
    for (const auto& path : paths) {
        const std::string tag = folders.getOrCreateTagPath(path);
        if (tag.empty()) {
            // An empty path names no tag; anything else that yields none failed.
            if (path.empty())
                continue;
            return false;
        }
        const bool linked = itemUuids.size() == 1 ? folders.addItemToFolder(itemUuids.front(), tag, updatedAt)
                                                  : folders.addItemsToFolder(itemUuids, tag, updatedAt);
        if (!linked)
            return false;
    }
    return true;
}

bool replaceItemTags(Vault& vault, const std::string& itemUuid, const std::vector<TagPath>& paths)
{
    FolderManager& folders = *vault.folderManager();
    db::Transaction tx(vault.connection());
    if (!tx.active()) {
        KLOG(LogDebug, kTag) << "tags of the item not replaced:" << tx.error();
        return false;
    }
    // The old links go first, so that those left at the end are just the given paths. Returning
    // before commit is what keeps the former links; an empty path list commits an item without
    // tags.
    if (!folders.removeItemFromAllFolders(itemUuid) || !linkItemsToTagPaths(folders, {itemUuid}, paths, -1)) {
        KLOG(LogDebug, kTag) << "tags of the item not replaced, its former links stay:" << folders.lastError();
        return false;
    }
    return tx.commit();
}

} // namespace Kelvra
