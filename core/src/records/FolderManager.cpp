/*
 * Keeps a tree of folders, also used as tags, and their item links in the SQLite tables folder and
 * folder_items. Removal marks rows deleted=1 instead of erasing them, and adding a link again
 * clears the mark. The tree exists only as parent_uuid values, which chainOf follows upwards and
 * deleteFoldersOnce downwards, both with a set of seen uuids against loops. Failure shows as
 * false, null, -1 or an empty result; lastError_ gets a text for some failures, while SQL errors
 * go mainly to the log. createTables has to run before the other methods.
 */
#include "records/FolderManager.h"

#include "db/LikePattern.h"
#include "db/ParamList.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "utils/Clock.h"
#include "utils/FormatString.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "utils/Uuid.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Kelvra {

namespace {

constexpr const char* kTag = "FolderManager";
constexpr const char* kTagIcon = "1008";
constexpr const char* kEmptyFolderUuid = "Error: UUID of folder can not be empty.";
constexpr const char* kEmptyUuid = "UUID can not be empty.";
constexpr const char* kEmptyList = "Error: UUID list can not be empty.";
constexpr const char* kEmptyItemUuid = "ITEM UUID can not be empty.";
constexpr const char* kEmptyLinkFolder = "Folder UUID can not be empty.";

// -1 stands for "no time given"; other values, 0 included, are stored as they are.
int64_t timeOrNow(int64_t time) { return time == -1 ? currentTimeSeconds() : time; }

} // namespace

FolderManager::FolderManager(sqlite3* connection) : connection_(connection) {}

// Can run on an existing database, since present tables are left alone. The second table is tried
// even when the first fails, and lastError_ then holds the text of the last failure.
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
    // ON CONFLICT REPLACE lets an insert of an existing folder and item pair take the old row's
    // place instead of failing. The adding methods still look for the pair first, because a
    // replaced row gets a new ID and loses its extra text.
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

// The uuid is unique and deleted folders keep their row, so adding the uuid of a deleted folder
// fails too; updateFolder with deleted false brings it back. An SQL failure leaves lastError_ as
// it was.
bool FolderManager::addFolder(const Folder& folder)
{
    if (folder.uuid.empty()) {
        lastError_ = kEmptyFolderUuid;
        return false;
    }
    db::Statement s(connection_,
                    "INSERT INTO folder(uuid,title,icon,updated_at,deleted,parent_uuid) VALUES(?,?,?,?,?,?)");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of adding folder." << db::errorText(connection_);
        return false;
    }
    if (!s.bind(1, folder.uuid) || !s.bind(2, folder.title) || !s.bind(3, folder.icon) ||
        !s.bind(4, folder.updatedAt) || !s.bind(5, folder.deleted ? 1 : 0) || !s.bind(6, folder.parentUuid) ||
        !s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of adding folder." << db::errorText(connection_);
        return false;
    }
    return true;
}

// Overwrites deleted and updatedAt along with the texts, so pass a complete Folder: a default
// updatedAt of 0 would replace the stored time.
bool FolderManager::updateFolder(const Folder& folder)
{
    if (folder.uuid.empty()) {
        lastError_ = kEmptyFolderUuid;
        return false;
    }
    db::Statement s(connection_, "update folder set title=?,icon=?,updated_at=?,deleted=?,parent_uuid=? where uuid=?");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of updating folder." << db::errorText(connection_);
        return false;
    }
    if (!s.bind(1, folder.title) || !s.bind(2, folder.icon) || !s.bind(3, folder.updatedAt) ||
        !s.bind(4, folder.deleted ? 1 : 0) || !s.bind(5, folder.parentUuid) || !s.bind(6, folder.uuid) || !s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of updating folder." << db::errorText(connection_);
        return false;
    }
    return true;
}

// Answers the new uuid, or an empty string when the insert fails. It does not look for an equal
// title under the same parent; getOrCreateTagPath does that before calling.
std::string FolderManager::createTag(const std::string& title, const std::string& parentUuid)
{
    const Folder folder(newUuidString(), title, parentUuid, kTagIcon, currentTimeSeconds(), false);
    return addFolder(folder) ? folder.uuid : std::string();
}

