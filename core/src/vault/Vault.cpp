/*
 * Manages one vault: its encrypted database and the vault.json beside it, from creation or opening
 * through password changes to closing. create and unlock derive a raw key from the password, the
 * key file and the salt; unlock hands it to open, which checks the file and the identity before
 * initManagers builds the managers on the shared connection. isOpen_ says that the connection is
 * keyed, ready_ that the managers may be used, and the second is set only after the first. The two
 * autofill caches live as long as the vault and are handed the connection, or null, as it opens
 * and closes.
 */
#include "vault/Vault.h"

#include "audit/SecurityInspector.h"
#include "db/DamagedReads.h"
#include "db/Statement.h"
#include "records/AttachmentManager.h"
#include "records/FolderManager.h"
#include "records/IconManager.h"
#include "records/TemplatesManager.h"
#include "utils/Clock.h"
#include "utils/Config.h"
#include "utils/Crypto.h"
#include "utils/FileUtils.h"
#include "utils/Log.h"
#include "utils/Random.h"
#include "utils/SqlRegexp.h"
#include "utils/Utility.h"
#include "utils/Uuid.h"
#include "vault/AutoFillPkgCacheMgr.h"
#include "vault/ItemManager.h"
#include "vault/LoginCacheManager.h"
#include "vault/OpenResult.h"
#include "vault/PasswordGenerator.h"
#include "vault/SoundFileRecord.h"
#include "vault/VaultDamage.h"
#include "vault/VaultIdentity.h"
#include "vault/VaultSettings.h"

#include <nlohmann/json.hpp>

#include <sqlcipher/sqlite3.h>

#include <cstring>

