/*
 * Stores, reads and deletes a vault's attachments, choosing by size between the table row and a
 * separate encrypted file. A large write stages its bytes in a new file, writes the row inside a
 * transaction, renames the file into place and commits, undoing the file step when a later one
 * fails. Reading gets the record first, then takes the bytes from the row or opens the file with
 * the key kept there. The methods share one connection and one error text without locking, so
 * callers must keep calls from overlapping. The table must exist before rows are written or read.
 */
#include "records/AttachmentManager.h"

#include "db/KeyedConnection.h"
#include "db/ParamList.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/VersionFlags.h"
#include "utils/Clock.h"
#include "utils/Crypto.h"
#include "utils/FormatString.h"
#include "utils/Log.h"
#include "utils/Random.h"
#include "utils/Utility.h"
#include "utils/UuidText.h"

#include <sqlcipher/sqlite3.h>

#include <cstdio>

namespace Kelvra {

namespace {

constexpr const char* kTag = "AttachmentManager";
constexpr const char* kEmptyUuid = "Error: UUID of attachment can not be empty.";
constexpr const char* kInvalidUuid = "Error: UUID of attachment is not valid.";
constexpr const char* kNoData = "Error: Data attachment can not be nullptr.";
constexpr const char* kEmptyItemUuid = "Error: UUID of item can not be empty.";
constexpr const char* kNoRow = "Error: attachment does not exist.";
constexpr const char* kOpenFailed = "Unable to open attachment file.";
constexpr const char* kFileWriteFailed = "Unable to write attachment file.";
// While a file is replaced, the new bytes wait under the first suffix and the old file under the
// second until the commit. Both names lie beside the final one, so the renames stay inside one
// folder.
constexpr const char* kStagingSuffix = ".staging";
constexpr const char* kPreviousSuffix = ".previous";
// The first insert gets ID 1 and the CHECK admits no other value, so a file takes a single insert:
// a second would get ID 2 and fail.
constexpr const char* kFileTable = "CREATE TABLE IF NOT EXISTS attachment(ID INTEGER PRIMARY KEY AUTOINCREMENT CHECK "
                                   "(ID=1),uuid TEXT UNIQUE NOT NULL,data blob,UNIQUE (uuid) ON CONFLICT REPLACE);";
constexpr int kSaltLength = 16;
constexpr int kKeyMaterialLength = 32;
constexpr int kKeyIterations = 2;

// Copies the column out because SQLite's blob pointer ends with the statement's next step or its
// destruction, while the result has to outlive both.
std::unique_ptr<SecureMemory::ByteArray> copyBlob(const db::Statement& s, int column)
{
    return SecureMemory::copyBytes(s.blob(column), s.bytes(column), false);
}

// A fresh raw key text: 32 random bytes stretched with a random salt; both wiped on return.
std::unique_ptr<SecureMemory::ByteArray> newFileKey()
{
    auto material = randomBytes(kKeyMaterialLength);
    auto salt = randomBytes(kSaltLength);
    // The salt is passed to the kdf without its length, so a short one has to be caught here,
    // before it could be read past its end.
    if (!material || material->length != kKeyMaterialLength || !salt || salt->length != kSaltLength)
        return nullptr;
    auto key = Crypto::kdf(material->data, material->length, nullptr, 0, salt->data, kKeyIterations, true);
    if (!key || key->empty())
        return nullptr;
    return key;
}

// Reads eight consecutive columns from index first: uuid, name, size, orde, mime, updated_at,
// created_at, internal. A query that puts item_uuid in front passes 1; one that already knows the
// item passes 0. The deleted field keeps its default 0, which fits because the callers select rows
// with deleted=0.
std::unique_ptr<Attachment> readRecord(const db::Statement& s, int first, const std::string& itemUuid)
{
    auto a = std::make_unique<Attachment>();
    a->itemUuid = itemUuid;
    a->uuid = s.text(first);
    a->name = s.text(first + 1);
    a->size = s.integer64(first + 2);
    a->orde = s.integer(first + 3);
    a->mime = s.text(first + 4);
    a->updatedAt = s.integer64(first + 5);
    a->createdAt = s.integer64(first + 6);
    a->internal = s.integer(first + 7);
    return a;
}

// On POSIX an existing target is replaced, and updateAttachment relies on this when it puts the
// old file back over the new one.
bool renamePath(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

} // namespace

// The connection is borrowed, not owned: it must stay open for as long as this object is used.
AttachmentManager::AttachmentManager(const std::string& folderPath, sqlite3* connection, const std::string& vaultUuid)
    : connection_(connection), folderPath_(folderPath), vaultUuid_(vaultUuid)
{
}

// IF NOT EXISTS makes a repeated call harmless. Only uuid is declared NOT NULL, so the other
// columns, updated_at among them, can hold null.
bool AttachmentManager::createTable()
{
    std::string error;
    if (!db::exec(connection_,
                  "CREATE TABLE IF NOT EXISTS attachment(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT UNIQUE NOT "
                  "NULL,item_uuid TEXT,name TEXT,size INTEGER,orde INTEGER,mime TEXT,updated_at INTEGER,created_at "
                  "INTEGER,deleted INTEGER,internal INTEGER,password blob,data blob,extra TEXT DEFAULT '');",
                  &error)) {
        KLOG(LogDebug, kTag) << "Error creating Attachment table." << error;
        lastError_ = error;
        return false;
    }
    return true;
}

std::string AttachmentManager::attachmentFilePath(const std::string& attachmentUuid) const
{
    // The uuid becomes part of a path, so text that could hold separators must not get through.
    // Callers take the empty result as having no file.
    if (!isLowerCaseUuid(attachmentUuid))
        return std::string();
    return formatString("%s%s.kelvraattach", folderPath_.c_str(), attachmentUuid.c_str());
}

// Opens, keys and prepares the database in that order, since the table statement can run only on a
// keyed connection. The connection may be left set after a false result, so callers go by the
// result and not by the pointer.
bool AttachmentManager::openFileAt(const std::string& path, const SecureMemory::ByteArray& key,
                                   db::ConnectionPtr& connection)
{
    std::string error;
    connection = db::openConnection(path, &error, true);
    if (!connection) {
        lastError_ = kOpenFailed;
        return false;
    }
    // This failure is only logged and leaves the error text as it was; stageFile fills in its own
    // text afterwards.
    if (!keyVaultConnection(connection.get(), key)) {
        KLOG(LogDebug, kTag) << "error in opening attachment sqlcipher database:" << db::errorText(connection.get());
        return false;
    }
    KLOG(LogDebug, kTag) << "SQLCipher database of attachment fileopened.";
    // Without its table the file can neither take nor give bytes.
    if (!db::exec(connection.get(), kFileTable, &error)) {
        KLOG(LogDebug, kTag) << "Error creating Attachment file table." << error;
        lastError_ = error;
        return false;
    }
    return true;
}

// Works on the attachment's final path, whereas stageFile passes a staging path to the same
// openFileAt.
bool AttachmentManager::openAttachmentFile(const std::string& uuid, const SecureMemory::ByteArray& key,
                                           db::ConnectionPtr& connection)
{
    const std::string path = attachmentFilePath(uuid);
    if (path.empty()) {
        lastError_ = kInvalidUuid;
        return false;
    }
    return openFileAt(path, key, connection);
}

// Expects a connection that openFileAt has keyed and given its table. Success means the insert
// ran; stageFile still waits for a clean close before it counts the file as written.
bool AttachmentManager::writeAttachmentFileData(const std::string& uuid, const SecureMemory::ByteArray& data,
                                                sqlite3* connection)
{
    db::Statement s(connection, "INSERT INTO attachment(uuid,data) VALUES(?,?);");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of adding attachment data in separate attachmnet file."
                             << db::errorText(connection);
        return false;
    }
    if (!s.bind(1, uuid) || !s.bindBlob(2, data.data, data.length) || !s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of adding attachment data in separate attachmnet file."
                             << db::errorText(connection);
        return false;
    }
    return true;
}

// Builds the complete file beside the final path without touching the file already there. The
// caller must then store the returned key in the row and rename the file, or delete the staged
// file.
std::unique_ptr<SecureMemory::ByteArray> AttachmentManager::stageFile(const std::string& uuid,
                                                                      const SecureMemory::ByteArray& data)
{
    // An error left by an earlier call must not pass for this write's reason.
    lastError_.clear();
    const std::string path = attachmentFilePath(uuid);
    if (path.empty()) {
        lastError_ = kInvalidUuid;
        return nullptr;
    }
    const std::string staging = path + kStagingSuffix;
    // A file left by an interrupted write was made under another key, so the new key could not
    // open it.
    Utility::deleteFileAtPath(staging);
    auto key = newFileKey();
    bool written = false;
    if (key) {
        db::ConnectionPtr file;
        // The close is part of the success test, and the file must be closed before the caller
        // renames it. On a failure the inner scope ends the connection before the file is deleted
        // below.
        written = openFileAt(staging, *key, file) && writeAttachmentFileData(uuid, data, file.get()) &&
                  db::closeConnection(file) == SQLITE_OK;
    }
    if (!written) {
        // A failed open keeps its own message. Other causes, such as no key, a refused key or a
        // failed insert, are reported as a write failure.
        if (lastError_ != kOpenFailed)
            lastError_ = kFileWriteFailed;
        Utility::deleteFileAtPath(staging);
        return nullptr;
    }
    return key;
}

// Writes the row for both storage kinds; whether a key is given decides which. The update form
// finds the row by uuid and does not set item_uuid, so an update cannot move an attachment to
// another item.
bool AttachmentManager::writeRow(const Attachment& a, const SecureMemory::ByteArray& data,
                                 const SecureMemory::ByteArray* key, bool insert)
{
    const char* sql = insert ? "INSERT INTO attachment(uuid,item_uuid,name,size,orde,mime,updated_at,created_at,"
                               "deleted,internal,password,data) VALUES(?,?,?,?,?,?,?,?,?,?,?,?);"
                             : "update attachment set name=?,size=?,orde=?,mime=?,updated_at=?,created_at=?,deleted=?,"
                               "internal=?,password=?,data=? where uuid=?";
    db::Statement s(connection_, sql);
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of adding attachment." << db::errorText(connection_);
        return false;
    }
    // Key and bytes exclude each other in the row. With a key, internal is 0, password holds the
    // key and data is null; without one, internal is 1, password is null and data holds the bytes.
    // Switching kinds thus clears what the former kind left.
    const int internal = key ? 0 : 1;
    const void* password = key ? key->data : nullptr;
    const int passwordLength = key ? key->length : 0;
    const void* bytes = key ? nullptr : data.data;
    const int bytesLength = key ? 0 : data.length;
    bool bound;
    // The positions follow the two SQL texts: the uuid is parameter 1 of the insert but parameter
    // 11 of the update, where it closes the where clause. A column added to one text shifts the
    // numbers after it.
    if (insert) {
        bound = s.bind(1, a.uuid) && s.bind(2, a.itemUuid) && s.bind(3, a.name) && s.bind(4, a.size) &&
                s.bind(5, a.orde) && s.bind(6, a.mime) && s.bind(7, a.updatedAt) && s.bind(8, a.createdAt) &&
                s.bind(9, a.deleted) && s.bind(10, internal) && s.bindBlob(11, password, passwordLength) &&
                s.bindBlob(12, bytes, bytesLength);
    } else {
        bound = s.bind(1, a.name) && s.bind(2, a.size) && s.bind(3, a.orde) && s.bind(4, a.mime) &&
                s.bind(5, a.updatedAt) && s.bind(6, a.createdAt) && s.bind(7, a.deleted) && s.bind(8, internal) &&
                s.bindBlob(9, password, passwordLength) && s.bindBlob(10, bytes, bytesLength) && s.bind(11, a.uuid);
    }
    if (!bound || !s.run()) {
        KLOG(LogDebug, kTag) << (insert ? "Error executing query of adding attachment."
                                        : "Error executing query of updating attachment.")
                             << db::errorText(connection_);
        return false;
    }
    // SQLite counts an update that matches no row as a success, so the missing row has to be
    // detected by the change count. An insert needs no such test, as a duplicate uuid fails on the
    // UNIQUE column.
    if (!insert && db::changes(connection_) == 0) {
        lastError_ = kNoRow;
        return false;
    }
    return true;
}

