/*
 * Keeps an encrypted SQLite database with two tables: preferences per vault, and a hash and
 * initial for password fields. open has to succeed before the other calls can do their work. The
 * public methods that use the connection hold mutex_ for their whole run; helpers ending in Locked
 * expect it to be held already. After a successful change to the identical_passwords rows, the
 * vaults concerned get the current time in preferences, where stringForKey can read it.
 */
#include "records/SecureSettings.h"

#include "db/ParamList.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "utils/Log.h"
#include "utils/Clock.h"

#include <sqlcipher/sqlite3.h>

#include <set>

namespace Kelvra {

namespace {

constexpr const char* kTag = "SecureSettings";
constexpr const char* kLastUpdate = "LASTUPDATE:";

// The unique rule on the second table is what makes the replace in identical_fill_passwords
// overwrite a field's earlier row.
const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS preferences(ID INTEGER PRIMARY KEY AUTOINCREMENT,key TEXT,value TEXT,"
    "vault TEXT default 'primary')",
    "CREATE TABLE IF NOT EXISTS identical_passwords(vault_uuid TEXT NOT NULL, item_uuid TEXT NOT NULL, "
    "item_field_uid INTEGER NOT NULL, hash TEXT NOT NULL, initial TEXT NOT NULL, "
    "unique(vault_uuid,item_uuid,item_field_uid))",
};

// Keeps the order of first appearance: vaults A, B, A give A, B, so each is stamped once.
std::vector<std::string> distinctVaults(const std::vector<AuditPasswordField>& entries)
{
    std::set<std::string> seen;
    std::vector<std::string> out;
    for (const auto& e : entries)
        if (seen.insert(e.vaultUuid).second)
            out.push_back(e.vaultUuid);
    return out;
}

} // namespace

SecureSettings& SecureSettings::instance()
{
    static SecureSettings settings;
    return settings;
}

SecureSettings::~SecureSettings() = default;

bool SecureSettings::open(const std::string& path, const SecureString& password)
{
    std::lock_guard<std::mutex> lock(mutex_);
    db::closeConnection(connection_);
    std::string error;
    db::ConnectionPtr connection = db::openConnection(path, &error);
    if (!connection) {
        KLOG(LogDebug, kTag) << "Error opening secure settings:" << error;
        return false;
    }
    // The key has to be set before any other statement, and the compatibility setting before the
    // first read. sqlite3_key accepts a wrong key without complaint, so the count on
    // sqlite_master, the first real read, is what shows it.
    sqlite3* db = connection.get();
    // A refused key would leave the file unencrypted: never go on without one.
    const bool keyed = !password.empty() &&
                       sqlite3_key(db, password.data(), static_cast<int>(password.size())) == SQLITE_OK &&
                       db::exec(db, "PRAGMA cipher_compatibility = 3;") &&
                       db::exec(db, "SELECT count(*) FROM sqlite_master;");
    bool ok = keyed;
    for (const char* sql : kTables)
        ok = ok && db::exec(db, sql);
    if (!ok) {
        KLOG(LogDebug, kTag) << "Error opening secure settings:" << db::errorText(db);
        return false;
    }
    // Only a connection that is keyed and has both tables is kept; after a failure above, the new
    // one is dropped.
    connection_ = std::move(connection);
    return true;
}

// Nothing open counts as success, so a second close does no harm.
bool SecureSettings::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connection_) {
        KLOG(LogDebug, kTag) << "secure settings database is not open";
        return true;
    }
    return db::closeConnection(connection_) == SQLITE_OK;
}

bool SecureSettings::isOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connection_ != nullptr;
}

// An empty result can mean an absent key, a failed query or a stored empty text.
std::string SecureSettings::stringForKey(const std::string& key, const std::string& vaultUuid)
{
    std::lock_guard<std::mutex> lock(mutex_);
    db::Statement s(connection_.get(), "select value from preferences where key=? and vault=?");
    if (!s || !s.bind(1, key) || !s.bind(2, vaultUuid) || s.step() != db::Statement::Step::Row)
        return {};
    return s.text(0);
}

// Needs mutex_ held by the caller; a std::mutex must not be locked twice by one thread. The table
// has no unique rule on key and vault, so a look-up chooses between update and insert.
bool SecureSettings::setStringForKeyLocked(const std::string& key, const std::string& value,
                                           const std::string& vaultUuid)
{
    bool exists = false;
    {
        db::Statement s(connection_.get(), "select ID from preferences where key=? and vault=?");
        exists = s && s.bind(1, key) && s.bind(2, vaultUuid) && s.step() == db::Statement::Step::Row;
    }
    // Both texts take value, key and vault in that order, so one set of binds serves either.
    db::Statement s(connection_.get(), exists ? "update preferences set value=? where key=? and vault=?"
                                        : "insert into preferences(value,key,vault) values(?,?,?)");
    return s && s.bind(1, value) && s.bind(2, key) && s.bind(3, vaultUuid) && s.run();
}

