/*
 * Stores generated passwords encrypted in password_history and reads them back. addPasswordHistory
 * seals a password under info_ with the entry's uuid and inserts the row; getPasswordHistory opens
 * each row with the same two inputs. Clearing blanks the rows instead of removing them, and the
 * deleted column then keeps them out of the list. The connection is a plain pointer that must stay
 * open for as long as the object is used.
 */
#include "vault/PasswordGenerator.h"

#include "db/Statement.h"
#include "utils/Crypto.h"
#include "utils/Log.h"

namespace Kelvra {

namespace {
constexpr const char* kTag = "PasswordGenerator";
}

PasswordGenerator::PasswordGenerator(sqlite3* connection, std::shared_ptr<SecureMemory::ByteArray> info)
    : connection_(connection), info_(std::move(info))
{
}

bool PasswordGenerator::createTables()
{
    std::string error;
    if (!db::exec(connection_,
                  "CREATE TABLE IF NOT EXISTS password_history(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT UNIQUE "
                  "NOT NULL,password BLOB,created_at INTEGER,domain TEXT,deleted INTEGER,extra TEXT);",
                  &error)) {
        KLOG(LogDebug, kTag) << "Error creating password_history table." << error;
        return false;
    }
    return true;
}

bool PasswordGenerator::addPasswordHistory(const PasswordHistoryRecord& record)
{
    db::Statement s(connection_, "INSERT INTO password_history(uuid,password,created_at,domain,deleted,extra) "
                                 "VALUES(?,?,?,?,?,?);");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of adding password history." << db::errorText(connection_);
        return false;
    }
    // Without a password or a key nothing is written, so a row never holds an unsealed password.
    if (!record.password || !info_)
        return false;
    // The uuid goes in as additional data, so a row whose uuid is changed later can no longer be
    // opened.
    auto sealed = Crypto::encrypt(record.password->data(), static_cast<int32_t>(record.password->size()), info_->data,
                                  info_->length, record.uuid.c_str());
    if (!sealed || sealed->length <= 0)
        return false;
    const bool bound = s.bind(1, record.uuid) && s.bindBlob(2, sealed->data, sealed->length) &&
                       s.bind(3, record.createdAt) && s.bind(4, record.domain) && s.bind(5, record.deleted) &&
                       s.bind(6, std::string());
    // A failed bind is turned into Step::Error, so binding and stepping share the one failure path
    // below.
    const auto step = bound ? s.step() : db::Statement::Step::Error;
    if (step != db::Statement::Step::Done) {
        KLOG(LogDebug, kTag) << "Error executing query of adding password history. Query Result:"
                             << static_cast<int>(step) << db::errorText(connection_);
        return false;
    }
    return true;
}

std::vector<std::unique_ptr<PasswordHistoryRecord>> PasswordGenerator::getPasswordHistory()
{
    // A failure to prepare also returns this empty list, so callers cannot tell it from an empty
    // history.
    std::vector<std::unique_ptr<PasswordHistoryRecord>> records;
    db::Statement s(connection_, "select ID,uuid,password,created_at,domain,deleted,extra from password_history where "
                                 "deleted=0 order by created_at desc");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting password history from database."
                             << db::errorText(connection_);
        return records;
    }
    while (s.step() == db::Statement::Step::Row) {
        const std::string uuid = s.text(1);
        // Without the key no row can be opened, so the loop ends at once.
        if (!info_)
            break;
        auto plain = Crypto::decrypt(s.blob(2), s.bytes(2), info_->data, info_->length, uuid.c_str(), false);
        if (!plain)
            continue; // refused outright: not an entry of this vault's form
        auto record = std::make_unique<PasswordHistoryRecord>();
        record->uuid = uuid;
        record->password = makeSecureString(nullptr);
        // A length of zero or less skips the copy, since a negative one cast to size_t would
        // become huge. The entry is still listed, with the empty password set above.
        if (plain->length > 0)
            record->password->assign(reinterpret_cast<const char*>(plain->data), static_cast<size_t>(plain->length));
        record->createdAt = s.integer64(3);
        record->domain = s.text(4);
        records.push_back(std::move(record));
    }
    return records;
}

bool PasswordGenerator::clearPasswordHistory()
{
    // There is no where clause: every row is blanked and marked, and keeps its uuid and
    // created_at.
    db::Statement s(connection_, "update password_history set password='',domain='',deleted=1");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of deleting all password generator history."
                             << db::errorText(connection_);
        return false;
    }
    if (!s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of deleting all password generator history."
                             << db::errorText(connection_);
        return false;
    }
    return true;
}

} // namespace Kelvra