// Zero bytes are accepted and end up in the row. The uuid's form is not tested here: a row takes
// any text that is not empty, while stageFile refuses one that cannot name a file.
bool AttachmentManager::acceptsWrite(const Attachment& attachment, const SecureMemory::ByteArray* data)
{
    if (attachment.uuid.empty()) {
        lastError_ = kEmptyUuid;
        return false;
    }
    if (!data || data->length < 0) {
        lastError_ = kNoData;
        return false;
    }
    return true;
}

bool AttachmentManager::addAttachment(const Attachment& attachment, const SecureMemory::ByteArray* data)
{
    if (!acceptsWrite(attachment, data))
        return false;
    // The limit itself is still inline: 1024 bytes go into the row, 1025 into a file. The inline
    // write is one statement, which SQLite applies whole or not at all, so it needs no transaction
    // of its own.
    if (data->length <= kInlineLimit)
        return writeRow(attachment, *data, nullptr, true);

    auto key = stageFile(attachment.uuid, *data);
    if (!key)
        return false;
    const std::string path = attachmentFilePath(attachment.uuid);
    const std::string staging = path + kStagingSuffix;
    db::Transaction tx(connection_);
    // The row first: a uuid already in use must not lose the file it names.
    if (!tx.active() || !writeRow(attachment, *data, key.get(), true)) {
        Utility::deleteFileAtPath(staging);
        return false;
    }
    // The rename comes before the commit so that a failure here can still abandon the row; after a
    // commit the row would name a file that was not in place.
    if (!renamePath(staging, path)) {
        lastError_ = kFileWriteFailed;
        Utility::deleteFileAtPath(staging);
        return false;
    }
    // The insert succeeded, so no earlier row owned this uuid, and the file just placed can be
    // deleted without taking another row's bytes.
    if (!tx.commit()) {
        Utility::deleteFileAtPath(path);
        return false;
    }
    return true;
}

