#pragma once

#include "db/Connection.h"
#include "utils/SecureMemory.h"
#include "utils/SecureString.h"
#include "vault/VaultMeta.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

class AttachmentManager;
class AutoFillPkgCacheMgr;
class FolderManager;
class IconManager;
class Item;
class ItemManager;
class ItemMeta;
class LoginCacheManager;
class PasswordGenerator;
class SecurityInspector;
class TemplatesManager;
class VaultSettings;
struct ItemListFilter;

// Change kinds of a vault, ORed into its dirty mask.
enum VaultDirtyFlag : int32_t {
    DirtyClean = 1,
    DirtyItems = 2,
    DirtyFields = 4,
    DirtyItemsAndFields = 6,
    DirtyFolders = 8,
    DirtyFolderItems = 16,
    DirtyAttachments = 32,
    DirtyCustomIcons = 64,
    DirtyTemplates = 128,
    DirtyCategories = 256,
    DirtyMasterPassword = 512,
    DirtySharedPasswords = 1024,
};

// One vault: its folder with the encrypted database vault.kelvradb and the
// meta file vault.json, and the table managers that work on the database
// once it is open. Held by shared pointer; whoever uses its connection holds
// the vault's lock for the length of the operation.
class Vault {
public:
    static constexpr const char* kPrimaryUuid = "primary";
    static constexpr const char* kSyncUuid = "sync";

    Vault(const std::string& folderPath, const std::string& fileBaseName, const std::string& uuid);
    ~Vault();
    Vault(const Vault&) = delete;
    Vault& operator=(const Vault&) = delete;

    // Key, creation, opening and identity.
    std::unique_ptr<SecureMemory::ByteArray> prepare_key_for_cipher(const SecureString& password,
                                                                    const SecureMemory::ByteArray* keyFileData,
                                                                    int iterations);
    std::unique_ptr<SecureMemory::ByteArray> create(const std::string& name, const std::string& icon,
                                                    const SecureString& password, const std::string& keyFilePath,
                                                    const SecureMemory::ByteArray* keyFileData, int iterations,
                                                    const std::string& encryptionAlgo, const std::string& kdfAlgo);
    int unlock(const SecureString& password, const SecureMemory::ByteArray* keyFileData, int iterations);
    int open(const SecureMemory::ByteArray& rawKey);
    bool close();
    bool changePassword(const SecureString& newPassword, const std::string& keyFilePath,
                        const SecureMemory::ByteArray* keyFileData, int iterations);
    bool createIdentity();
    bool readIdentity();
    std::string getSyncUuid();

    // Stored credentials (table vault_info).
    bool createVaultInfoTable();
    bool addVaultInfo(const std::string& vaultUuid, const SecureString& password, const SecureMemory::ByteArray& rawKey,
                      const SecureMemory::ByteArray* keyFileData);
    bool addSyncVaultInfo(const SecureString& password, const SecureMemory::ByteArray& rawKey,
                          const SecureMemory::ByteArray* keyFileData);
    std::unique_ptr<SecureMemory::ByteArray> getVaultInfoKey(const std::string& vaultUuid);
    std::unique_ptr<SecureMemory::ByteArray> getSyncVaultInfoKey();
    std::unique_ptr<SecureMemory::ByteArray> getVaultInfoKeyfile(const std::string& vaultUuid);
    std::unique_ptr<SecureString> getVaultInfoPassword(const std::string& vaultUuid);
    bool removeVaultInfo(const std::string& vaultUuid);
    bool removeSyncVaultInfo();
    std::vector<std::string> getVaultInfoUuids();

    // Meta file and table managers.
    bool initManagers();
    // False when vault.json cannot be read or lacks a value; the meta values
    // then stay as they were and metaError() says why.
    bool readMetaFile();
    nlohmann::json getMetaJson() const;
    bool saveMetaFile();
    void setDefaultMeta();
    void markDirty(int32_t flags, bool touch);
    const std::string& metaError() const { return metaError_; }
    // Why the last open failed when the reason is not a wrong key (a damaged
    // file, a damaged vault.json); empty otherwise.
    const std::string& openError() const { return openError_; }

    nlohmann::json getInfo() const;
    void setVaultName(const std::string& name);
    void setVaultIcon(const std::string& icon);
    // Meta values a conversion sets; each saves the meta file.
    void setPasswordChangeMeta(int64_t time, const std::string& device);
    void setLastModifiedTime(int64_t time);
    void setLastModifiedMeta(int64_t time, const std::string& device);
    int getItemsCount();

    std::string getUUID() const { return uuid_; }
    std::string getKeyfilePath() const { return keyFilePath_; }
    const std::string& folderPath() const { return folderPath_; }
    std::string getDatabasePath() const { return folderPath_ + fileBaseName_ + ".kelvradb"; }
    std::string getMetaFilePath() const { return folderPath_ + fileBaseName_ + ".json"; }
    std::string getSyncDatabasePath() const;
    std::string getSyncMetaFilePath() const;
    bool isPrimary() const { return uuid_ == kPrimaryUuid; }

