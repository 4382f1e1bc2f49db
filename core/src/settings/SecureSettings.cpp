/*
 * Creates, opens and closes the encrypted settings database and keeps the audit store tied to its
 * connection. create and openDatabase take the lock and both end in openLocked, which keys a local
 * connection, proves the key with a read and only then publishes it in connection_ and open_. The
 * audit store gets the handle next, then the tables are made and the bundled data is loaded.
 * Closing clears open_, detaches the audit store and closes the connection last. Functions ending
 * in Locked expect the caller to hold mutex_.
 */
#include "settings/SecureSettings.h"

#include "audit/AndAppAssociationChecker.h"
#include "audit/AuditTower.h"
#include "audit/BreachChecker.h"
#include "audit/TwoFAChecker.h"
#include "db/Statement.h"
#include "settings/SecureSettingsAccess.h"
#include "utils/Hex.h"
#include "utils/Log.h"
#include "utils/Random.h"
#include "utils/Utility.h"

#include <sqlcipher/sqlite3.h>

namespace Kelvra {

namespace {

constexpr const char* kTag = "SecureSettings";
constexpr int kPassphraseBytes = 32;
// SQLite reads a negative cache_size as KiB instead of pages, so -32768 asks for 32 MiB.
constexpr int kCacheKiB = 32 * 1024;

struct TableStatement {
    const char* sql;
    const char* failure;
};

const TableStatement kTables[] = {
    {"CREATE TABLE IF NOT EXISTS preferences(ID INTEGER PRIMARY KEY AUTOINCREMENT,key TEXT,value TEXT,"
     "vault TEXT default 'primary')",
     "Error creating preferences table."},
    {"CREATE TABLE IF NOT EXISTS favicon_urls(domain TEXT UNIQUE NOT NULL,updated_at INTEGER NOT NULL,"
     "url TEXT NOT NULL,status INTEGER NOT NULL,extra TEXT DEFAULT '', UNIQUE(domain) ON CONFLICT REPLACE)",
     "Error creating fav icon urls table."},
    {"CREATE TABLE IF NOT EXISTS identical_passwords(vault_uuid TEXT NOT NULL, item_uuid TEXT NOT NULL, "
     "item_field_uid INTEGER NOT NULL, hash TEXT NOT NULL, initial TEXT NOT NULL, "
     "unique(vault_uuid,item_uuid,item_field_uid))",
     "Error creating identical passwords table."},
};

} // namespace

SecureSettings& SecureSettings::instance()
{
    // Allocated once and not deleted, so the lock stays usable during process exit; the connection
    // is closed by close(), not by a destructor.
    static SecureSettings* settings = new SecureSettings();
    return *settings;
}

SecureSettings::~SecureSettings() = default;

std::unique_ptr<SecureString> SecureSettings::create(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The passphrase comes first: when the generator fails, the old file stays.
    const auto bytes = randomBytes(kPassphraseBytes);
    if (!bytes || bytes->length != kPassphraseBytes) {
        KLOG(LogDebug, kTag) << "No random passphrase: the settings database is not created.";
        return nullptr;
    }
    // Two hex digits per byte: 32 random bytes must give 64 characters, or no database is made.
    auto passphrase = toSecureHexString(bytes.get());
    if (!passphrase || passphrase->size() != 2 * kPassphraseBytes)
        return nullptr;
    // openLocked does not look at open_, so a live connection has to be closed here before its
    // file is deleted.
    if (open_)
        closeLocked();
    // A journal left by the old file would be rolled back into the new one.
    Utility::deleteFileAtPath(path);
    Utility::deleteFileAtPath(path + "-journal");
    // This comes after the deletes, so a null result here does not mean the old file is still
    // there.
    if (openLocked(path, *passphrase) != OpenStatus::Opened)
        return nullptr;
    return passphrase;
}

bool SecureSettings::open(const std::string& path, const SecureString& passphrase)
{
    // Folds WrongKey and Failed into one false; a caller deciding whether to replace the file
    // needs openDatabase.
    return openDatabase(path, passphrase) == OpenStatus::Opened;
}

SecureSettings::OpenStatus SecureSettings::openDatabase(const std::string& path, const SecureString& passphrase)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Neither path nor passphrase is compared with the open database, so Opened here does not
    // confirm the passphrase.
    if (open_) {
        KLOG(LogDebug, kTag) << " ALREADY OPEN!!";
        return OpenStatus::Opened;
    }
    return openLocked(path, passphrase);
}