// Handles changes between the storage kinds as well: a file gives way to inline bytes, or inline
// bytes to a file, depending on the new length alone.
bool AttachmentManager::updateAttachment(const Attachment& attachment, const SecureMemory::ByteArray* data)
{
    if (!acceptsWrite(attachment, data))
        return false;
    const std::string path = attachmentFilePath(attachment.uuid);
    if (data->length <= kInlineLimit) {
        if (!writeRow(attachment, *data, nullptr, false))
            return false;
        // The row already holds the new bytes, so an interruption before this point leaves a spare
        // file and not a row without its data.
        if (!path.empty())
            Utility::deleteFileAtPath(path);
        return true;
    }
    // A file keeps one row under one key for its life: the new bytes go to a
    // new file, which replaces the old one together with the row's key.
    auto key = stageFile(attachment.uuid, *data);
    if (!key)
        return false;
    const std::string staging = path + kStagingSuffix;
    const std::string previous = path + kPreviousSuffix;
    db::Transaction tx(connection_);
    if (!tx.active() || !writeRow(attachment, *data, key.get(), false)) {
        Utility::deleteFileAtPath(staging);
        return false;
    }
    // False when the earlier bytes were inline; then there is nothing to set aside or to bring
    // back.
    const bool hadFile = Utility::isFile(path);
    // The old file is moved aside, not deleted, because the last committed row still holds its
    // key. If the new file cannot take its place, the old one gets its name back.
    if ((hadFile && !renamePath(path, previous)) || !renamePath(staging, path)) {
        if (hadFile)
            renamePath(previous, path);
        lastError_ = kFileWriteFailed;
        Utility::deleteFileAtPath(staging);
        return false;
    }
    // Without the commit the row keeps the old key, which cannot open the new file. The old file
    // is renamed over it, or the new file is removed when there was none before.
    if (!tx.commit()) {
        if (hadFile)
            renamePath(previous, path);
        else
            Utility::deleteFileAtPath(path);
        return false;
    }
    // From the commit on, the row's key fits the new file, and the old one is no longer needed.
    if (hadFile)
        Utility::deleteFileAtPath(previous);
    return true;
}