// Reuses a link row that exists, marked deleted or not, and so keeps its ID and extra. On failure
// lastError_ is emptied, so the text of an earlier call does not pass for this one's.
bool FolderManager::reviveLink(const std::string& itemUuid, const std::string& folderUuid, int64_t time)
{
    db::Statement s(connection_,
                    "update folder_items set updated_at=?,deleted=0 where item_uuid = ? and folder_uuid = ?");
    if (s && s.bind(1, time) && s.bind(2, itemUuid) && s.bind(3, folderUuid) && s.run())
        return true;
    KLOG(LogDebug, kTag) << "Error executing query of adding item to folder." << db::errorText(connection_);
    lastError_.clear();
    return false;
}

bool FolderManager::insertLink(const std::string& itemUuid, const std::string& folderUuid, int64_t time)
{
    db::Statement s(connection_,
                    "INSERT INTO folder_items(folder_uuid,item_uuid,updated_at,deleted,extra) VALUES(?,?,?,?,?)");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of adding item to folder." << db::errorText(connection_);
        return false;
    }
    if (!s.bind(1, folderUuid) || !s.bind(2, itemUuid) || !s.bind(3, time) || !s.bind(4, 0) ||
        !s.bind(5, std::string()) || !s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of adding item to folder." << db::errorText(connection_);
        return false;
    }
    return true;
}

bool FolderManager::addItemToFolder(const std::string& itemUuid, const std::string& folderUuid, int64_t updatedAt)
{
    if (itemUuid.empty()) {
        lastError_ = kEmptyItemUuid;
        return false;
    }
    if (folderUuid.empty()) {
        lastError_ = kEmptyLinkFolder;
        return false;
    }
    const int64_t time = timeOrNow(updatedAt);
    bool exists = false;
    {
        // Deleted links count as existing, hence no test of deleted here. If the lookup itself
        // fails, exists stays false and the insert is tried, which the table's REPLACE rule allows
        // even when the pair has a row.
        db::Statement s(connection_,
                        "select folder_uuid,item_uuid from folder_items where folder_uuid=? and item_uuid = ?");
        if (s && s.bind(1, folderUuid) && s.bind(2, itemUuid))
            exists = s.step() == db::Statement::Step::Row;
    }
    return exists ? reviveLink(itemUuid, folderUuid, time) : insertLink(itemUuid, folderUuid, time);
}

bool FolderManager::addItemsToFolder(const std::vector<std::string>& itemUuids, const std::string& folderUuid,
                                     int64_t updatedAt)
{
    if (itemUuids.empty()) {
        lastError_ = kEmptyList;
        return false;
    }
    if (folderUuid.empty()) {
        lastError_ = kEmptyLinkFolder;
        return false;
    }
    const int64_t time = timeOrNow(updatedAt);
    db::Transaction tx(connection_);
    if (!tx.active())
        return false;
    std::set<std::string> existing;
    // Collects the items that already have a link row, deleted or not. One parameter per query is
    // kept for folderUuid: with a limit of 10, a chunk would hold at most 9 items.
    const bool read = db::forEachChunk(itemUuids, db::kMaxBoundParameters - 1, [&](auto first, auto last) {
        db::Statement s(connection_, "select item_uuid from folder_items where folder_uuid=? and item_uuid in (" +
                                         db::placeholders(static_cast<size_t>(last - first)) + ")");
        if (!s.bind(1, folderUuid) || !db::bindTexts(s, 2, first, last))
            return false;
        // Step::Done tells a finished read from one stopped by an error; taking the error as the
        // end would send items with a link row to insertLink.
        db::Statement::Step step;
        while ((step = s.step()) == db::Statement::Step::Row)
            existing.insert(s.text(0));
        return step == db::Statement::Step::Done;
    });
    if (!read)
        return false;
    // One failed link fails the whole list: a partly tagged selection would be reported as tagged.
    for (const auto& item : itemUuids) {
        // The set is not extended in this loop, so a new item listed twice is inserted twice; the
        // second insert replaces the first row and one link remains.
        const bool ok = existing.count(item) ? reviveLink(item, folderUuid, time) : insertLink(item, folderUuid, time);
        if (!ok)
            return false;
    }
    if (!tx.commit()) {
        KLOG(LogDebug, "ItemManager") << "Error while commiting transaction of adding items to folder." << tx.error();
        return false;
    }
    return true;
}

// Marks the item's links in every folder. The number of matched rows is not looked at, unlike in
// removeItemsFromFolder, which reports when nothing matched.
bool FolderManager::removeItemFromAllFolders(const std::string& itemUuid)
{
    if (itemUuid.empty()) {
        lastError_ = kEmptyItemUuid;
        return false;
    }
    db::Statement s(connection_, "update folder_items set updated_at=?,deleted=1 where item_uuid = ?");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of removing item from all folders."
                             << db::errorText(connection_);
        return false;
    }
    if (!s.bind(1, currentTimeSeconds()) || !s.bind(2, itemUuid) || !s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of removing item from all folders."
                             << db::errorText(connection_);
        return false;
    }
    return true;
}