namespace Kelvra {

namespace {

constexpr const char* kTag = "Vault";
constexpr int32_t kDefaultIterations = 100000;
constexpr int32_t kPasswordChangedFlag = 512;
// This makes 65536 KiB, or 64 MiB. initManagers passes it with a minus sign because a negative
// cache_size counts KiB and a positive one counts pages.
constexpr int kCacheKiB = 64 * 1024;
// Given to a vault whose vault.json was lost and is written again.
constexpr const char* kRecoveredName = "Recovered vault";
// open and metaErrorText compare metaError_ with this text to tell a bad iteration count from
// other errors, so both depend on readMetaFile storing it unchanged.
constexpr const char* kIterationsError = "vault.json: kdf_iter out of range";

std::string deviceName() { return Config::getInstance().getDeviceName(); }

} // namespace

// Only looks at the files; no connection exists until create or open makes one.
Vault::Vault(const std::string& folderPath, const std::string& fileBaseName, const std::string& uuid)
    : folderPath_(folderPath), fileBaseName_(fileBaseName), uuid_(uuid)
{
    if (Utility::isFile(getDatabasePath())) {
        databaseExists_ = true;
        if (Utility::isFile(getMetaFilePath())) {
            // The result is not needed here: a failure stays in metaError_, which unlock and open
            // look at.
            readMetaFile();
        } else {
            KLOG(LogDebug, kTag) << " )))))))))))  META JSON FILE NOT FOUND ((((((((((((  " << getMetaFilePath();
            setDefaultMeta();
            // Makes the next successful open write a new vault.json in refreshMetaFileAfterOpen.
            metaMissing_ = true;
        }
    } else {
        databaseExists_ = false;
        setDefaultMeta();
    }
    // Both caches start without a connection and share the vault's mutex, so their refreshes and
    // the vault's own work exclude each other.
    loginCache_ = std::make_unique<LoginCacheManager>(nullptr, uuid_, &mutex_);
    packageCache_ = std::make_unique<AutoFillPkgCacheMgr>(nullptr, uuid_, &mutex_);
}

Vault::~Vault()
{
    // A running refresh takes the vault's lock, which goes before the caches do.
    loginCache_->waitForRefreshes();
    packageCache_->waitForRefreshes();
    close();
}

// Leaves the vault's name alone, which is how refreshMetaFileAfterOpen can find it empty after a
// lost vault.json.
void Vault::setDefaultMeta()
{
    meta_.version = kVaultDatabaseVersion;
    meta_.encryption_algo = "aes-256-cbc";
    meta_.kdf_algo = "pbkdf2";
    meta_.kdf_iter = kDefaultIterations;
    meta_.have_keyfile = 0;
    keyFilePath_.clear();
    meta_.last_modified_device = meta_.last_password_changing_device = deviceName();
    meta_.last_modified_time = meta_.last_password_changed_time = currentTimeSeconds();
}

bool Vault::readMetaFile()
{
    // A file that cannot be read or lacks a value is this vault's error: the
    // meta values stay as they were (no iteration count, so no unlock).
    const nlohmann::json meta = FileUtils::readJSONFromFilePath(getMetaFilePath());
    std::string error;
    if (!meta.is_object()) {
        metaError_ = "vault.json cannot be read";
    } else if (!VaultMeta::fromJson(meta, meta_, &error)) {
        metaError_ = "vault.json: " + error;
    } else if (meta_.kdf_iter < kMinimumVaultIterations || meta_.kdf_iter > kMaximumVaultIterations) {
        metaError_ = kIterationsError;
    } else {
        metaError_.clear();
        metaMissing_ = false;
        const auto count = meta.find("vault_items_count");
        // -1 stands for a missing or non-integer count. No real count equals it, so the next open
        // writes the file again.
        storedItemsCount_ = count != meta.end() && count->is_number_integer() ? count->get<int64_t>() : -1;
        return true;
    }
    KLOG(LogDebug, kTag) << metaError_ << getMetaFilePath();
    return false;
}

nlohmann::json Vault::getMetaJson() const
{
    nlohmann::json meta = meta_.toJson(uuid_);
    // The counts come from managers that may not exist before the vault is ready, so a file saved
    // earlier lacks them.
    if (ready_) {
        meta["vault_items_count"] = itemManager_->getActiveItemsCount();
        meta["vault_att_count"] = attachmentManager_->getAttachmentCount();
    }
    return meta;
}

bool Vault::saveMetaFile() { return writeJSONToFilePath(getMetaFilePath(), getMetaJson()); }

std::unique_ptr<SecureMemory::ByteArray> Vault::prepare_key_for_cipher(const SecureString& password,
                                                                       const SecureMemory::ByteArray* keyFileData,
                                                                       int iterations)
{
    // SQLCipher keeps a database's salt in its first 16 bytes; a raw key that
    // carries a salt must carry that one.
    std::unique_ptr<SecureMemory::ByteArray> salt =
        databaseExists_ ? Utility::readFirstBytesFromFile(getDatabasePath(), Crypto::kSaltLength)
                        : randomBytes(Crypto::kSaltLength);
    // A file too short to hold a whole salt gives no key. unlock reports that as NoDatabase, and
    // create discards what it made.
    if (!salt || salt->length != Crypto::kSaltLength)
        return nullptr;
    KLOG(LogDebug, "Vault:") << "deriving the database key";
    // An empty key file counts as none, the same rule by which have_keyfile is set.
    const bool withKeyFile = keyFileData && keyFileData->length > 0;
    return Crypto::kdf(password.c_str(), static_cast<int32_t>(std::strlen(password.c_str())),
                       withKeyFile ? keyFileData->data : nullptr, withKeyFile ? keyFileData->length : 0, salt->data,
                       iterations, true);
}

void Vault::discardFailedCreate(bool removeMetaFile)
{
    // Nothing of a failed creation may stay behind: a stale database with
    // another salt would make every later creation at this path fail.
    ready_ = false;
    isOpen_ = false;
    databaseExists_ = false;
    // The connection is closed before the deletions, so that it no longer holds the files.
    db::closeConnection(connection_);
    Utility::deleteFileAtPath(getDatabasePath());
    Utility::deleteFileAtPath(getDatabasePath() + "-journal");
    SoundFileRecord(getDatabasePath()).clear();
    // Set by create only when there was no vault.json before it began; one that existed is not
    // deleted.
    if (removeMetaFile)
        Utility::deleteFileAtPath(getMetaFilePath());
}

std::unique_ptr<SecureMemory::ByteArray> Vault::create(const std::string& name, const std::string& icon,
                                                       const SecureString& password, const std::string& keyFilePath,
                                                       const SecureMemory::ByteArray* keyFileData, int iterations,
                                                       const std::string& encryptionAlgo, const std::string& kdfAlgo)
{
    // The disk is asked as well as the flag, because a database may have appeared since the
    // constructor looked.
    if (databaseExists_ || isOpen_ || Utility::isFile(getDatabasePath())) {
        KLOG(LogDebug, "VAULT") << "error in creating sqlcipher database:"
                                << "a database already exists at" << getDatabasePath();
        return nullptr;
    }
    // Must be read before saveMetaFile below, which writes the file and would make the answer true
    // in every case.
    const bool hadMetaFile = Utility::isFile(getMetaFilePath());
    meta_.vault_name = name;
    meta_.have_keyfile = keyFileData && keyFileData->length > 0 ? 1 : 0;
    meta_.kdf_iter = iterations;
    meta_.kdf_algo = kdfAlgo;
    meta_.encryption_algo = encryptionAlgo;
    meta_.version = kVaultDatabaseVersion;
    keyFilePath_ = keyFilePath;
    meta_.vault_icon = icon;
    meta_.last_password_changed_time = meta_.last_modified_time = currentTimeSeconds();
    meta_.creating_device = meta_.last_modified_device = meta_.last_password_changing_device = deviceName();
    saveMetaFile();

    std::string error;
    connection_ = db::openConnection(getDatabasePath(), &error, true);
    if (!connection_) {
        KLOG(LogDebug, "VAULT") << "error in creating sqlcipher database:" << error << getDatabasePath();
        discardFailedCreate(!hadMetaFile);
        return nullptr;
    }
    // databaseExists_ is still clear here, so the key gets a random salt instead of bytes read
    // from the new file. Setting the flag before this point would break the derivation.
    auto rawKey = prepare_key_for_cipher(password, keyFileData, iterations);
    if (!rawKey || rawKey->length <= 0) {
        discardFailedCreate(!hadMetaFile);
        return nullptr;
    }
    KLOG(LogDebug, kTag) << "raw key size:" << rawKey->length;
    if (!keyVaultConnection(connection_.get(), *rawKey)) {
        discardFailedCreate(!hadMetaFile);
        return nullptr;
    }
    isOpen_ = true;
    registerRegexpFunction(connection_.get());
    databaseExists_ = true;
    // The identity comes first because it sets info_ and syncUuid_, which initManagers passes on
    // to the managers.
    if (!createIdentity() || !initManagers()) {
        discardFailedCreate(!hadMetaFile);
        return nullptr;
    }
    ready_ = true;
    addVaultInfo(uuid_, password, *rawKey, keyFileData);
    return rawKey;
}

// Derives the raw key and opens with it. An iteration count of -1 means the one from vault.json,
// which must then be within range; any other value is used as given.
int Vault::unlock(const SecureString& password, const SecureMemory::ByteArray* keyFileData, int iterations)
{
    if (!databaseExists_)
        return OpenResult::NoDatabase;
    // A damaged count could make the derivation run for hours: refused before.
    if (iterations == -1 && !metaError_.empty())
        return refuseOpen(metaErrorText(), metaError_);
    if (iterations == -1)
        iterations = meta_.kdf_iter;
    auto rawKey = prepare_key_for_cipher(password, keyFileData, iterations);
    if (!rawKey)
        return OpenResult::NoDatabase;
    const int result = open(*rawKey);
    // Rewriting unchanged credentials would cost a synchronous write on every unlock.
    if (result == OpenResult::Ready && !storedCredentialsEqual(uuid_, password, *rawKey, keyFileData))
        addVaultInfo(uuid_, password, *rawKey, keyFileData);
    return result;
}

int Vault::open(const SecureMemory::ByteArray& rawKey)
{
    if (!databaseExists_)
        return OpenResult::NoDatabase;
    KLOG(LogDebug, "Vault:") << "open" << meta_.vault_name << uuid_;
    // Opening again starts from the closed state: the old connection goes and both flags are
    // cleared before any step that can fail.
    db::closeConnection(connection_);
    isOpen_ = false;
    ready_ = false;
    openError_.clear();
    // A raw key needs no iteration count: only a vault.json that cannot be read stops it.
    if (!metaError_.empty() && metaError_ != kIterationsError)
        return refuseOpen(metaErrorText(), metaError_);
    const std::string damage = damageOfDatabaseFile(getDatabasePath());
    if (!damage.empty())
        return refuseOpen(OpenError::kDatabaseDamaged, damage);
    // The full check reads every page: it runs only when the file changed
    // since it last passed. What is recorded is the file as it was before the
    // connection read it, so a file swapped during the check is not taken.
    const SoundFileRecord record(getDatabasePath());
    const bool knownSound = record.matches();
    const std::string opened = record.fingerprint();
    std::string error;
    connection_ = db::openConnection(getDatabasePath(), &error, false);
    if (!connection_) {
        KLOG(LogDebug, "VAULT") << "error in opening sqlcipher database:" << error;
        return OpenResult::Failed;
    }
    if (!keyVaultConnection(connection_.get(), rawKey)) {
        // A wrong key fails as "not a database"; a malformed schema means the key fit.
        const bool malformed = (sqlite3_errcode(connection_.get()) & 0xff) == SQLITE_CORRUPT;
        // The error code had to be read before this close, which ends the connection it belongs
        // to. The mask reduces an extended code to its primary one: 267 & 0xff is 11,
        // SQLITE_CORRUPT.
        db::closeConnection(connection_);
        return malformed ? refuseOpen(OpenError::kDatabaseDamaged, "the schema is malformed") : OpenResult::Failed;
    }
    if (!knownSound) {
        std::string problem;
        if (!passesQuickCheck(connection_.get(), &problem)) {
            db::closeConnection(connection_);
            // Without a record the next open runs the full check again.
            record.clear();
            return refuseOpen(OpenError::kDatabaseDamaged, problem);
        }
        record.storeIfUnchanged(opened);
    }
    isOpen_ = true;
    registerRegexpFunction(connection_.get());
    int result = checkVaultIdentity(connection_.get());
    // Version, sync uuid and info are taken over only from a database that passed as a current
    // vault.
    if (result == OpenResult::Ready && !readIdentity())
        result = OpenResult::Failed;
    // Splits the failures: one with a damage code closes the connection and sets openError_, any
    // other is returned below as plain Failed.
    if (result == OpenResult::Failed && db::isDamageCode(sqlite3_extended_errcode(connection_.get()))) {
        db::closeConnection(connection_);
        SoundFileRecord(getDatabasePath()).clear();
        isOpen_ = false;
        return refuseOpen(OpenError::kDatabaseDamaged, "the vault's identity cannot be read");
    }
    // For an older or newer version, or a file that is not a vault, the connection stays keyed and
    // isOpen_ stays set, but ready_ remains clear. Methods that need the managers must therefore
    // test ready_, not isOpen_.
    if (result != OpenResult::Ready)
        return result;
    initManagers();
    // Set before the steps below, since saveMetaFile writes the counts only for a ready vault.
    ready_ = true;
    db::watchConnection(connection_.get(), uuid_);
    if (uuid_ != kSyncUuid)
        refreshMetaFileAfterOpen();
    runTagsRepair();
    if (uuid_ != kSyncUuid)
        itemManager_->fixSyncSwappedFieldsIfPending();
    KLOG(LogDebug, "Vault:") << "opened" << meta_.vault_name << uuid_ << "at" << currentTimeSeconds();
    return result;
}

// The text goes to openError_ for the caller, while the detail is only logged. The result is
// Failed in every case, so refusals can be returned directly.
int Vault::refuseOpen(const char* text, const std::string& detail)
{
    KLOG(LogError, "VAULT") << "vault" << uuid_ << "not opened:" << detail;
    openError_ = text;
    return OpenResult::Failed;
}

const char* Vault::metaErrorText() const
{
    return metaError_ == kIterationsError ? OpenError::kIterationsOutOfRange : OpenError::kSettingsDamaged;
}

void Vault::refreshMetaFileAfterOpen()
{
    // A lost vault.json is written again from what the database opened with;
    // a count left behind by an interrupted write is brought up to date.
    if (metaMissing_ && meta_.vault_name.empty())
        meta_.vault_name = kRecoveredName;
    // Compares the count from vault.json with the database's own, so an open that finds both equal
    // writes nothing.
    if (metaMissing_ || storedItemsCount_ != itemManager_->getActiveItemsCount()) {
        // The remembered state changes only after a successful write, so a failed one is tried
        // again at the next open.
        if (saveMetaFile()) {
            metaMissing_ = false;
            storedItemsCount_ = itemManager_->getActiveItemsCount();
        }
    }
}

void Vault::releaseCachedPages()
{
    // Frees what memory SQLite can give up on this connection, which stays open; pages needed
    // later are read and decrypted again.
    if (connection_)
        sqlite3_db_release_memory(connection_.get());
}

bool Vault::close()
{
    // A repeated close is harmless and succeeds. The destructor relies on this when the vault was
    // closed before.
    if (!connection_) {
        isOpen_ = ready_ = false;
        return true;
    }
    // A refresh reads the connection under the vault's lock: it never meets a closed one.
    auto guard = lock();
    // The search's texts and the audit's fields live no longer than the unlock.
    if (itemManager_)
        itemManager_->dropSearchIndex();
    if (securityInspector_)
        securityInspector_->dropTallyFacts();
    // The caches outlive the connection, so they must let go of it before it is closed.
    loginCache_->setConnection(nullptr);
    packageCache_->setConnection(nullptr);
    const int rc = db::closeConnection(connection_);
    KLOG(LogDebug, "VAULT") << "Closed " << getDatabasePath() << "Result : " << rc;
    // Both flags are cleared even when SQLite reports an error; only the return value shows it.
    isOpen_ = ready_ = false;
    return rc == SQLITE_OK;
}

// Encrypts the database under a key from the new password, then brings the stored credentials and
// vault.json in line. The metadata changes only after the rekey succeeded, so a failure leaves the
// old password and the old iteration count valid together.
bool Vault::changePassword(const SecureString& newPassword, const std::string& keyFilePath,
                           const SecureMemory::ByteArray* keyFileData, int iterations)
{
    if (!ready_)
        return false;
    // The database exists here, so its own salt is read and used again. -1 keeps the present
    // iteration count.
    auto rawKey = prepare_key_for_cipher(newPassword, keyFileData, iterations == -1 ? meta_.kdf_iter : iterations);
    if (!rawKey || rawKey->length != Crypto::kRawKeyLength)
        return false;
    if (sqlite3_rekey(connection_.get(), rawKey->data, rawKey->length) != SQLITE_OK) {
        KLOG(LogDebug, "VAULT") << "error in changing the database key:" << db::errorText(connection_.get());
        return false;
    }
    keyFilePath_ = keyFilePath;
    if (iterations != -1)
        meta_.kdf_iter = iterations;
    meta_.have_keyfile = keyFileData && keyFileData->length > 0 ? 1 : 0;
    addVaultInfo(uuid_, newPassword, *rawKey, keyFileData);
    meta_.last_password_changing_device = deviceName();
    meta_.last_password_changed_time = currentTimeSeconds();
    // touch is false, so markDirty neither changes the last-modified values nor saves the file;
    // the single save follows below, after all metadata is set.
    markDirty(kPasswordChangedFlag, false);
    saveMetaFile();
    return true;
}

// Creates the one-row Identity table, which the check ID=1 keeps to a single row, and fills it
// with a new sync uuid and random key bytes. The same values stay in syncUuid_ and info_ for the
// managers.
bool Vault::createIdentity()
{
    std::string error;
    if (!db::exec(connection_.get(),
                  "CREATE TABLE IF NOT EXISTS Identity(ID INTEGER PRIMARY KEY AUTOINCREMENT CHECK (ID=1), Version "
                  "INTEGER, Signature TEXT, Sync_UUID TEXT, Hash TEXT, Info BLOB);",
                  &error)) {
        KLOG(LogDebug, "VAULT") << "Error creating identity table : " << error;
        return false;
    }
    meta_.version = kVaultDatabaseVersion;
    syncUuid_ = newUuidString();
    std::shared_ptr<SecureMemory::ByteArray> info(randomBytes(Crypto::kKeyBufferLength));
    info_ = info;
    // Tested before the insert, so a vault never stores a short or missing key.
    if (!info || info->length != Crypto::kKeyBufferLength)
        return false;
    db::Statement s(connection_.get(),
                    "INSERT INTO Identity(ID, Version, Signature, Sync_UUID, Hash, Info) VALUES(?,?,?,?,?,?);");
    // The chain stops at the first bind that fails, so the insert runs only with all six values in
    // place.
    return s && s.bind(1, 1) && s.bind(2, kVaultDatabaseVersion) && s.bind(3, std::string(kVaultSignature)) &&
           s.bind(4, syncUuid_) && s.bind(5, std::string()) && s.bindBlob(6, info->data, info->length) && s.run();
}

bool Vault::readIdentity()
{
    db::Statement s(connection_.get(), "select Version,Sync_UUID,Info from Identity");
    if (!s || s.step() != db::Statement::Step::Row)
        return false;
    meta_.version = s.integer(0);
    syncUuid_ = s.text(1);
    // The blob belongs to the statement and goes with it, so its bytes are copied into a buffer of
    // their own. An empty blob skips the copy, as its pointer may be null.
    auto info = std::make_shared<SecureMemory::ByteArray>(s.bytes(2), false);
    if (s.bytes(2) > 0)
        std::memcpy(info->data, s.blob(2), static_cast<size_t>(s.bytes(2)));
    info_ = std::move(info);
    return true;
}

// Reads the database itself and not the syncUuid_ kept in memory. Empty when there is no row of
// version 6 or the query fails.
std::string Vault::getSyncUuid()
{
    db::Statement s(connection_.get(), "select Sync_UUID from Identity where Version = 6 order by ID limit 1");
    if (!s || s.step() != db::Statement::Step::Row)
        return {};
    return s.text(0);
}

// Builds new managers on the present connection, replacing those of an earlier open that point to
// a closed one. It needs info_ and syncUuid_, so createIdentity or readIdentity must have run.
bool Vault::initManagers()
{
    sqlite3* db = connection_.get();
    // Room for the whole of a large vault's pages: each page read from the
    // file is decrypted, so a cache smaller than the item tables decrypts
    // them again on every list. A connection setting; the file is unchanged.
    db::exec(db, "PRAGMA cache_size = -" + std::to_string(kCacheKiB) + ";");
    createVaultInfoTable();
    itemManager_ = std::make_unique<ItemManager>(db, uuid_);
    folderManager_ = std::make_unique<FolderManager>(db);
    attachmentManager_ = std::make_unique<AttachmentManager>(folderPath_, db, uuid_);
    iconManager_ = std::make_unique<IconManager>(db);
    vaultSettings_ = std::make_unique<VaultSettings>(db, info_, syncUuid_);
    templatesManager_ = std::make_unique<TemplatesManager>(db);
    securityInspector_ = std::make_unique<SecurityInspector>(db);
    passwordGenerator_ = std::make_unique<PasswordGenerator>(db, info_);
    loginCache_->setConnection(db);
    packageCache_->setConnection(db);
    // Every table is attempted, whatever the earlier ones gave.
    bool ok = itemManager_->createTables();
    // The call stands left of && so that it runs even when ok is already false.
    ok = folderManager_->createTables() && ok;
    ok = attachmentManager_->createTable() && ok;
    ok = iconManager_->createTable() && ok;
    ok = vaultSettings_->createTables() && ok;
    ok = templatesManager_->createTables() && ok;
    ok = passwordGenerator_->createTables() && ok;
    // Takes up the mask that markDirty stored during an earlier opening; it has to follow the
    // creation of the settings tables.
    dirtyMask_ = vaultSettings_->getPreferenceInt("dirty", kPrimaryUuid);
    return ok;
}

// Records pending changes in dirtyMask_ and stores the mask in the vault's preferences, so that it
// survives a close. With touch set, the last-modified device and time are also written to
// vault.json. Does nothing before the vault is ready.
void Vault::markDirty(int32_t flags, bool touch)
{
    if (!ready_)
        return;
    // The value 1 replaces the mask and ignores touch, while other flags are added. A mask of 512
    // becomes 1 after flag 1, and a later 512 makes it 513.
    if (flags == 1) {
        dirtyMask_ = 1;
    } else {
        if (touch) {
            meta_.last_modified_device = deviceName();
            meta_.last_modified_time = currentTimeSeconds();
            saveMetaFile();
        }
        dirtyMask_ |= flags;
    }
    vaultSettings_->setPreferenceInt("dirty", dirtyMask_, kPrimaryUuid);
}

// Uses only the metadata, the uuid and the open flag, so it also answers for a locked vault.
nlohmann::json Vault::getInfo() const
{
    return nlohmann::json{{"vault_name", meta_.vault_name},
                          {"vault_uuid", uuid_},
                          {"have_keyfile", meta_.have_keyfile == 1},
                          {"open", isOpen_.load()}};
}

void Vault::setVaultName(const std::string& name)
{
    // An unchanged name returns early, so neither the modified time nor the file is touched.
    if (name == meta_.vault_name)
        return;
    meta_.last_modified_time = currentTimeSeconds();
    meta_.vault_name = name;
    saveMetaFile();
}

void Vault::setVaultIcon(const std::string& icon)
{
    if (icon == meta_.vault_icon)
        return;
    meta_.last_modified_time = currentTimeSeconds();
    meta_.vault_icon = icon;
    saveMetaFile();
}

// A vault that is not ready gives 0, which callers cannot tell from an empty one.
int Vault::getItemsCount() { return ready_ ? itemManager_->getItemsCount() : 0; }

std::string Vault::getSyncDatabasePath() const
{
    // No sync folder for a uuid that cannot name one: then no path at all.
    const std::string folder = Config::getInstance().getSyncPathForVault(uuid_);
    return folder.empty() ? std::string() : folder + fileBaseName_ + ".kelvradb";
}

std::string Vault::getSyncMetaFilePath() const
{
    const std::string folder = Config::getInstance().getSyncPathForVault(uuid_);
    // An empty folder gives an empty path, as for the database; otherwise the bare file name would
    // be taken as relative to the working directory.
    return folder.empty() ? std::string() : folder + fileBaseName_ + ".json";
}

} // namespace Kelvra