// Leaves size, created_at, internal, key and bytes alone, so the file stays valid under its key.
// The update time is the caller's, unlike in renameAttachment, and a uuid without a row still
// gives true.
bool AttachmentManager::updateAttachmentInfo(const Attachment& a)
{
    if (a.uuid.empty()) {
        lastError_ = kEmptyUuid;
        return false;
    }
    db::Statement s(connection_, "update attachment set name=?,orde=?,mime=?,updated_at=?,deleted=? where uuid=?");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of adding attachment info." << db::errorText(connection_);
        return false;
    }
    if (!s.bind(1, a.name) || !s.bind(2, a.orde) || !s.bind(3, a.mime) || !s.bind(4, a.updatedAt) ||
        !s.bind(5, a.deleted) || !s.bind(6, a.uuid) || !s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of updating attachment info." << db::errorText(connection_);
        return false;
    }
    return true;
}

// Stamps the current time along with the name. The file name is built from the uuid, so no file
// has to be renamed.
bool AttachmentManager::renameAttachment(const std::string& uuid, const std::string& name)
{
    if (uuid.empty()) {
        lastError_ = kEmptyUuid;
        return false;
    }
    db::Statement s(connection_, "update attachment set name=?,updated_at=? where uuid=?");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of renaming attachment." << db::errorText(connection_);
        return false;
    }
    if (!s.bind(1, name) || !s.bind(2, currentTimeSeconds()) || !s.bind(3, uuid) || !s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of renaming attachment." << db::errorText(connection_);
        return false;
    }
    KLOG(LogDebug, kTag) << "Attachment renamed" << name << uuid << s.sql() << vaultUuid_;
    return true;
}

