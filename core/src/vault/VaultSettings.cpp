/*
 * Keeps two tables in a vault's database: preferences, addressed by vault and key, and shared
 * passwords, addressed by uuid. Preference values are encrypted on the way in and decrypted on the
 * way out with the same key data and sync uuid, so both must match between a write and a later
 * read. The integer variants store decimal text through the same path. Shared passwords are bound
 * as given and are never deleted as rows here, only marked, and the listings skip marked ones.
 * createTables has to have succeeded on the connection before the other methods can work.
 */
#include "vault/VaultSettings.h"

#include "db/ParamList.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "utils/Clock.h"
#include "utils/Crypto.h"
#include "utils/Log.h"
#include "utils/MemoryCipher.h"
#include "utils/Uuid.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace Kelvra {

namespace {

constexpr const char* kTag = "VaultSettings";

// The result is never null: a length of 0 gives an empty string without touching `data`, which
// SQLite hands out as null for an empty blob.
std::unique_ptr<SecureString> secureText(const void* data, size_t length)
{
    auto text = makeSecureString(nullptr);
    if (length > 0)
        text->assign(static_cast<const char*>(data), length);
    return text;
}

} // namespace

// The connection is a plain pointer that is used but not closed here, so it must stay open for as
// long as this object is used. The key data is shared and may be null; preferences then read as
// their defaults and can't be written.
VaultSettings::VaultSettings(sqlite3* connection, std::shared_ptr<SecureMemory::ByteArray> info,
                             const std::string& syncUuid)
    : connection_(connection), info_(std::move(info)), syncUuid_(syncUuid)
{
}

// The second table is attempted even when the first fails, so one call logs both errors; the
// result is true only if both statements ran. IF NOT EXISTS makes repeated calls harmless to
// existing rows.
bool VaultSettings::createTables()
{
    std::string error;
    bool ok = true;
    if (!db::exec(connection_,
                  "CREATE TABLE IF NOT EXISTS preferences(ID INTEGER PRIMARY KEY AUTOINCREMENT,vault TEXT,key TEXT,"
                  "value BLOB,UNIQUE(vault,key) ON CONFLICT REPLACE);",
                  &error)) {
        KLOG(LogDebug, kTag) << "Error creating preferences table." << error;
        ok = false;
    }
    if (!db::exec(connection_,
                  "CREATE TABLE IF NOT EXISTS share_info(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT UNIQUE NOT "
                  "NULL,title TEXT,value TEXT,updated_at INTEGER,deleted INTEGER);",
                  &error)) {
        KLOG(LogDebug, kTag) << "Error creating TABLE_SHARE_INFO table." << error;
        ok = false;
    }
    return ok;
}

// Falls back to `defaultValue` when the query can't be prepared, no row matches, the key data is
// absent, or the value is empty or doesn't decrypt. An empty default means null, so callers must
// check the pointer. A stored empty text can't be told from an absent one.
std::unique_ptr<SecureString> VaultSettings::getPreference(const std::string& key, const std::string& vault,
                                                           const std::string& defaultValue, bool secureMemory)
{
    std::unique_ptr<SecureString> result;
    db::Statement s(connection_, "select value from preferences where key=? and vault=?");
    if (!s || !s.bind(1, key) || !s.bind(2, vault)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting preferences from database."
                             << db::errorText(connection_);
    } else {
        // UNIQUE(vault,key) leaves at most one row for a pair, so the loop normally runs once.
        while (s.step() == db::Statement::Step::Row) {
            if (!info_)
                break;
            auto plain =
                Crypto::decrypt(s.blob(0), s.bytes(0), info_->data, info_->length, syncUuid_.c_str(), secureMemory);
            // A value that does not open (wrong key, damaged blob) reads as absent.
            if (plain && plain->length >= 1)
                result = secureText(plain->data, static_cast<size_t>(plain->length));
        }
    }
    if (result)
        return result;
    if (!defaultValue.empty())
        return makeSecureString(defaultValue.c_str());
    return nullptr;
}

int32_t VaultSettings::getPreferenceInt(const std::string& key, const std::string& vault)
{
    // The default "0" makes an absent preference parse as 0, the same value that unreadable text
    // gives.
    auto text = getPreference(key, vault, "0", true);
    if (!text)
        return 0;
    // strtol reports overflow only through errno and doesn't clear it on success, so an old ERANGE
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text->c_str(), &end, 10);
    // The bounds check matters where long has 64 bits: "3000000000" parses there but exceeds
    // INT32_MAX, so 0 is returned. Where long has 32 bits, ERANGE catches it. Only the leading
    // digits count, so "12abc" gives 12.
    if (end == text->c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        KLOG(LogDebug, kTag) << (end == text->c_str() ? "stoi" : "stoi argument out of range");
        return 0;
    }
    return static_cast<int32_t>(value);
}

bool VaultSettings::setPreference(const std::string& key, const SecureString& value, const std::string& vault)
{
    // Looks for the row first so that an existing preference is updated in place and keeps its ID;
    // an insert would replace the row through the conflict clause and give it a new one. The inner
    // scope destroys the select statement before the write is prepared.
    bool exists = false;
    {
        db::Statement s(connection_, "select value from preferences where key=? and vault=?");
        exists = s && s.bind(1, key) && s.bind(2, vault) && s.step() == db::Statement::Step::Row;
    }
    // Both statements start with vault, key and value, so parameters 1 to 3 are bound alike. The
    // update then needs key and vault again as 4 and 5, in the opposite order, for its WHERE
    // clause.
    db::Statement s(connection_, exists ? "update preferences set vault=?,key=?,value=? where key=? and vault=?"
                                        : "INSERT INTO preferences(vault,key,value) VALUES(?,?,?);");
    if (!s)
        return false;
    if (!s.bind(1, vault) || !s.bind(2, key))
        return false;
    std::unique_ptr<SecureMemory::ByteArray> sealed;
    if (info_)
        sealed = Crypto::encrypt(value.c_str(), static_cast<int32_t>(std::strlen(value.c_str())), info_->data,
                                 info_->length, syncUuid_.c_str());
    // Without key data `sealed` is still null here, so the call fails before anything is written
    // and an older value stays in place.
    if (!sealed || sealed->length <= 0) {
        KLOG(LogDebug, kTag) << "Unable to encrypt the preferences value";
        return false;
    }
    bool bound = s.bindBlob(3, sealed->data, sealed->length);
    if (exists)
        bound = bound && s.bind(4, key) && s.bind(5, vault);
    if (!bound || !s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of adding/updating preferences." << db::errorText(connection_);
        return false;
    }
    return true;
}

