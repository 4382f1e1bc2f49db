/*
 * Keeps custom icon images in the table custom_icon and hands them out as .png files in the temp
 * folder. Deleting only marks a row, and the reads of the table filter on deleted=0. The files act
 * as a cache: one is written only when its path does not exist yet, so after an image is replaced
 * or deleted, removeCachedIcon has to run before the path can show the change. createTable must
 * come before the other queries and is the only method that sets lastError_; the others log a
 * failure and return false, null or an empty result.
 */
#include "records/IconManager.h"

#include "db/Statement.h"
#include "records/Icon.h"
#include "utils/Clock.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "utils/UuidText.h"

#include <set>

namespace Kelvra {

namespace {
constexpr const char* kTag = "IconManager";
constexpr const char* kPrepareError = "Error while preparing query of getting icon from database.";

// The folder the images are written to, made when missing; "" when there is none.
std::string imageFolder()
{
    // Later code appends the file name directly, so this path has to end with its separator.
    const std::string folder = Config::getInstance().getTempPath();
    if (!folder.empty())
        Utility::createDirAtPath(folder, false);
    return folder;
}

// "" for a uuid that may not become a file name.
std::string imagePathIn(const std::string& folder, const std::string& uuid)
{
    if (folder.empty() || !isLowerCaseUuid(uuid))
        return std::string();
    return folder + uuid + ".png";
}

} // namespace

IconManager::IconManager(sqlite3* connection) : connection_(connection) {}

bool IconManager::createTable()
{
    std::string error;
    // The conflict clause on uuid is what lets addOrUpdateIcon use a plain INSERT: the old row is
    // removed and the new one takes its place under a new ID.
    if (!db::exec(connection_,
                  "CREATE TABLE IF NOT EXISTS custom_icon(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT NOT NULL,data "
                  "BLOB,updated_at INTEGER,deleted INTEGER,type INTEGER,extra TEXT,UNIQUE(uuid) ON CONFLICT REPLACE);",
                  &error)) {
        KLOG(LogDebug, kTag) << "Error creating icon table." << error;
        lastError_ = error;
        return false;
    }
    return true;
}

bool IconManager::addOrUpdateIcon(const std::string& uuid, const SecureMemory::ByteArray* data, int32_t type,
                                  int64_t updatedAt)
{
    db::Statement s(connection_,
                    "INSERT INTO custom_icon(uuid,data,updated_at,deleted,type,extra) VALUES(?,?,?,?,?,?);");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error executing query of adding/updating icond." << db::errorText(connection_);
        return false;
    }
    // A null or empty array is stored as SQL NULL. Such a row is live and counts as present in
    // getAllCustomIconUuids, but getAllCustomIcons leaves it out.
    const bool withData = data && data->length > 0;
    const bool ok = s.bind(1, uuid) && (withData ? s.bindBlob(2, data->data, data->length) : s.bindNull(2)) &&
                    s.bind(3, updatedAt) && s.bind(4, 0) && s.bind(5, type) && s.bind(6, std::string()) && s.run();
    if (!ok) {
        KLOG(LogDebug, kTag) << "Error executing query of adding/updating icon." << db::errorText(connection_);
    }
    return ok;
}

std::unique_ptr<SecureMemory::ByteArray> IconManager::getIconData(const std::string& uuid)
{
    std::unique_ptr<SecureMemory::ByteArray> data;
    db::Statement s(connection_, "select data from custom_icon where uuid=? and deleted=0");
    if (!s || !s.bind(1, uuid)) {
        KLOG(LogDebug, kTag) << kPrepareError << db::errorText(connection_);
        return nullptr;
    }
    // The uuid is unique, so at most one row comes back. Its bytes are copied at once, since
    // SQLite keeps column memory only until the next step.
    while (s.step() == db::Statement::Step::Row)
        data = SecureMemory::copyBytes(s.blob(0), s.bytes(0), false);
    return data;
}

std::vector<std::string> IconManager::getAllCustomIconUuids()
{
    std::vector<std::string> uuids;
    db::Statement s(connection_, "select uuid from custom_icon where deleted=0");
    if (!s) {
        KLOG(LogDebug, kTag) << kPrepareError << db::errorText(connection_);
        return uuids;
    }
    while (s.step() == db::Statement::Step::Row)
        uuids.push_back(s.text(0));
    return uuids;
}

bool IconManager::deleteIcon(const std::string& uuid)
{
    // The row stays with its uuid and the time of deletion, so it can still tell that the icon was
    // deleted; only the image is given up.
    db::Statement s(connection_, "update custom_icon set data=?,updated_at=?,deleted=1 where uuid=?");
    if (!s || !s.bindBlob(1, nullptr, 0) || !s.bind(2, currentTimeSeconds()) || !s.bind(3, uuid) || !s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of deleting icon." << db::errorText(connection_);
        return false;
    }
    return true;
}

std::vector<CustomIconFile> IconManager::getAllCustomIcons(int32_t type)
{
    std::vector<CustomIconFile> icons;
    db::Statement s(connection_, "SELECT uuid,data, updated_at FROM custom_icon WHERE deleted=0 AND type=?");
    if (!s || !s.bind(1, type)) {
        KLOG(LogDebug, kTag) << kPrepareError << db::errorText(connection_);
        return icons;
    }
    const std::string folder = imageFolder();
    while (s.step() == db::Statement::Step::Row) {
        const std::string uuid = s.text(0);
        const std::string path = imagePathIn(folder, uuid);
        // A row without image bytes or with an unusable uuid is left out and the rest go on.
        // Without a temp folder every path is empty, and so is the list.
        if (s.bytes(1) <= 0 || path.empty())
            continue;
        if (!Utility::isFile(path))
            writeDataToFilePath(path, s.blob(1), s.bytes(1));
        icons.push_back({s.integer64(2), path, uuid});
    }
    return icons;
}

std::string IconManager::getCustomIconPath(const std::string& uuid)
{
    const std::string path = imagePathIn(imageFolder(), uuid);
    if (path.empty())
        return std::string();
    // The file answers before the table is asked, so a path can come back for a uuid this vault
    // has deleted or never held, as long as the file exists.
    if (Utility::isFile(path))
        return path;
    const auto data = getIconData(uuid);
    if (!data || data->length <= 0)
        return std::string();
    // The path is given only after a successful write, so that callers do not get the name of a
    // file that was not written.
    return writeDataToFilePath(path, data->data, data->length) ? path : std::string();
}

bool IconManager::removeCachedIcon(const std::string& uuid)
{
    // Takes the temp path directly instead of imageFolder, so that a removal does not create the
    // folder.
    const std::string path = imagePathIn(Config::getInstance().getTempPath(), uuid);
    // A uuid that cannot have a file counts as removed.
    return path.empty() || Utility::deleteFileAtPath(path);
}

std::vector<std::string> IconManager::getMissingCustomIconUuids()
{
    std::vector<std::string> missing;
    const std::vector<std::string> present = getAllCustomIconUuids();
    const std::set<std::string> have(present.begin(), present.end());
    db::Statement s(connection_, "select icon from item where deleted=0");
    if (!s) {
        KLOG(LogDebug, kTag) << kPrepareError << db::errorText(connection_);
        return missing;
    }
    while (s.step() == db::Statement::Step::Row) {
        // Unreadable icon text becomes the built-in default here and is therefore not reported as
        // missing. With only A in the table, items naming A, B and B give B, B.
        const Icon icon = Icon::fromJSONString(s.text(0));
        if (icon.type == Icon::Custom && !have.count(icon.uuid))
            missing.push_back(icon.uuid);
    }
    return missing;
}

} // namespace Kelvra