bool FolderManager::removeItemsFromFolder(const std::vector<std::string>& itemUuids, const std::string& folderUuid)
{
    if (folderUuid.empty()) {
        lastError_ = kEmptyLinkFolder;
        return false;
    }
    if (itemUuids.empty()) {
        lastError_ = kEmptyList;
        return false;
    }
    const int64_t now = currentTimeSeconds();
    // Rows matched in all chunks together, links already marked deleted included. If 1 of 3 items
    // has a link row, changed is 1 and the call succeeds; only 0 is reported as unknown uuids.
    int changed = 0;
    db::Transaction tx(connection_);
    const bool ok =
        tx.active() && db::forEachChunk(itemUuids, db::kMaxBoundParameters - 2, [&](auto first, auto last) {
            db::Statement s(connection_,
                            "update folder_items set updated_at=?,deleted=1 where folder_uuid=? and item_uuid in (" +
                                db::placeholders(static_cast<size_t>(last - first)) + ")");
            if (!s) {
                KLOG(LogDebug, kTag) << "Error while preparing query of removing items from folder."
                                     << db::errorText(connection_);
                return false;
            }
            if (!s.bind(1, now) || !s.bind(2, folderUuid) || !db::bindTexts(s, 3, first, last) || !s.run()) {
                KLOG(LogDebug, kTag) << "Error executing query of removing items from folder."
                                     << db::errorText(connection_);
                return false;
            }
            changed += db::changes(connection_);
            return true;
        });
    if (!ok || !tx.commit()) {
        // An SQL failure leaves no text, which tells it apart from the missing uuids reported
        // below.
        lastError_.clear();
        return false;
    }
    if (changed == 0) {
        lastError_ = "folder or item uuid does not exist in database.";
        return false;
    }
    return true;
}

// Marks the rows of table whose column holds one of the uuids. SQL names cannot be bound as
// parameters, so both go into the statement as they are: pass fixed names, as deleteFoldersOnce
// does. It opens no transaction itself; deleteFolders holds one around the calls.
bool FolderManager::markRowsDeleted(const std::string& table, const std::string& column,
                                    const std::vector<std::string>& uuids, bool& changedAny)
{
    const int64_t now = currentTimeSeconds();
    changedAny = false;
    return db::forEachChunk(uuids, db::kMaxBoundParameters - 1, [&](auto first, auto last) {
        db::Statement s(connection_, "update " + table + " set updated_at=?,deleted=1 where " + column + " in (" +
                                         db::placeholders(static_cast<size_t>(last - first)) + ")");
        if (!s) {
            KLOG(LogDebug, kTag) << "Error while preparing query of deleting folders." << db::errorText(connection_);
            return false;
        }
        if (!s.bind(1, now) || !db::bindTexts(s, 2, first, last) || !s.run()) {
            KLOG(LogDebug, kTag) << (table == "folder" ? "Error executing query of deleting folders from folder."
                                                       : "Error executing query of deleting folders from folderitem.")
                                 << db::errorText(connection_);
            return false;
        }
        // Rows already marked deleted match as well, so a false changedAny after success means
        // that no chunk found a row at all.
        changedAny = changedAny || db::changes(connection_) > 0;
        return true;
    });
}

// Deletes the folders and the tree below them, with one visited set for the whole recursion. The
// items stay; only their links are marked.
bool FolderManager::deleteFolders(const std::vector<std::string>& folderUuids)
{
    std::set<std::string> visited;
    db::Transaction tx(connection_);
    if (!tx.active())
        return false;
    const bool result = deleteFoldersOnce(folderUuids, visited);
    // What was marked before a failed statement stays marked: the links stay when the folder update fails.
    if (!tx.commit())
        return false;
    return result;
}