// For vault "primary" the key is "LASTUPDATE:primary" and the value is the seconds as text.
// Results are ignored, so a failed stamp does not turn a finished change into a failure.
void SecureSettings::stampVaultsLocked(const std::vector<std::string>& vaultUuids)
{
    const std::string now = std::to_string(currentTimeSeconds());
    for (const auto& vault : vaultUuids)
        setStringForKeyLocked(kLastUpdate + vault, now, vault);
}

bool SecureSettings::identical_fill_passwords(const std::vector<AuditPasswordField>& entries)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connection_)
        return false;
    if (entries.empty())
        return true;
    db::Transaction tx(connection_.get());
    if (!tx.active())
        return false;
    // The values go in by position, so the binds below must follow the column order of the table.
    db::Statement s(connection_.get(), "replace into identical_passwords values (?,?,?,?,?)");
    if (!s) {
        KLOG(LogDebug, "Kelvra::SecureSettings::identical_fill_passwords")
            << "Error while preparing query: " << db::errorText(connection_.get());
        return false;
    }
    // The reset readies the one prepared statement for the next entry; SQLite refuses new binds on
    // a statement that has run and was not reset.
    for (const auto& e : entries) {
        if (!s.bind(1, e.vaultUuid) || !s.bind(2, e.itemUuid) || !s.bind(3, e.fieldUid) || !s.bind(4, e.hash) ||
            !s.bind(5, e.initial) || !s.run() || !s.reset()) {
            KLOG(LogDebug, "Kelvra::SecureSettings::identical_fill_passwords")
                << "Error executing query: " << db::errorText(connection_.get());
            return false;
        }
    }
    if (!tx.commit())
        return false;
    // Stamped only after the commit, so a failed batch leaves the vault times as they were.
    stampVaultsLocked(distinctVaults(entries));
    return true;
}

bool SecureSettings::remove_from_identical(const std::string& vaultUuid)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connection_)
        return false;
    db::Statement s(connection_.get(), "delete from identical_passwords where vault_uuid=?");
    if (!s || !s.bind(1, vaultUuid) || !s.run()) {
        KLOG(LogDebug, "Kelvra::SecureSettings::remove_from_identical")
            << "Error removing data from identical passwords table." << db::errorText(connection_.get());
        return false;
    }
    stampVaultsLocked({vaultUuid});
    return true;
}

// An empty vault or list gives false here, while the overload for entries returns true for an
// empty list.
bool SecureSettings::remove_from_identical(const std::string& vaultUuid, const std::vector<std::string>& itemUuids)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connection_ || vaultUuid.empty() || itemUuids.empty())
        return false;
    db::Transaction tx(connection_.get());
    // One bound parameter goes to the vault, hence the - 1: under a limit of 999, 1500 uuids would
    // go as 998 and 502. The chunks share one transaction.
    const bool ok = tx.active() && db::forEachChunk(itemUuids, db::kMaxBoundParameters - 1, [&](auto first, auto last) {
        db::Statement s(connection_.get(), "delete from identical_passwords where vault_uuid=? and item_uuid in (" +
                                         db::placeholders(static_cast<size_t>(last - first)) + ")");
        bool bound = s && s.bind(1, vaultUuid);
        int index = 2;
        for (auto it = first; bound && it != last; ++it)
            bound = s.bind(index++, *it);
        return bound && s.run();
    });
    if (!ok || !tx.commit()) {
        KLOG(LogDebug, "Kelvra::SecureSettings::remove_from_identical")
            << "Error removing data from identical passwords table." << db::errorText(connection_.get());
        return false;
    }
    stampVaultsLocked({vaultUuid});
    return true;
}

bool SecureSettings::remove_from_identical(const std::vector<AuditPasswordField>& entries)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connection_)
        return false;
    if (entries.empty())
        return true;
    db::Transaction tx(connection_.get());
    db::Statement s(connection_.get(),
                    "delete from identical_passwords where vault_uuid=? and item_uuid=? and item_field_uid=?");
    if (!tx.active() || !s)
        return false;
    // An entry that fails is logged and the rest go on; from here the result depends on the commit
    // alone. The reset runs in either case, so that the next entry can bind.
    for (const auto& e : entries) {
        if (!s.bind(1, e.vaultUuid) || !s.bind(2, e.itemUuid) || !s.bind(3, e.fieldUid) || !s.run()) {
            KLOG(LogDebug, "Kelvra::SecureSettings::remove_from_identical")
                << "Error removing data from identical passwords table." << db::errorText(connection_.get());
        }
        s.reset();
    }
    if (!tx.commit()) {
        KLOG(LogDebug, "Kelvra::SecureSettings::remove_from_identical")
            << "Error removing data from identical passwords table." << tx.error();
        return false;
    }
    stampVaultsLocked(distinctVaults(entries));
    return true;
}

} // namespace Kelvra