bool VaultSettings::setPreferenceInt(const std::string& key, int32_t value, const std::string& vault)
{
    return setPreference(key, *makeSecureString(std::to_string(value).c_str()), vault);
}

// Values beyond 32 bits must be read back as text with getPreference: getPreferenceInt returns 0
// for 1700000000000.
bool VaultSettings::setPreferenceInt64(const std::string& key, int64_t value, const std::string& vault)
{
    return setPreference(key, *makeSecureString(std::to_string(value).c_str()), vault);
}

bool VaultSettings::addSharedPassword(const std::string& title, const SecureString& value)
{
    const std::string sql = "INSERT INTO share_info(uuid,title,value,updated_at,deleted) VALUES(?,?,?,?,?);";
    db::Statement s(connection_, sql);
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of adding shared password.." << sql
                             << db::errorText(connection_);
        return false;
    }
    // The chain stops at the first bind that fails, so the insert runs only with all five
    // parameters set. Each call makes a new uuid, so sharing the same title twice gives two rows.
    const bool ok = s.bind(1, newUuidString()) && s.bind(2, title) &&
                    s.bind(3, value.data(), static_cast<int>(value.size())) && s.bind(4, currentTimeSeconds()) &&
                    s.bind(5, 0) && s.run();
    if (!ok) {
        KLOG(LogDebug, kTag) << "Error executing query of adding shared password." << db::errorText(connection_);
    }
    return ok;
}

// Marks rows as deleted instead of removing them, and moves updated_at to the time of the removal.
// An empty list returns false. True means the updates were committed, not that every uuid had a
// row, as an update that matches nothing still succeeds.
bool VaultSettings::removeSharedPasswords(const std::vector<std::string>& uuids)
{
    if (uuids.empty())
        return false;
    const int64_t now = currentTimeSeconds();
    db::Transaction tx(connection_);
    // One parameter of each statement is taken by updated_at, hence the limit less 1: with a limit
    // of 999, 2000 uuids would go in chunks of 998, 998 and 4. The shared transaction is committed
    // only if all chunks succeed.
    const bool ok = tx.active() && db::forEachChunk(uuids, db::kMaxBoundParameters - 1, [&](auto first, auto last) {
                        db::Statement s(connection_, "update share_info set updated_at=?,deleted=1 where uuid in (" +
                                                         db::placeholders(static_cast<size_t>(last - first)) + ")");
                        if (!s) {
                            KLOG(LogDebug, kTag) << "Error while preparing query of removing shared passwords."
                                                 << db::errorText(connection_);
                            return false;
                        }
                        // The uuids start at parameter 2, after the time.
                        if (!s.bind(1, now) || !db::bindTexts(s, 2, first, last) || !s.run()) {
                            KLOG(LogDebug, kTag)
                                << "Error executing query of shared passwords." << db::errorText(connection_);
                            return false;
                        }
                        return true;
                    });
    return ok && tx.commit();
}

// Newest change first. A failed query gives an empty array, just as having no shared passwords
// does, so callers can't tell the two apart.
nlohmann::json VaultSettings::getAllSharedPasswords()
{
    nlohmann::json list = nlohmann::json::array();
    db::Statement s(connection_, "select ID,uuid,title,value,updated_at,deleted from share_info where deleted=0 "
                                 "order by updated_at desc");
    if (!s) {
        KLOG(LogDebug, "FolderManager") << "Error while preparing query of getAllSharedPasswords from database."
                                        << db::errorText(connection_);
        return list;
    }
    while (s.step() == db::Statement::Step::Row) {
        // Columns count from 0 and ID is selected first, so value is column 3. It passes through a
        // SecureString and enters the JSON only as MemoryCipher text, so a reader of the list has
        // to decrypt it.
        auto value = secureText(s.blob(3), static_cast<size_t>(s.bytes(3)));
        list.push_back({{"uuid", s.text(1)},
                        {"title", s.text(2)},
                        {"value", MemoryCipher::instance().encryptText(*value)},
                        {"updated_at", s.integer64(4)}});
    }
    return list;
}

// The same rows and order as getAllSharedPasswords, but with the values as plain SecureStrings and
// without uuid or title. No entry is null; an empty value gives an empty string.
std::vector<std::unique_ptr<SecureString>> VaultSettings::getAllSharedPasswordValues()
{
    std::vector<std::unique_ptr<SecureString>> values;
    db::Statement s(connection_, "select ID,uuid,title,value,updated_at,deleted from share_info where deleted=0 "
                                 "order by updated_at desc");
    if (!s) {
        KLOG(LogDebug, "FolderManager") << "Error while preparing query of getAllSharedPasswords from database."
                                        << db::errorText(connection_);
        return values;
    }
    while (s.step() == db::Statement::Step::Row)
        values.push_back(secureText(s.blob(3), static_cast<size_t>(s.bytes(3))));
    return values;
}

} // namespace Kelvra
