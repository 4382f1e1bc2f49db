#include "records/FolderManager.h"

#include "db/Statement.h"
#include "utils/Clock.h"
#include "utils/Log.h"

namespace Kelvra {

FolderManager::FolderManager(sqlite3* connection) : connection_(connection) {}

bool FolderManager::createTables()
{
    std::string error;
    bool ok = true;
    if (!db::exec(connection_,
                  "CREATE TABLE IF NOT EXISTS folder(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT UNIQUE NOT "
                  "NULL,title TEXT,icon TEXT,updated_at INTEGER,deleted INTEGER,parent_uuid TEXT,extra TEXT "
                  "DEFAULT '');",
                  &error)) {
        KLOG(LogDebug, "DATABASE") << "Error creating folder table." << error;
        lastError_ = error;
        ok = false;
    }
    if (!db::exec(connection_,
                  "CREATE TABLE IF NOT EXISTS folder_items(ID INTEGER PRIMARY KEY AUTOINCREMENT,folder_uuid "
                  "TEXT,item_uuid TEXT,updated_at INTEGER,deleted INTEGER,extra TEXT DEFAULT '',UNIQUE(folder_uuid, "
                  "item_uuid) ON CONFLICT REPLACE);",
                  &error)) {
        KLOG(LogDebug, "DATABASE") << "Error creating folder_items table." << error;
        lastError_ = error;
        ok = false;
    }
    return ok;
}

std::vector<std::string> FolderManager::getChildItemUuids(const std::string& folderUuid)
{
    std::vector<std::string> uuids;
    if (folderUuid.empty()) {
        lastError_ = "UUID can not be empty.";
        return uuids;
    }
    db::Statement s(connection_, "select uuid from item where uuid in ( select item_uuid from folder_items where "
                                 "folder_uuid=? and deleted=0 ) and trashed=0 and archived=0");
    if (!s || !s.bind(1, folderUuid)) {
        KLOG(LogDebug, "FolderManager") << "Error while preparing query of get child item uuids from database."
                                        << db::errorText(connection_);
        return uuids;
    }
    while (s.step() == db::Statement::Step::Row)
        uuids.push_back(s.text(0));
    return uuids;
}

bool FolderManager::removeInvalidFolderItems()
{
    std::string error;
    if (!db::exec(connection_,
                  "UPDATE folder_items SET deleted = 1 WHERE item_uuid IN (SELECT folder_items.item_uuid FROM "
                  "folder_items LEFT JOIN item on folder_items.item_uuid = item.uuid where item.created_at is null ) "
                  "AND deleted != 1",
                  &error)) {
        KLOG(LogDebug, "ItemManager") << "Error executing query of remove_invalid_items from folder table." << error;
        return false;
    }
    return true;
}

bool FolderManager::removeItemFromAllFolders(const std::string& itemUuid)
{
    if (itemUuid.empty()) {
        lastError_ = "ITEM UUID can not be empty.";
        return false;
    }
    db::Statement s(connection_, "update folder_items set updated_at=?,deleted=1 where item_uuid = ?");
    if (!s) {
        KLOG(LogDebug, "FolderManager") << "Error while preparing query of removing item from all folders."
                                        << db::errorText(connection_);
        return false;
    }
    if (!s.bind(1, currentTimeSeconds()) || !s.bind(2, itemUuid) || !s.run()) {
        KLOG(LogDebug, "FolderManager") << "Error executing query of removing item from all folders."
                                        << db::errorText(connection_);
        return false;
    }
    return true;
}

} // namespace Kelvra
