// Integrity check, compaction, emptying the trash, the one-time folder repair,
// and the exchange of the database with its sync copy.
#include "vault/Vault.h"

#include "db/Connection.h"
#include "db/Statement.h"
#include "notify/ServiceHooks.h"
#include "records/AttachmentManager.h"
#include "records/FolderManager.h"
#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "utils/Config.h"
#include "utils/Crypto.h"
#include "utils/DomainOfUrl.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "vault/ItemManager.h"
#include "vault/LocalTables.h"
#include "vault/LoginCacheManager.h"
#include "vault/OpenResult.h"
#include "vault/VaultIdentity.h"
#include "vault/VaultSettings.h"

#include <sqlcipher/sqlite3.h>

namespace Kelvra {

namespace {

constexpr const char* kTagsRepairKey = "tags_version_info_key";
constexpr int kCompactAfterItems = 10;

// A copy of an open database taken page by page through SQLite, so that it
// is consistent whatever the connection is doing. The copy is keyed with the
// vault's own raw key (same key and salt), written to a temporary name and
// renamed into place only once it has been checked.
bool backupOpenDatabase(sqlite3* source, const SecureMemory::ByteArray& rawKey, const std::string& destination)
{
    const std::string staging = destination + ".part";
    Utility::deleteFileAtPath(staging);
    bool ok = false;
    {
        std::string error;
        db::ConnectionPtr target = db::openConnection(staging, &error, true);
        if (target && keyVaultConnection(target.get(), rawKey)) {
            sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source, "main");
            if (backup) {
                const int rc = sqlite3_backup_step(backup, -1);
                ok = sqlite3_backup_finish(backup) == SQLITE_OK && rc == SQLITE_DONE;
            }
            if (!ok) {
                KLOG(LogDebug, "Vault") << "sync copy backup failed:" << db::errorText(target.get());
            }
        }
    }
    ok = ok && validateVaultFile(staging, rawKey) == OpenResult::Ready && Utility::copyFile(staging, destination, true);
    Utility::deleteFileAtPath(staging);
    return ok;
}

} // namespace

// The merge took its copy when it began; what this device wrote since to the tables the merge
// does not carry (a generated password's history entry, say) goes into that copy before it is
// installed.
bool Vault::keepLocalRowsIn(const std::string& syncCopy, const SecureMemory::ByteArray& rawKey)
{
    if (!isOpen_)
        return false;
    std::string error;
    db::ConnectionPtr copy = db::openConnection(syncCopy, &error, false);
    const bool kept = copy && keyVaultConnection(copy.get(), rawKey) && copyLocalTables(connection_.get(), copy.get());
    if (!kept)
        KLOG(LogDebug, "Vault") << "the rows written during the merge cannot be kept; the sync copy is not taken";
    return kept;
}

int Vault::checkIntegrity()
{
    auto guard = lock();
    if (!isOpen_)
        return 0;
    KLOG(LogDebug, "") << "integrity check of" << getDatabasePath();
    db::Statement s(connection_.get(), "PRAGMA integrity_check;");
    if (!s)
        return 0;
    int result = 0;
    while (s.step() == db::Statement::Step::Row) {
        if (s.isNull(0))
            continue;
        result = Utility::beginsWith(s.text(0), "ok") ? 2 : 1;
    }
    KLOG(LogDebug, "") << "integrity check result" << result;
    return result;
}

bool Vault::compactDatabase()
{
    auto guard = lock();
    KLOG(LogDebug, "Vault") << "compacted111:"
                            << "name:" << meta_.vault_name << "filename:" << fileBaseName_;
    std::string error;
    const bool ok = isOpen_ && db::exec(connection_.get(), "VACUUM;", &error);
    if (!ok) {
        KLOG(LogDebug, "VAULT") << "Error running VACUUM command on database." << error
                                << db::errorText(connection_.get());
    }
    compacted_ = true;
    return ok;
}

