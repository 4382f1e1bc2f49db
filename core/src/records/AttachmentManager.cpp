#include "records/AttachmentManager.h"

#include "db/ParamList.h"
#include "db/Statement.h"
#include "utils/Clock.h"
#include "utils/Log.h"
#include "utils/Utility.h"

namespace Kelvra {

namespace {
constexpr const char* kTag = "AttachmentManager";
}

AttachmentManager::AttachmentManager(const std::string& folderPath, sqlite3* connection, const std::string& vaultUuid)
    : folderPath_(folderPath), connection_(connection), vaultUuid_(vaultUuid)
{
}

bool AttachmentManager::createTable()
{
    std::string error;
    if (!db::exec(connection_,
                  "CREATE TABLE IF NOT EXISTS attachment(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT UNIQUE NOT "
                  "NULL,item_uuid TEXT,name TEXT,size INTEGER,orde INTEGER,mime TEXT,updated_at INTEGER,created_at "
                  "INTEGER,deleted INTEGER,internal INTEGER,password blob,data blob,extra TEXT DEFAULT '');",
                  &error)) {
        KLOG(LogDebug, kTag) << "Error creating attachment table." << error;
        lastError_ = error;
        return false;
    }
    return true;
}

std::string AttachmentManager::attachmentFilePath(const std::string& attachmentUuid) const
{
    return folderPath_ + attachmentUuid + ".kelvraattach";
}

bool AttachmentManager::deleteAttachmentsOfItem(const std::string& itemUuid)
{
    if (itemUuid.empty()) {
        lastError_ = "Error: UUID of item can not be empty.";
        return false;
    }
    {
        db::Statement s(connection_, "update attachment set updated_at=?,deleted=1,password=?,data=? where item_uuid=?;");
        if (!s) {
            KLOG(LogDebug, kTag) << "Error while preparing query of deleting attachment." << db::errorText(connection_);
            return false;
        }
        if (!s.bind(1, currentTimeSeconds()) || !s.bindBlob(2, nullptr, 0) || !s.bindBlob(3, nullptr, 0) ||
            !s.bind(4, itemUuid) || !s.run()) {
            KLOG(LogDebug, kTag) << "Error executing query of deleting attachment." << db::errorText(connection_);
            lastError_ = db::errorText(connection_);
            return false;
        }
    }
    if (db::changes(connection_) == 0)
        return true;
    bool ok = true;
    db::Statement s(connection_, "select uuid,internal from attachment where item_uuid=?");
    if (!s || !s.bind(1, itemUuid))
        return false;
    while (s.step() == db::Statement::Step::Row) {
        const std::string uuid = s.text(0);
        // A uuid from the table becomes a file name only in its own folder.
        if (s.integer(1) == 0 && !uuid.empty() && uuid.find('/') == std::string::npos)
            ok = Utility::deleteFileAtPath(attachmentFilePath(uuid)) && ok;
    }
    return ok;
}

int32_t AttachmentManager::getAttachmentCount()
{
    db::Statement s(connection_, "select count(*) from attachment,item where attachment.deleted=0 and "
                                 "attachment.item_uuid=item.uuid and item.trashed=0 and item.archived=0;");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting cout of all attachemnt from database."
                             << db::errorText(connection_);
        return 0;
    }
    return s.step() == db::Statement::Step::Row ? s.integer(0) : 0;
}

std::map<std::string, int32_t> AttachmentManager::getAttachmentCountsForItems(const std::vector<std::string>& itemUuids)
{
    std::map<std::string, int32_t> counts;
    db::forEachChunk(itemUuids, db::kMaxBoundParameters, [&](auto first, auto last) {
        db::Statement s(connection_, "select COUNT(*), item_uuid from attachment where item_uuid IN (" +
                                         db::placeholders(static_cast<size_t>(last - first)) +
                                         ") and deleted=0 group by item_uuid");
        bool bound = s.ok();
        int index = 1;
        for (auto it = first; bound && it != last; ++it)
            bound = s.bind(index++, *it);
        if (!bound) {
            KLOG(LogDebug, kTag) << "Error while preparing query of getting attachemnt count of an itemfrom database."
                                 << db::errorText(connection_);
            return false;
        }
        while (s.step() == db::Statement::Step::Row)
            counts[s.text(1)] = s.integer(0);
        return true;
    });
    return counts;
}

} // namespace Kelvra