// Handles one level, then calls itself with the children of each folder. For A with child B and
// grandchild C, the calls get {A}, {B}, {C} and finally an empty list, which ends the descent.
bool FolderManager::deleteFoldersOnce(const std::vector<std::string>& folderUuids, std::set<std::string>& visited)
{
    if (folderUuids.empty()) {
        lastError_ = kEmptyList;
        return false;
    }
    // Entered before children are read, so folders that are each other's parent cannot recurse
    // forever: with A under B and B under A, deleting A goes on to B and skips A there.
    visited.insert(folderUuids.begin(), folderUuids.end());
    bool changedAny = false;
    // Folders without links are ordinary, so the outcome here does not stop the work; the update
    // of the folder table below decides the result.
    bool result = markRowsDeleted("folder_items", "folder_uuid", folderUuids, changedAny);
    if (!result)
        lastError_.clear();
    else if (!changedAny)
        lastError_ = "Folder uuid does not exist in database.";
    result = markRowsDeleted("folder", "uuid", folderUuids, changedAny);
    if (!result) {
        lastError_.clear();
        return false;
    }
    if (!changedAny) {
        lastError_ = "Folder uuid does not exist in database.";
        return false;
    }
    // Children are still found after their parent is marked, because getChildFolders tests deleted
    // on the child only.
    for (const auto& uuid : folderUuids) {
        std::vector<std::string> children;
        for (const auto& child : getChildFolders(uuid, std::string()))
            if (!visited.count(child->uuid))
                children.push_back(child->uuid);
        // The result is not used: a folder without children passes an empty list, for which the
        // call returns false.
        deleteFoldersOnce(children, visited);
    }
    return true;
}

// The LEFT JOIN gives null columns for a link whose item has no row, so the test of created_at
// picks those links, and also items stored without a creation time. An item row that is only
// marked deleted keeps its links. updated_at is not changed.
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