// Marks the row before removing the file, so a failed statement leaves the bytes readable. The
// result reports the row alone: a uuid without a row, or a file that could not be removed, still
// gives true.
bool AttachmentManager::deleteAttachment(const std::string& uuid)
{
    if (uuid.empty()) {
        lastError_ = kEmptyUuid;
        return false;
    }
    db::Statement s(connection_, "update attachment set updated_at=?,deleted=?,password=?,data=? where uuid=?;");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of deleting attachment." << db::errorText(connection_);
        return false;
    }
    // The null blobs clear key and bytes, while internal keeps its value and still tells how the
    // attachment was stored.
    if (!s.bind(1, currentTimeSeconds()) || !s.bind(2, 1) || !s.bindBlob(3, nullptr, 0) || !s.bindBlob(4, nullptr, 0) ||
        !s.bind(5, uuid) || !s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of deleting attachment." << db::errorText(connection_);
        lastError_ = db::errorText(connection_);
        return false;
    }
    const std::string path = attachmentFilePath(uuid);
    if (!path.empty())
        Utility::deleteFileAtPath(path);
    return true;
}

// Runs after the rows were marked, so the query has no test on deleted; with one it would miss the
// very rows whose files must go. It can look for files because marking leaves uuid and internal in
// place.
void AttachmentManager::removeFilesOf(const std::vector<std::string>& itemUuids, bool& ok)
{
    db::forEachChunk(itemUuids, db::kMaxBoundParameters, [&](auto first, auto last) {
        db::Statement s(connection_, "select uuid,internal from attachment where item_uuid in (" +
                                         db::placeholders(static_cast<size_t>(last - first)) + ")");
        if (!db::bindTexts(s, 1, first, last)) {
            ok = false;
            return false;
        }
        while (s.step() == db::Statement::Step::Row) {
            const std::string path = attachmentFilePath(s.text(0));
            // The deletion stands before the && so that it is still tried after an earlier
            // failure. The flag can only turn false here, so one failure stays visible to the
            // caller.
            if (s.integer(1) == 0 && !path.empty())
                ok = Utility::deleteFileAtPath(path) && ok;
        }
        return true;
    });
}