    // The vault's lock: one operation on its connection at a time. Recursive,
    // so that an operation may call another of the same vault.
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock<std::recursive_mutex>(mutex_); }

    // Item writes that also reach the autofill cache and the dirty mask.
    bool addItem(std::unique_ptr<Item> item);
    bool addItems(std::vector<std::unique_ptr<Item>> items);
    bool updateItem(std::unique_ptr<Item> item);
    bool moveCategoryItems(const std::string& category, const std::string& newCategory);
    bool repairVaultPasswordItems(const std::vector<std::string>& uuids);
    // Records of the filter's items that match the search; throws
    // std::runtime_error when the filter's request data is missing.
    std::vector<std::unique_ptr<ItemMeta>> getItemsForFilter(const ItemListFilter& filter);
    // The candidate items of a named list filter, with the search scope it implies; `known`
    // turns false for a name that is no filter. Called under the vault's lock.
    std::vector<std::string> filterCandidates(const std::string& filter, const nlohmann::json& data, bool forSearch,
                                              bool& searchAll, int32_t& trashed, int32_t& archived, bool& known);

    // Maintenance and the sync copy.
    int checkIntegrity();
    bool compactDatabase();
    bool emptyTrash();
    void runTagsRepair();
    bool copyToSyncFolder();
    // A consistent copy of the database file (page by page while open).
    bool copyDatabaseTo(const std::string& destination);
    bool replaceWithSyncCopy();
    bool compacted() const { return compacted_; }

    // Open: keyed and probed. Ready: open with a current-version identity and
    // its table managers made; only then are the managers handed out.
    bool isOpen() const { return isOpen_; }
    bool isReady() const { return ready_; }
    bool databaseExists() const { return databaseExists_; }
    int32_t version() const { return meta_.version; }
    int32_t kdfIterations() const { return meta_.kdf_iter; }
    int32_t haveKeyfile() const { return meta_.have_keyfile; }
    int32_t dirtyMask() const { return dirtyMask_; }
    const std::string& vaultName() const { return meta_.vault_name; }
    const std::string& vaultIcon() const { return meta_.vault_icon; }
    const VaultMeta& meta() const { return meta_; }
    sqlite3* connection() const { return connection_.get(); }
    // Lets go of the decrypted pages that no statement is reading; a later read
    // decrypts what it needs again. Callers hold the vault's lock.
    void releaseCachedPages();
    std::shared_ptr<SecureMemory::ByteArray> info() const { return info_; }

    // The managers exist only while the vault is ready; null otherwise.
    ItemManager* itemManager() const { return ready_ ? itemManager_.get() : nullptr; }
    FolderManager* folderManager() const { return ready_ ? folderManager_.get() : nullptr; }
    TemplatesManager* templatesManager() const { return ready_ ? templatesManager_.get() : nullptr; }
    AttachmentManager* attachmentManager() const { return ready_ ? attachmentManager_.get() : nullptr; }
    IconManager* iconManager() const { return ready_ ? iconManager_.get() : nullptr; }
    VaultSettings* vaultSettings() const { return ready_ ? vaultSettings_.get() : nullptr; }
    SecurityInspector* securityInspector() const { return ready_ ? securityInspector_.get() : nullptr; }
    PasswordGenerator* passwordGenerator() const { return ready_ ? passwordGenerator_.get() : nullptr; }
    // The caches live as long as the vault.
    LoginCacheManager* loginCache() const { return loginCache_.get(); }
    AutoFillPkgCacheMgr* packageCache() const { return packageCache_.get(); }

private:
    bool mayWriteCredentialsOf(const std::string& vaultUuid) const;
    bool storedCredentialsEqual(const std::string& vaultUuid, const SecureString& password,
                                const SecureMemory::ByteArray& rawKey, const SecureMemory::ByteArray* keyFileData);
    std::unique_ptr<SecureMemory::ByteArray> sealRecord(const void* data, int32_t length) const;
    std::unique_ptr<SecureMemory::ByteArray> readCredential(const char* column, const std::string& vaultUuid);
    void discardFailedCreate(bool removeMetaFile);
    int refuseOpen(const char* text, const std::string& detail);
    const char* metaErrorText() const;
    void refreshMetaFileAfterOpen();
    bool restoreBackup(const std::string& backupPath, const SecureMemory::ByteArray& key);
    bool keepLocalRowsIn(const std::string& syncCopy, const SecureMemory::ByteArray& rawKey);

    std::unique_ptr<ItemManager> itemManager_;
    std::unique_ptr<FolderManager> folderManager_;
    std::unique_ptr<TemplatesManager> templatesManager_;
    std::unique_ptr<AttachmentManager> attachmentManager_;
    std::unique_ptr<IconManager> iconManager_;
    std::unique_ptr<VaultSettings> vaultSettings_;
    std::unique_ptr<SecurityInspector> securityInspector_;
    std::unique_ptr<PasswordGenerator> passwordGenerator_;
    std::unique_ptr<LoginCacheManager> loginCache_;
    std::unique_ptr<AutoFillPkgCacheMgr> packageCache_;
    std::string folderPath_;
    std::string fileBaseName_;
    db::ConnectionPtr connection_;
    std::string uuid_;
    VaultMeta meta_;
    std::string metaError_;
    std::string openError_;
    bool metaMissing_ = false;
    int64_t storedItemsCount_ = -1;
    bool databaseExists_ = false;
    // Read without the vault's lock by the registry's listings.
    std::atomic<bool> isOpen_{false};
    std::atomic<bool> ready_{false};
    std::shared_ptr<SecureMemory::ByteArray> info_;
    std::string syncUuid_;
    std::string keyFilePath_;
    int32_t dirtyMask_ = 1;
    bool compacted_ = false;
    mutable std::recursive_mutex mutex_;
};

} // namespace Kelvra
