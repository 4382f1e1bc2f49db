#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kelvra {

class Vault;
struct NativeListResult;

// Application states kept by the vault processor.
enum AppState : int {
    StateNotConfigured = 0,
    StateClosed = 1,    // configured, a primary vault exists, nothing open
    StateNoPrimary = 2, // configured, no primary vault
    StateOpen = 3,
    StateLockedOpen = 4,   // locked, the vault databases stay open
    StateLockedClosed = 5, // locked, the vault databases or the settings closed
    StateLockedPin = 6,    // locked for an unlock by PIN
};

// The process-wide holder of the application state and the active vault, and
// the dispatcher behind the main command entry: it refuses what the state does
// not allow, answers configuration, data-folder and multi-vault actions,
// selects the vaults a command targets and runs the vault and master commands.
// Everything except getActiveVaults and the active-vault accessors runs under
// the command entry's mutex.
class VaultProcessor {
public:
    static VaultProcessor& instance();

    VaultProcessor(const VaultProcessor&) = delete;
    VaultProcessor& operator=(const VaultProcessor&) = delete;

    int state() const { return state_.load(); }
    std::string activeVault() const;
    void setActiveVault(const std::string& vaultUuid);
    // The open vaults the active vault stands for ("all": every open vault once).
    std::vector<std::shared_ptr<Vault>> getActiveVaults() const;

    // Commands of the main entry that reach the dispatcher; compact JSON text.
    std::string processCommand(const std::string& action, const std::string& type, const std::string& vaultUuid,
                               const nlohmann::json& data);
    nlohmann::json configure(const nlohmann::json& data);
    nlohmann::json changeRootPath(const std::string& newPath);
    nlohmann::json updateRootPath(const std::string& oldPath, const std::string& newPath);
    // The strength of the master password the primary vault keeps for itself.
    nlohmann::json getMasterPasswordStrength();

    // Master commands that carry the master password (or the derived key) as a secret.
    std::string processMasterCommandWithSecret(const std::string& action, const std::string& vaultUuid,
                                               const nlohmann::json& data, const SecureString& secret);
    // A reply object, or a bare boolean when the primary vault is already open.
    nlohmann::json openDerived(const SecureString& secret);
    nlohmann::json loadPrimaryVaultState();

    // The "backup" family: archives of one or all vaults, and what an archive holds.
    nlohmann::json processBackupCommand(const std::string& action, const nlohmann::json& data,
                                        const std::string& vaultUuid);

    // Master commands without a secret: PIN, lock states and erasing.
    nlohmann::json processMasterCommand(const std::string& action, const nlohmann::json& data);
    // Re-keys the vault with the secret as its new master password.
    nlohmann::json changePassword(const std::shared_ptr<Vault>& vault, const std::string& vaultUuid,
                                  const nlohmann::json& data, const SecureString& secret);

    // Commands of type "vault" on the picked vault; {} for an action nobody answers.
    nlohmann::json processVaultRelatedCommand(const std::string& action, const nlohmann::json& data,
                                              const std::shared_ptr<Vault>& vault);

    // Keeps a secondary vault's master password and key file as an item of the
    // primary vault whose uuid is the vault's uuid. With updateOnly an existing
    // item is refreshed and none is made. True when written (or nothing to refresh).
    bool saveKeyFileAsItem(const SecureString& password, const SecureMemory::ByteArray* keyFile,
                           const std::string& vaultName, const std::string& vaultUuid, const std::string& keyFilePath,
                           bool updateOnly);

    // Opening the primary vault with its secondary vaults, and the work after it.
    nlohmann::json openAllVaults(const SecureString& password, const SecureMemory::ByteArray* keyFile);
    void afterVaultOpened();

    // Vault selection of the native item list; throws std::runtime_error with
    // the reason when the state or the vault does not allow the list.
    void processNativeList(NativeListResult& result, const std::string& action, const nlohmann::json& data,
                           const std::string& vaultUuid);

private:
    VaultProcessor() = default;

    // Every way into the open state also ends a run of wrong PINs.
    void setState(int state)
    {
        state_.store(state);
        if (state == StateOpen)
            wrongPins_.store(0);
    }
    // "generator" and "sharing": always the primary vault (VaultProcessorPrimary.cpp).
    nlohmann::json processPrimaryVaultCommand(const std::string& action, const std::string& type,
                                              const nlohmann::json& data);
    nlohmann::json runOverVaults(const std::string& action, const std::string& vaultUuid,
                                 const std::vector<std::shared_ptr<Vault>>& vaults);
    nlohmann::json updateConfig(const nlohmann::json& data);
    nlohmann::json getAllVaults();

    nlohmann::json open(const nlohmann::json& data, const SecureString& secret);
    nlohmann::json createVault(const nlohmann::json& data, const std::string& vaultUuid, const SecureString& secret);
    nlohmann::json unlockWithPassword(const SecureString& secret, const SecureMemory::ByteArray* keyFile,
                                      int keyFileCode);
    int unlockPrimary(const SecureString& secret, const SecureMemory::ByteArray* keyFile);
    nlohmann::json verifyPassword(const nlohmann::json& data, const SecureString& secret);
    nlohmann::json openFailure(int result);

    nlohmann::json lockClosed();
    // Restore and upgrade of vault databases (VaultProcessorRestore.cpp).
    static bool isRestoreAction(const std::string& action);
    nlohmann::json processRestoreCommand(const std::string& action, const std::string& vaultUuid,
                                         const nlohmann::json& data, const SecureString& secret);
    nlohmann::json restoreBackup(const nlohmann::json& data, const std::string& vaultUuid, const SecureString& secret);
    nlohmann::json restoreAll(const nlohmann::json& info, const std::string& tempPath, bool replacing,
                              const std::string& name, const std::string& icon, const SecureString& secret,
                              const SecureMemory::ByteArray* keyFile);
    nlohmann::json restoreOneVault(const std::string& sourceUuid, const std::string& tempPath,
                                   const std::string& targetUuid, const std::string& name, const std::string& icon,
                                   const nlohmann::json& data, const SecureString& secret,
                                   const SecureMemory::ByteArray* keyFile);
    nlohmann::json validateRestoreVault(const nlohmann::json& data, const SecureString& secret);
    // Former-generation databases (VaultProcessorRestoreLegacy.cpp).
    nlohmann::json restoreLegacy(const nlohmann::json& data, bool welcome, const std::string& targetUuid,
                                 const std::string& name, const std::string& icon, const SecureString& secret);
    nlohmann::json validateRestoreVault5(const nlohmann::json& data, const SecureString& secret);
    nlohmann::json upgradeDb5(const SecureString& secret, const nlohmann::json& data);
    nlohmann::json lockAll();
    void lockWith(int state);
    nlohmann::json enablePin(const nlohmann::json& data);
    nlohmann::json disablePin();
    nlohmann::json unlockWithPin(const nlohmann::json& data);
    nlohmann::json eraseVault(const nlohmann::json& data);
    nlohmann::json eraseAll();
    std::string hintOf(const std::string& vaultUuid) const;

    std::atomic<int> state_{StateNotConfigured};
    // Wrong PINs since the application was last open; a lock does not reset it,
    // so no caller gets more tries by locking again.
    std::atomic<int> wrongPins_{0};
    // Read by the browser-extension threads, written by commands.
    mutable std::mutex activeVaultMutex_;
    std::string activeVault_ = "primary";
    // Master-password hints of vaults created or re-keyed in this run, by
    // vault uuid; a vault loaded from disk has none.
    std::map<std::string, std::string> hints_;
};

} // namespace Kelvra