bool AttachmentManager::deleteAttachmentsOfItem(const std::string& itemUuid)
{
    if (itemUuid.empty()) {
        lastError_ = kEmptyItemUuid;
        return false;
    }
    return deleteAttachmentsOfItems({itemUuid});
}

// Marks all rows in one transaction, then removes their files. A false result can therefore also
// mean that the rows are marked but a file could not be removed.
bool AttachmentManager::deleteAttachmentsOfItems(const std::vector<std::string>& itemUuids)
{
    if (itemUuids.empty()) {
        lastError_ = kEmptyItemUuid;
        return false;
    }
    // Whether any row changed decides whether files are looked for; a completed
    // statement that changed none is still a success.
    const int64_t now = currentTimeSeconds();
    int changed = 0;
    db::Transaction tx(connection_);
    // Three parameters are taken by updated_at, password and data, so each chunk of uuids is that
    // much smaller than the limit. The uuids start at position 4 for the same reason.
    const bool ok =
        tx.active() && db::forEachChunk(itemUuids, db::kMaxBoundParameters - 3, [&](auto first, auto last) {
            db::Statement s(connection_,
                            "update attachment set updated_at=?,deleted=1,password=?,data=? where item_uuid in (" +
                                db::placeholders(static_cast<size_t>(last - first)) + ")");
            if (!s) {
                KLOG(LogDebug, kTag) << "Error while preparing query of deleting attachment."
                                     << db::errorText(connection_);
                return false;
            }
            if (!s.bind(1, now) || !s.bindBlob(2, nullptr, 0) || !s.bindBlob(3, nullptr, 0) ||
                !db::bindTexts(s, 4, first, last) || !s.run()) {
                KLOG(LogDebug, kTag) << "Error executing query of deleting attachment." << db::errorText(connection_);
                return false;
            }
            changed += db::changes(connection_);
            return true;
        });
    // Files go only after the commit, because a rollback could bring back the rows but not deleted
    // files.
    if (!ok || !tx.commit())
        return false;
    bool removed = true;
    // The count includes rows that were already marked, as the update does not test deleted. A
    // repeated call thus looks for the files again.
    if (changed > 0)
        removeFilesOf(itemUuids, removed);
    return removed;
}

