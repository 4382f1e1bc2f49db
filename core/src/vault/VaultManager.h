#pragma once

#include "settings/SecureSettings.h"
#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kelvra {

class Vault;

// The process-wide registry of the vaults of the data folder: the primary
// vault (folder and uuid "primary") and the secondary vaults, each in the
// folder of its uuid below Vaults/. Unlocking the primary vault opens the
// secondary vaults with the credentials it keeps, so that one key derivation
// opens the whole set.
//
// Every operation runs under the registry's lock; the pointers handed out
// are copies. Lock order: the registry first, then a vault's own lock.
class VaultManager {
public:
    using VaultPtr = std::shared_ptr<Vault>;

    static VaultManager& instance();

    VaultManager(const VaultManager&) = delete;
    VaultManager& operator=(const VaultManager&) = delete;

    // A uuid that may name a vault folder: a lower-case UUID text, or
    // "primary" where that is allowed.
    static bool isValidVaultUuid(const std::string& uuid, bool allowPrimary);

    bool loadPrimaryVault(const std::string& rootPath);
    int unlockPrimaryVault(const SecureString& password, const SecureMemory::ByteArray* keyFileData);
    int unlockPrimaryVaultWithKey(const SecureMemory::ByteArray& rawKey);
    void openSecondaryVaults();

    VaultPtr createPrimaryVault(const std::string& name, const SecureString& password, const std::string& keyFilePath,
                                const SecureMemory::ByteArray* keyFileData, int iterations);
    VaultPtr createNewVault(const std::string& name, const std::string& uuid, const std::string& icon,
                            const SecureString& password, const std::string& keyFilePath,
                            const SecureMemory::ByteArray* keyFileData, int iterations);
    // Copies the files of the source folder into the uuid's folder and
    // unlocks them; `result` is the unlock's OpenResult. Empty, with result
    // 0, for a uuid that is no vault uuid or names a vault already registered.
    VaultPtr restoreVaultFromDir(const std::string& sourceFolder, int& result, const std::string& uuid,
                                 const SecureString& password, const SecureMemory::ByteArray* keyFileData);
    // True only when the vault's folder is gone; the primary vault is refused.
    bool deleteVault(const std::string& uuid);
    // True only when every vault folder and the secure settings file are gone.
    bool removeAllVaults();

    VaultPtr getVault(const std::string& uuid) const;
    VaultPtr getPrimaryVault() const;
    std::vector<VaultPtr> getSecondaryVaults() const;
    // The primary vault (open or not) followed by the open secondary vaults.
    std::vector<VaultPtr> getOpenVaults() const;
    std::vector<std::string> getOpenVaultUuids() const;
    nlohmann::json getOpenVaultsInfo() const;
    std::vector<std::string> resetVaultsUsingIcon(const std::string& icon);

    bool openOrCreateSecureSettings();
    bool closeSecureSettings();

    // `rebuild`: every row derived anew (the rule that turns addresses into keys changed).
    void refreshCachesOfOpenVaults(bool rebuild = false);
    void fixMissingCustomIconsForOtherVaults();
    void repairVaultPasswordItems();

    // Drops every vault object without touching files (a new start of the core).
    void reset();

private:
    VaultManager() = default;

    std::string vaultFolder(const std::string& uuid) const;
    bool isRegistered(const std::string& uuid) const;
    bool createSecureSettings(const std::string& path);
    // Opens the settings file with the key kept for it, else with the one
    // derived from its passphrase (then kept), else with the passphrase itself.
    SecureSettings::OpenStatus openSecureSettingsWith(const std::string& path, const SecureString& passphrase);

    mutable std::recursive_mutex mutex_;
    std::vector<VaultPtr> secondaryVaults_;
    VaultPtr primaryVault_;
};

} // namespace Kelvra
