#include "records/IconManager.h"

#include "db/Statement.h"
#include "records/Icon.h"
#include "utils/Log.h"

#include <cstring>
#include <set>

namespace Kelvra {

namespace {
constexpr const char* kTag = "IconManager";
constexpr const char* kPrepareError = "Error while preparing query of getting icon from database.";
} // namespace

IconManager::IconManager(sqlite3* connection) : connection_(connection) {}

bool IconManager::createTable()
{
    std::string error;
    if (!db::exec(connection_,
                  "CREATE TABLE IF NOT EXISTS custom_icon(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT NOT NULL,data "
                  "BLOB,updated_at INTEGER,deleted INTEGER,type INTEGER,extra TEXT,UNIQUE(uuid) ON CONFLICT REPLACE);",
                  &error)) {
        KLOG(LogDebug, kTag) << "Error creating custom icon table." << error;
        lastError_ = error;
        return false;
    }
    return true;
}

bool IconManager::addOrUpdateIcon(const std::string& uuid, const SecureMemory::ByteArray* data, int32_t type,
                                  int64_t updatedAt)
{
    db::Statement s(connection_, "INSERT INTO custom_icon(uuid,data,updated_at,deleted,type,extra) VALUES(?,?,?,?,?,?);");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error executing query of adding/updating icond." << db::errorText(connection_);
        return false;
    }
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
    while (s.step() == db::Statement::Step::Row) {
        data = std::make_unique<SecureMemory::ByteArray>(s.bytes(0), false);
        if (s.bytes(0) > 0)
            std::memcpy(data->data, s.blob(0), static_cast<size_t>(s.bytes(0)));
    }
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
        const Icon icon = Icon::fromJSONString(s.text(0));
        if (icon.type == Icon::Custom && !have.count(icon.uuid))
            missing.push_back(icon.uuid);
    }
    return missing;
}

} // namespace Kelvra