// Null means an empty uuid, an SQL error or no undeleted row; only the empty uuid sets lastError_.
std::unique_ptr<Folder> FolderManager::getFolder(const std::string& uuid)
{
    if (uuid.empty()) {
        lastError_ = kEmptyUuid;
        return nullptr;
    }
    db::Statement s(connection_, "select title,icon,updated_at,parent_uuid from folder where uuid=? and deleted=0");
    if (!s || !s.bind(1, uuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get folder from database."
                             << db::errorText(connection_);
        return nullptr;
    }
    if (s.step() != db::Statement::Step::Row)
        return nullptr;
    // Title, parent and icon are all strings, so the compiler cannot notice swapped columns: the
    // select gives the icon before the parent, while the constructor takes the parent first.
    return std::make_unique<Folder>(uuid, s.text(0), s.text(3), s.text(1), s.integer64(2), false);
}

std::unique_ptr<Folder> FolderManager::getFolderByTitle(const std::string& title)
{
    if (title.empty()) {
        lastError_ = "folder name can not be empty.";
        return nullptr;
    }
    db::Statement s(connection_, "select uuid,icon,updated_at,parent_uuid from folder where title=? and deleted=0");
    if (!s || !s.bind(1, title)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get folder from database."
                             << db::errorText(connection_);
        return nullptr;
    }
    // Several folders may share a title. The loop keeps the last row read, and without ORDER BY
    // the query does not fix which one that is; getTagWithName narrows the search to one parent.
    std::unique_ptr<Folder> folder;
    while (s.step() == db::Statement::Step::Row)
        folder = std::make_unique<Folder>(s.text(0), title, s.text(3), s.text(1), s.integer64(2), false);
    return folder;
}

std::unique_ptr<Folder> FolderManager::getParentFolder(const std::string& uuid)
{
    if (uuid.empty()) {
        lastError_ = kEmptyUuid;
        return nullptr;
    }
    // Only the parent must be undeleted; the folder itself is not tested. A top-level folder has
    // an empty parent_uuid, which matches no row because addFolder refuses an empty uuid, so the
    // answer is null.
    db::Statement s(connection_,
                    "select uuid,title,icon,updated_at,parent_uuid from folder where deleted=0 and uuid in "
                    "(select parent_uuid from folder where uuid=?)");
    if (!s || !s.bind(1, uuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get parent folder from database."
                             << db::errorText(connection_);
        return nullptr;
    }
    if (s.step() != db::Statement::Step::Row)
        return nullptr;
    return std::make_unique<Folder>(s.text(0), s.text(1), s.text(4), s.text(2), s.integer64(3), false);
}

// An empty parentUuid searches the top level. An empty answer means no such tag or a failed query,
// and getOrCreateTagPath tries to create the tag in both cases.
std::string FolderManager::getTagWithName(const std::string& title, const std::string& parentUuid)
{
    db::Statement s(connection_, "select uuid from folder where title=? and parent_uuid=? and deleted=0");
    if (!s || !s.bind(1, title) || !s.bind(2, parentUuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getTagWithName from database."
                             << db::errorText(connection_);
        return std::string();
    }
    return s.step() == db::Statement::Step::Row ? s.text(0) : std::string();
}

// Uses the same condition as getTagWithName. A failed query also gives false, so false alone does
// not prove that the title is free.
bool FolderManager::checkIfFolderNameAlreadyExistsInParent(const std::string& title, const std::string& parentUuid)
{
    db::Statement s(connection_, "select uuid from folder where title=? and deleted=0 and parent_uuid=?");
    if (!s || !s.bind(1, title) || !s.bind(2, parentUuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of checkIfFolderNameAlreadyExistsInParent from database."
                             << db::errorText(connection_);
        return false;
    }
    return s.step() == db::Statement::Step::Row;
}

// Returns folders of all levels as a flat list, with the tree in parentUuid; fullPath stays empty.
std::vector<std::unique_ptr<Folder>> FolderManager::getAllFolders()
{
    std::vector<std::unique_ptr<Folder>> folders;
    db::Statement s(connection_, "select uuid,parent_uuid,title,icon,updated_at from folder where deleted=0");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get all folders from database."
                             << db::errorText(connection_);
        return folders;
    }
    while (s.step() == db::Statement::Step::Row)
        folders.push_back(std::make_unique<Folder>(s.text(0), s.text(2), s.text(1), s.text(3), s.integer64(4), false));
    return folders;
}

// Lists one level only. To go deeper, pass a child's uuid and fullPath: parentPath "/Work" and
// title "Mail" give "/Work/Mail", and an empty parentPath gives "/Work" at the top level. Only the
// path uses the trimmed title.
std::vector<std::unique_ptr<Folder>> FolderManager::getChildFolders(const std::string& parentUuid,
                                                                    const std::string& parentPath)
{
    std::vector<std::unique_ptr<Folder>> folders;
    db::Statement s(connection_, "select uuid,title,icon,updated_at from folder where deleted=0 and parent_uuid = ?");
    if (!s || !s.bind(1, parentUuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get child folders from database."
                             << db::errorText(connection_);
        return folders;
    }
    while (s.step() == db::Statement::Step::Row) {
        auto folder = std::make_unique<Folder>(s.text(0), s.text(1), parentUuid, s.text(2), s.integer64(3), false);
        folder->fullPath = formatString("%s/%s", parentPath.c_str(), Utility::trim(folder->title).c_str());
        folders.push_back(std::move(folder));
    }
    return folders;
}

// Tests the deleted mark of the link, not of the folder, so the uuid of a deleted folder can be
// among the results.
std::vector<std::string> FolderManager::getFolderUuidsOfItem(const std::string& itemUuid)
{
    std::vector<std::string> uuids;
    if (itemUuid.empty()) {
        lastError_ = kEmptyUuid;
        return uuids;
    }
    db::Statement s(connection_, "select folder_uuid from folder_items where item_uuid=? and deleted=0");
    if (!s || !s.bind(1, itemUuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get folder uuids of item from database."
                             << db::errorText(connection_);
        return uuids;
    }
    while (s.step() == db::Statement::Step::Row)
        uuids.push_back(s.text(0));
    return uuids;
}

// Deleted items count as members of nothing, also while a stale link still names them.
std::vector<std::string> FolderManager::getChildItemUuids(const std::string& folderUuid)
{
    std::vector<std::string> uuids;
    if (folderUuid.empty()) {
        lastError_ = kEmptyUuid;
        return uuids;
    }
    // Selecting from item instead of from the links also drops links whose item has no row.
    db::Statement s(connection_, "select uuid from item where uuid in ( select item_uuid from folder_items where "
                                 "folder_uuid=? and deleted=0 ) and trashed=0 and archived=0 and deleted=0");
    if (!s || !s.bind(1, folderUuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get child item uuids from database."
                             << db::errorText(connection_);
        return uuids;
    }
    while (s.step() == db::Statement::Step::Row)
        uuids.push_back(s.text(0));
    return uuids;
}

// -1 means an empty uuid or a failed query, 0 a folder with nothing to count. Archived items are
// counted here but left out by getChildItemUuids, so the two can differ.
int FolderManager::getChildItemCount(const std::string& folderUuid)
{
    if (folderUuid.empty()) {
        lastError_ = kEmptyUuid;
        return -1;
    }
    db::Statement s(connection_,
                    "select COUNT(uuid) from item where uuid in ( select item_uuid from folder_items where "
                    "folder_uuid=? and deleted=0 ) and trashed=0 and deleted=0");
    if (!s || !s.bind(1, folderUuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get child  item count from database."
                             << db::errorText(connection_);
        return -1;
    }
    return s.step() == db::Statement::Step::Row ? s.integer(0) : -1;
}

// The prefix matches literally: "%" and "_" typed by the user are not wildcards.
std::vector<std::string> FolderManager::getMatchingTags(const std::string& prefix)
{
    std::vector<std::string> uuids;
    // Tags of all levels are searched, and SQLite's LIKE by default ignores the case of ASCII
    // letters, so "wo" finds "Work".
    db::Statement s(connection_,
                    std::string("select uuid from folder where deleted=0 and title like ?") + db::kLikeEscape);
    if (!s || !s.bind(1, db::prefixPattern(prefix))) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get matching tags from database."
                             << db::errorText(connection_);
        return uuids;
    }
    while (s.step() == db::Statement::Step::Row)
        uuids.push_back(s.text(0));
    return uuids;
}

// Lists the folder and then its parents, nearest first, so callers read it backwards for a path
// from the root. A deleted parent ends the chain. A deleted folder is itself left out, while its
// undeleted parents still follow.
std::vector<std::unique_ptr<Folder>> FolderManager::chainOf(const std::string& folderUuid)
{
    std::vector<std::unique_ptr<Folder>> chain;
    // Holds the folder itself from the start, so a loop back to it is caught: with A under B and B
    // under A, the chain is A, B and the second A ends it.
    std::set<std::string> seen{folderUuid};
    if (auto self = getFolder(folderUuid))
        chain.push_back(std::move(self));
    std::string current = folderUuid;
    while (auto parent = getParentFolder(current)) {
        if (!seen.insert(parent->uuid).second) {
            KLOG(LogDebug, kTag) << "Loop in the parent chain of folder" << folderUuid;
            break;
        }
        // The uuid has to be read before the move, which leaves parent null.
        current = parent->uuid;
        chain.push_back(std::move(parent));
    }
    return chain;
}

std::string FolderManager::getFullNameForTag(const std::string& folderUuid)
{
    const auto chain = chainOf(folderUuid);
    std::string name;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // The second test adds the colon after an empty root title too: "" and "Mail" give
        // ":Mail", as "Work" and "Mail" give "Work:Mail".
        if (!name.empty() || it != chain.rbegin())
            name += ":";
        name += (*it)->title;
    }
    return name;
}

// Gives one inner array per link, from the root down to the linked folder. vault_uuid is empty in
// the entries, since getFolder and getParentFolder do not fill it. A link whose chain is empty
// still adds an empty inner array.
nlohmann::json FolderManager::getFoldersOfItemWithParents(const std::string& itemUuid)
{
    nlohmann::json result = nlohmann::json::array();
    for (const auto& folderUuid : getFolderUuidsOfItem(itemUuid)) {
        nlohmann::json path = nlohmann::json::array();
        const auto chain = chainOf(folderUuid);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            path.push_back((*it)->toJSON());
        result.push_back(std::move(path));
    }
    return result;
}

// Takes or creates each tag under the one before: for "Work", "Mail" it looks for Work at the top
// level and for Mail under Work's uuid, then answers Mail's uuid. An empty list gives an empty
// string. It opens no transaction, so it does not take back tags made before a failed step.
std::string FolderManager::getOrCreateTagPath(const std::vector<std::string>& titles)
{
    std::string parent;
    std::string result;
    for (const auto& title : titles) {
        std::string uuid = getTagWithName(title, parent);
        if (uuid.empty())
            uuid = createTag(title, parent);
        // Going on would make the rest of the path at the top level and answer that misplaced tag.
        if (uuid.empty())
            return std::string();
        parent = uuid;
        result = uuid;
    }
    return result;
}

// Reads only the titles, so an inner array of getFoldersOfItemWithParents fits and its uuids are
// ignored. A value that is not an array gives no titles and so an empty answer.
std::string FolderManager::getOrCreateTagPathFromJson(const nlohmann::json& path)
{
    std::vector<std::string> titles;
    if (path.is_array()) {
        for (const auto& element : path) {
            std::string title;
            if (element.is_object()) {
                const auto it = element.find("title");
                if (it != element.end() && it->is_string())
                    title = it->get<std::string>();
            }
            // An element without a text title still adds an empty one, so later levels keep their
            // depth: [{"title":"Work"}, 5, {"title":"Mail"}] becomes "Work", "", "Mail".
            titles.push_back(title);
        }
    }
    return getOrCreateTagPath(titles);
}

} // namespace Kelvra