SecureSettings::OpenStatus SecureSettings::openLocked(const std::string& path, const SecureString& passphrase)
{
    KLOG(LogDebug, kTag) << "settings database exists:" << Utility::isFile(path);
    std::string error;
    db::ConnectionPtr connection = db::openConnection(path, &error);
    if (!connection) {
        KLOG(LogDebug, kTag) << "error in opening sqlcipher database:" << error;
        return OpenStatus::Failed;
    }
    sqlite3* handle = connection.get();
    // Without a key SQLCipher would write the settings in the clear.
    if (passphrase.empty()) {
        KLOG(LogDebug, kTag) << "error in opening sqlcipher database: no passphrase";
        return OpenStatus::WrongKey;
    }
    // This only hands over the key; a wrong one is still accepted and shows at the first read
    // below.
    if (sqlite3_key(handle, passphrase.data(), static_cast<int>(passphrase.size())) != SQLITE_OK) {
        KLOG(LogDebug, kTag) << "error in opening sqlcipher database:" << db::errorText(handle);
        return OpenStatus::Failed;
    }
    // Has to run after the key is set and before the first read: it selects the SQLCipher 3 page
    // and key-derivation settings, without which a file in that format does not decrypt.
    if (!db::exec(handle, "PRAGMA cipher_compatibility = 3;", &error)) {
        KLOG(LogDebug, "VAULT") << "error in Operating in compatiblity mode. Error: " << error;
        return OpenStatus::Failed;
    }
    if (!db::exec(handle, "SELECT count(*) FROM sqlite_master;", &error)) {
        // "Not a database" is how a wrong key shows; anything else (busy, I/O,
        // permissions) says nothing about the passphrase.
        const bool wrongKey = (sqlite3_extended_errcode(handle) & 0xff) == SQLITE_NOTADB;
        KLOG(LogDebug, kTag) << "error in executing master query from sqlcipher database:" << error;
        // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266
        // & 0xff is 10, SQLITE_IOERR, which gives Failed.
        return wrongKey ? OpenStatus::WrongKey : OpenStatus::Failed;
    }
    // The cache and identical-password tables take a row per item; with the default
    // 2 MB page cache a large import re-reads and re-decrypts their index pages.
    db::exec(handle, "PRAGMA cache_size = -" + std::to_string(kCacheKiB) + ";");
    // Both members must be set before the calls below, since db() reads connection_ and
    // createTablesLocked refuses while open_ is false.
    connection_ = std::move(connection);
    open_ = true;
    auto& tower = AuditTower::getInstance();
    tower.setSettings(std::make_shared<SecureSettingsAccess>());
    tower.setDatabase(db(), &mutex_);
    // The result does not change the outcome: Opened speaks for the key and the connection, not
    // for the tables.
    createTablesLocked();
    tower.loadBundledData();
    return OpenStatus::Opened;
}

bool SecureSettings::close()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return closeLocked();
}

bool SecureSettings::closeLocked()
{
    if (!open_) {
        KLOG(LogDebug, kTag) << "already closed";
        return false;
    }
    open_ = false;
    // The reference store lets go of the handle before it goes away.
    AuditTower::getInstance().setDatabase(nullptr);
    const int rc = db::closeConnection(connection_);
    KLOG(LogDebug, kTag) << "close result:" << rc;
    // True means that a database was open; the close code is only logged.
    return true;
}

bool SecureSettings::isOpen() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return open_;
}

bool SecureSettings::createTables()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return createTablesLocked();
}

bool SecureSettings::createTablesLocked()
{
    if (!open_)
        return false;
    bool ok = true;
    // A failure does not end the loop, so each failing table is logged, but the audit tables are
    // then not attempted.
    for (const auto& table : kTables) {
        std::string error;
        if (!db::exec(db(), table.sql, &error)) {
            KLOG(LogDebug, kTag) << table.failure << error;
            ok = false;
        }
    }
    if (!ok)
        return false;
    auto& tower = AuditTower::getInstance();
    tower.registerChecker<BreachChecker>();
    tower.registerChecker<TwoFAChecker>();
    tower.registerChecker<AndAppAssociationChecker>();
    // An exception becomes false here, so it cannot leave openLocked after open_ has been set.
    try {
        return tower.createTables();
    } catch (const std::exception& error) {
        KLOG(LogDebug, kTag) << "audit tables:" << error.what();
        return false;
    }
}

bool SecureSettings::withConnection(const std::function<bool(sqlite3*)>& fn)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An empty fn gives false instead of throwing std::bad_function_call.
    if (!open_ || !fn)
        return false;
    return fn(db());
}

} // namespace Kelvra