bool Vault::emptyTrash()
{
    std::vector<std::string> domains;
    {
        auto guard = lock();
        if (!ready_)
            return false;
        const auto records = itemManager_->getItemsForUUIDs(itemManager_->getTrashedItemUUIDs(), false);
        std::vector<std::string> uuids;
        for (const auto& record : records)
            uuids.push_back(record->uuid);
        for (const auto& fav : itemManager_->getFavIconURLsforItems(uuids))
            domains.push_back(domainOfUrl(fav, true));
        bool ok = itemManager_->deleteTrashedItems();
        for (const auto& uuid : uuids) {
            ok = folderManager_->removeItemFromAllFolders(uuid) && ok;
            ok = attachmentManager_->deleteAttachmentsOfItem(uuid) && ok;
        }
        if (uuids.size() > static_cast<size_t>(kCompactAfterItems))
            compactDatabase();
        if (!ok)
            return false;
    }
    // Outside this vault's lock: the favicon clean-up looks at every open
    // vault, one at a time.
    const auto& removeFavicons = serviceHooks().removeFavForUnusedDomains;
    bool ok = true;
    if (removeFavicons)
        ok = removeFavicons(domains);
    else
        logMissingHook("removeFavForUnusedDomains");
    auto guard = lock();
    markDirty(DirtyItemsAndFields, true);
    return ok;
}

void Vault::runTagsRepair()
{
    auto guard = lock();
    if (!ready_)
        return;
    if (vaultSettings_->getPreferenceInt(kTagsRepairKey, kPrimaryUuid) != 1 &&
        folderManager_->removeInvalidFolderItems())
        vaultSettings_->setPreferenceInt(kTagsRepairKey, 1, kPrimaryUuid);
}

bool Vault::copyToSyncFolder()
{
    auto guard = lock();
    if (getSyncDatabasePath().empty())
        return false;
    bool databaseCopied = false;
    if (isOpen_) {
        auto key = getVaultInfoKey(uuid_);
        databaseCopied = key && key->length == Crypto::kRawKeyLength &&
                         backupOpenDatabase(connection_.get(), *key, getSyncDatabasePath());
    } else {
        databaseCopied = Utility::copyFile(getDatabasePath(), getSyncDatabasePath(), false);
    }
    const bool metaCopied = Utility::copyFile(getMetaFilePath(), getSyncMetaFilePath(), false);
    return databaseCopied && metaCopied;
}

bool Vault::copyDatabaseTo(const std::string& destination)
{
    auto guard = lock();
    if (!isOpen_)
        return Utility::copyFile(getDatabasePath(), destination, false);
    auto key = getVaultInfoKey(uuid_);
    return key && key->length == Crypto::kRawKeyLength && backupOpenDatabase(connection_.get(), *key, destination);
}

bool Vault::restoreBackup(const std::string& backupPath, const SecureMemory::ByteArray& key)
{
    close();
    // The copy replaces the file in one rename; the backup is removed only
    // once the restored file opens as a ready vault again.
    if (!Utility::copyFile(backupPath, getDatabasePath(), false))
        return open(key) == OpenResult::Ready;
    const bool reopened = open(key) == OpenResult::Ready;
    if (reopened)
        Utility::deleteFileAtPath(backupPath);
    return reopened;
}

bool Vault::replaceWithSyncCopy()
{
    auto guard = lock();
    auto key = getVaultInfoKey(uuid_);
    if (!key || key->length != Crypto::kRawKeyLength)
        return false;
    const std::string syncCopy = getSyncDatabasePath();
    if (syncCopy.empty() || validateVaultFile(syncCopy, *key) != OpenResult::Ready)
        return false;
    // Under this vault's lock nothing writes the live file until it is replaced.
    if (!keepLocalRowsIn(syncCopy, *key))
        return false;

    // Nothing is replaced while a connection is open on the file: on this
    // platform its writes would go on into the unlinked old file.
    if (!close()) {
        open(*key);
        return false;
    }
    const std::string backup = getDatabasePath() + ".temp";
    if (!Utility::copyFile(getDatabasePath(), backup, false) || validateVaultFile(backup, *key) != OpenResult::Ready) {
        KLOG(LogDebug, "Vault") << "no sound backup of the database; the sync copy is not taken" << backup;
        Utility::deleteFileAtPath(backup);
        open(*key);
        return false;
    }
    if (!Utility::copyFile(syncCopy, getDatabasePath(), false)) {
        // The live file was replaced by a complete copy or not at all.
        Utility::deleteFileAtPath(backup);
        open(*key);
        return false;
    }
    if (open(*key) != OpenResult::Ready || checkIntegrity() != 2) {
        restoreBackup(backup, *key);
        return false;
    }
    Utility::deleteFileAtPath(backup);
    if (Config::getInstance().isDesktopOrChromebook())
        // The merged copy may bring items whose times lie before the last refresh: all are read again.
        loginCache_->startBackgroundRefresh(true);
    SecureSettings::instance().refreshIdenticalPasswords(*this, false);
    return true;
}

} // namespace Kelvra