// Null stands for an empty uuid, a failed query, an unknown uuid and a deleted attachment alike.
std::unique_ptr<Attachment> AttachmentManager::getAttachment(const std::string& uuid)
{
    if (uuid.empty()) {
        lastError_ = "Attachment UUID can not be empty.";
        return nullptr;
    }
    db::Statement s(connection_, "select item_uuid,uuid,name,size,orde,mime,updated_at,created_at,internal from "
                                 "attachment where uuid=? and deleted=0");
    if (!s || !s.bind(1, uuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting attachemnt of an uuid database."
                             << db::errorText(connection_);
        return nullptr;
    }
    if (s.step() != db::Statement::Step::Row)
        return nullptr;
    // Column 0 is item_uuid, so the record's own columns start at 1.
    return readRecord(s, 1, s.text(0));
}

// An empty list can mean no attachments or a failed query; the latter is only logged.
std::vector<std::unique_ptr<Attachment>> AttachmentManager::getAttachmentsOfItem(const std::string& itemUuid)
{
    std::vector<std::unique_ptr<Attachment>> list;
    if (itemUuid.empty()) {
        lastError_ = "UUID can not be empty.";
        return list;
    }
    db::Statement s(connection_, "select uuid,name,size,orde,mime,updated_at,created_at,internal from attachment where "
                                 "item_uuid=? and deleted=0 order by orde");
    if (!s || !s.bind(1, itemUuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting attachemnts of an itemfrom database."
                             << db::errorText(connection_);
        return list;
    }
    while (s.step() == db::Statement::Step::Row)
        list.push_back(readRecord(s, 0, itemUuid));
    return list;
}

// Does not join the item table, so attachments of trashed or archived items are included.
std::vector<std::unique_ptr<Attachment>> AttachmentManager::getAllAttachments()
{
    std::vector<std::unique_ptr<Attachment>> list;
    db::Statement s(connection_, "select item_uuid,uuid,name,size,orde,mime,updated_at,created_at,internal from "
                                 "attachment where deleted=0 order by orde");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting all attachemnt from database."
                             << db::errorText(connection_);
        return list;
    }
    while (s.step() == db::Statement::Step::Row)
        list.push_back(readRecord(s, 1, s.text(0)));
    return list;
}

// The join drops attachments whose item row is missing. A failed query gives 0, the same as a
// vault without attachments.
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

// The uuids are queried in chunks to stay within SQLite's parameter limit. If a chunk fails, the
// counts gathered before it are still returned, so an absent item does not prove that it has none.
std::map<std::string, int32_t> AttachmentManager::getAttachmentCountsForItems(const std::vector<std::string>& itemUuids)
{
    std::map<std::string, int32_t> counts;
    if (itemUuids.empty()) {
        lastError_ = "UUID can not be empty.";
        return counts;
    }
    db::forEachChunk(itemUuids, db::kMaxBoundParameters, [&](auto first, auto last) {
        db::Statement s(connection_, "select COUNT(*), item_uuid from attachment where item_uuid IN (" +
                                         db::placeholders(static_cast<size_t>(last - first)) +
                                         ") and deleted=0 group by item_uuid");
        if (!db::bindTexts(s, 1, first, last)) {
            KLOG(LogDebug, kTag) << "Error while preparing query of getting attachemnt count of an itemfrom database."
                                 << db::errorText(connection_);
            return false;
        }
        while (s.step() == db::Statement::Step::Row)
            counts[s.text(1)] += s.integer(0);
        return true;
    });
    return counts;
}

// Tests item.deleted but not trashed or archived, so its result can hold attachments that
// getAttachmentCount leaves out.
std::vector<std::string> AttachmentManager::getExternalAttachmentUuids()
{
    std::vector<std::string> uuids;
    db::Statement s(connection_, "select attachment.uuid from attachment inner join item on attachment.item_uuid = "
                                 "item.uuid where attachment.deleted=0 and attachment.internal=0 and item.deleted=0");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting all external attachemnt uuids from database."
                             << db::errorText(connection_);
        return uuids;
    }
    while (s.step() == db::Statement::Step::Row)
        uuids.push_back(s.text(0));
    return uuids;
}

std::unique_ptr<SecureMemory::ByteArray> AttachmentManager::getAttachmentData(const std::string& uuid)
{
    const auto record = getAttachment(uuid);
    return record ? getAttachmentData(*record) : nullptr;
}

// Every kind other than inline is looked for as a file. A record with -1, not stored yet,
// therefore gives null when no file exists.
std::unique_ptr<SecureMemory::ByteArray> AttachmentManager::getAttachmentData(const Attachment& record)
{
    return record.internal == Attachment::Inline ? getInternalAttachmentData(record.uuid)
                                                 : getExternalAttachmentData(record.uuid);
}

