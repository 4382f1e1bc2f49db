#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

// The vault's folders (tags) and their links to items, tables folder and
// folder_items on the vault's borrowed connection. Deleting marks rows so
// that sync carries the deletion to other copies.
class FolderManager {
public:
    explicit FolderManager(sqlite3* connection);

    bool createTables();
    // Items linked to the folder that are neither trashed nor archived.
    std::vector<std::string> getChildItemUuids(const std::string& folderUuid);
    // Marks deleted every live link whose item has no row (once per vault).
    bool removeInvalidFolderItems();
    bool removeItemFromAllFolders(const std::string& itemUuid);

    const std::string& lastError() const { return lastError_; }

private:
    sqlite3* connection_;
    std::string lastError_;
};

} // namespace Kelvra
