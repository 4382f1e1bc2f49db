#pragma once

#include "db/Connection.h"
#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

class ItemManager;
class PasswordGenerator;
class SecurityInspector;
class VaultSettings;

// One vault: its folder with the encrypted database vault.kelvradb and the
// meta file vault.json, and the table managers that work on the database
// once it is open. Used by one thread at a time; held by shared pointer.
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
    bool addVaultInfo(const std::string& vaultUuid, const SecureString& password,
                      const SecureMemory::ByteArray& rawKey, const SecureMemory::ByteArray* keyFileData);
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
    bool readMetaFile();
    nlohmann::json getMetaJson() const;
    bool saveMetaFile();
    void setDefaultMeta();
    void markDirty(int32_t flags, bool touch);

    std::string getUUID() const { return uuid_; }
    std::string getKeyfilePath() const { return keyFilePath_; }
    std::string getDatabasePath() const { return folderPath_ + fileBaseName_ + ".kelvradb"; }
    std::string getMetaFilePath() const { return folderPath_ + fileBaseName_ + ".json"; }
    bool isPrimary() const { return uuid_ == kPrimaryUuid; }

    // Open: keyed and probed. Ready: open with a current-version identity and
    // its table managers made; only then are the managers handed out.
    bool isOpen() const { return isOpen_; }
    bool isReady() const { return ready_; }
    bool databaseExists() const { return databaseExists_; }
    int32_t version() const { return version_; }
    int32_t kdfIterations() const { return kdf_iter_; }
    int32_t haveKeyfile() const { return have_keyfile_; }
    int32_t dirtyMask() const { return dirtyMask_; }
    const std::string& vaultName() const { return vault_name_; }
    sqlite3* connection() const { return connection_.get(); }
    std::shared_ptr<SecureMemory::ByteArray> info() const { return info_; }

    ItemManager* itemManager() const { return ready_ ? itemManager_.get() : nullptr; }
    VaultSettings* vaultSettings() const { return ready_ ? vaultSettings_.get() : nullptr; }
    PasswordGenerator* passwordGenerator() const { return ready_ ? passwordGenerator_.get() : nullptr; }
    SecurityInspector* securityInspector() const { return ready_ ? securityInspector_.get() : nullptr; }

private:
    bool mayWriteCredentialsOf(const std::string& vaultUuid) const;
    bool storedCredentialsEqual(const std::string& vaultUuid, const SecureString& password,
                                const SecureMemory::ByteArray& rawKey, const SecureMemory::ByteArray* keyFileData);
    std::unique_ptr<SecureMemory::ByteArray> sealRecord(const void* data, int32_t length) const;
    std::unique_ptr<SecureMemory::ByteArray> readCredential(const char* column, const std::string& vaultUuid);
    void discardFailedCreate(bool removeMetaFile);

    std::unique_ptr<ItemManager> itemManager_;
    std::unique_ptr<VaultSettings> vaultSettings_;
    std::unique_ptr<PasswordGenerator> passwordGenerator_;
    std::unique_ptr<SecurityInspector> securityInspector_;
    std::string folderPath_;
    std::string fileBaseName_;
    db::ConnectionPtr connection_;
    int32_t version_ = 0;
    std::string uuid_;
    std::string vault_name_;
    std::string vault_icon_ = "vault/v3";
    bool databaseExists_ = false;
    bool isOpen_ = false;
    bool ready_ = false;
    std::shared_ptr<SecureMemory::ByteArray> info_;
    std::string syncUuid_;
    int32_t have_keyfile_ = 0;
    std::string encryption_algo_;
    std::string kdf_algo_;
    int32_t kdf_iter_ = 0;
    std::string keyFilePath_;
    std::string creating_device_;
    std::string last_modified_device_;
    int64_t last_password_changed_time_ = 0;
    int64_t last_modified_time_ = 0;
    std::string last_password_changing_device_;
    int32_t dirtyMask_ = 1;
    bool compacted_ = false;
};

} // namespace Kelvra