// Does not check internal: for a row stored in a file the data column is null, so callers should
// come through getAttachmentData.
std::unique_ptr<SecureMemory::ByteArray> AttachmentManager::getInternalAttachmentData(const std::string& uuid)
{
    db::Statement s(connection_, "select data from attachment where uuid=? and deleted=0");
    if (!s || !s.bind(1, uuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting attachemnts of an itemfrom database."
                             << db::errorText(connection_);
        return nullptr;
    }
    if (s.step() != db::Statement::Step::Row)
        return nullptr;
    return copyBlob(s, 0);
}

// Needs both halves: the key from the vault's row and the bytes from the file. A deleted row gives
// null even if its file is still there.
std::unique_ptr<SecureMemory::ByteArray> AttachmentManager::getExternalAttachmentData(const std::string& uuid)
{
    const std::string path = attachmentFilePath(uuid);
    // Opening would create a missing file, so its existence is tested first; otherwise a mere read
    // would leave an empty database behind.
    if (path.empty() || !Utility::isFile(path))
        return nullptr;
    std::unique_ptr<SecureMemory::ByteArray> key;
    {
        db::Statement s(connection_, "select password from attachment where uuid=? and deleted=0");
        if (!s || !s.bind(1, uuid)) {
            KLOG(LogDebug, kTag) << "Error while preparing query of getting password of an attachment from database."
                                 << db::errorText(connection_);
            return nullptr;
        }
        if (s.step() != db::Statement::Step::Row)
            return nullptr;
        // The key is copied because the statement ends with this block, before the file is opened.
        key = copyBlob(s, 0);
    }
    db::ConnectionPtr file;
    if (!openFileAt(path, *key, file))
        return nullptr;
    // This statement runs on the attachment's own file, whose table has the same name as the
    // vault's but holds only ID, uuid and data.
    db::Statement s(file.get(), "select data from attachment where uuid=?");
    if (!s || !s.bind(1, uuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting attachemnt data from database."
                             << db::errorText(file.get());
        return nullptr;
    }
    if (s.step() != db::Statement::Step::Row)
        return nullptr;
    return copyBlob(s, 0);
}

// A flag that was never written and one that could not be read both give 0, so a one-shot step
// then runs again.
int32_t AttachmentManager::getVersionForKey(const std::string& key)
{
    const db::VersionFlagRead read = db::readVersionFlag(connection_, key);
    if (read.failed)
        KLOG(LogDebug, kTag) << "Error while preparing query of getVersionForKey" << read.error;
    return read.value.value_or(0);
}

bool AttachmentManager::setVersionForKey(const std::string& key, int32_t value)
{
    const db::VersionFlagWrite written = db::writeVersionFlag(connection_, key, value);
    if (written == db::VersionFlagWrite::PrepareFailed)
        KLOG(LogDebug, kTag) << "Error while preparing query of setVersionForKey" << db::errorText(connection_);
    else if (written == db::VersionFlagWrite::RunFailed)
        KLOG(LogDebug, kTag) << "Error executing query of setVersionForKey" << db::errorText(connection_);
    return written == db::VersionFlagWrite::Written;
}

// The flag is written only after the update succeeded, so a failed repair is tried again on the
// next call. Repeating it is harmless, as it touches only deleted rows that still have no time.
bool AttachmentManager::fixAttachmentsWithNullUpdatedAt()
{
    if (getVersionForKey("attachment-updated_at") != 0)
        return true;
    std::string error;
    // Inside the subquery uuid is the item's column and item_uuid the attachment's. A row whose
    // item is gone gets null and stays without a time.
    if (!db::exec(connection_,
                  "update attachment set updated_at = ( select meta_updated_at from item where uuid = item_uuid ), "
                  "password = '', data = '' where deleted=1 AND updated_at is null",
                  &error)) {
        KLOG(LogDebug, kTag) << "Error executing query of fixAttachmentsWithNullUpdatedAt" << error;
        return false;
    }
    return setVersionForKey("attachment-updated_at", 1);
}

} // namespace Kelvra
