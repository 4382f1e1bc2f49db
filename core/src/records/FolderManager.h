#pragma once

#include "records/Folder.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

// The vault's folders (tags) and their links to items, tables folder and
// folder_items on the vault's borrowed connection. A tag's full name is its
// path of titles from the top joined with ":". Deleting marks rows so that
// sync carries the deletion to other copies. Parent walks stop at the first
// folder seen twice, so a loop in the parent chain (a merge can make one)
// ends them.
class FolderManager {
public:
    explicit FolderManager(sqlite3* connection);

    bool createTables();

    bool addFolder(const Folder& folder);
    bool updateFolder(const Folder& folder);
    // A live tag under the parent (icon "1008"); its uuid, or "" on failure.
    std::string createTag(const std::string& title, const std::string& parentUuid);
    // An update time of -1 means now. A deleted link is revived in place.
    bool addItemToFolder(const std::string& itemUuid, const std::string& folderUuid, int64_t updatedAt);
    // All or nothing: one failed link rolls the others back.
    bool addItemsToFolder(const std::vector<std::string>& itemUuids, const std::string& folderUuid, int64_t updatedAt);
    bool removeItemFromAllFolders(const std::string& itemUuid);
    bool removeItemsFromFolder(const std::vector<std::string>& itemUuids, const std::string& folderUuid);
    // Marks the folders, their links and all their descendants deleted.
    bool deleteFolders(const std::vector<std::string>& folderUuids);
    // Marks deleted every live link whose item has no row (once per vault).
    bool removeInvalidFolderItems();

    std::unique_ptr<Folder> getFolder(const std::string& uuid);
    std::unique_ptr<Folder> getFolderByTitle(const std::string& title);
    std::unique_ptr<Folder> getParentFolder(const std::string& uuid);
    std::string getTagWithName(const std::string& title, const std::string& parentUuid);
    bool checkIfFolderNameAlreadyExistsInParent(const std::string& title, const std::string& parentUuid);
    std::vector<std::unique_ptr<Folder>> getAllFolders();
    // Direct live children, each with the path parentPath + "/" + its trimmed title.
    std::vector<std::unique_ptr<Folder>> getChildFolders(const std::string& parentUuid, const std::string& parentPath);
    std::vector<std::string> getFolderUuidsOfItem(const std::string& itemUuid);
    // Linked items that are neither trashed, archived nor deleted.
    std::vector<std::string> getChildItemUuids(const std::string& folderUuid);
    // Linked items that are neither trashed nor deleted (archived ones count); -1 on failure.
    int getChildItemCount(const std::string& folderUuid);
    // Live tags whose title begins with the prefix (ASCII case ignored).
    std::vector<std::string> getMatchingTags(const std::string& prefix);
    std::string getFullNameForTag(const std::string& folderUuid);
    // Per live link of the item, the array of its folder's JSON and its ancestors', top first.
    nlohmann::json getFoldersOfItemWithParents(const std::string& itemUuid);
    // The uuid of the last tag of the path of titles, creating missing tags.
    std::string getOrCreateTagPath(const std::vector<std::string>& titles);
    std::string getOrCreateTagPathFromJson(const nlohmann::json& path);

    // Empty when no operation has failed yet; a later success does not clear it.
    const std::string& lastError() const { return lastError_; }

private:
    bool deleteFoldersOnce(const std::vector<std::string>& folderUuids, std::set<std::string>& visited);
    bool markRowsDeleted(const std::string& table, const std::string& column, const std::vector<std::string>& uuids,
                         bool& changedAny);
    bool reviveLink(const std::string& itemUuid, const std::string& folderUuid, int64_t time);
    bool insertLink(const std::string& itemUuid, const std::string& folderUuid, int64_t time);
    // The folder and its live ancestors, the folder first; stops at a repeat.
    std::vector<std::unique_ptr<Folder>> chainOf(const std::string& folderUuid);

    sqlite3* connection_;
    std::string lastError_;
};

} // namespace Kelvra
