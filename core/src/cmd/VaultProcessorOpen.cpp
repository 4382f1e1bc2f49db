/*
 * Unlocks the primary vault with the master password and holds the work that follows an opening.
 * openAllVaults sets StateOpen only once the manager reports success and hands other results to
 * openFailure. afterVaultOpened runs its steps in a fixed order, with the secure settings first
 * and the cache refresh last, while a StepTimer logs how long each one took.
 */
#include "cmd/VaultProcessor.h"

#include "cmd/CommandTexts.h"
#include "cmd/KeyFile.h"
#include "codec/ErrorResult.h"
#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <chrono>

namespace Kelvra {

namespace {

// The one result of unlockPrimaryVault that openAllVaults takes as success.
constexpr int kOpened = 3;

// Debug lines with the milliseconds each step of the after-open work took.
class StepTimer {
public:
    // Logs the time since the previous call, or since construction for the first one. The clock is
    // read before the line is written, so the cost of logging counts towards the next step. Part
    // milliseconds are cut off: 1.9 ms is logged as 1.
    void done(const char* step)
    {
        const auto now = std::chrono::steady_clock::now();
        KLOG(LogDebug, "VaultProcessor::afterVaultOpened")
            << step << "ms:" << std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count();
        last_ = now;
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

} // namespace

nlohmann::json VaultProcessor::openAllVaults(const SecureString& password, const SecureMemory::ByteArray* keyFile)
{
    auto& manager = VaultManager::instance();
    auto primary = manager.getPrimaryVault();
    if (!primary)
        return makeErrorResult(CommandText::kPrimaryNotFound, ErrorCode::kFailed);
    // An open primary vault is not unlocked a second time; the password goes to unlockWithPassword
    // instead.
    if (primary->isOpen())
        return unlockWithPassword(password, keyFile, KeyFileCode::kOk);
    const int result = manager.unlockPrimaryVault(password, keyFile);
    KLOG(LogDebug, "Vault:") << "Kelvra::VaultProcessor::openAllVaults" << result;
    if (result != kOpened)
        return openFailure(result);
    setState(StateOpen);
    return {{"success", true}, {"vaults", manager.getOpenVaultsInfo()}};
}

void VaultProcessor::afterVaultOpened()
{
    auto& manager = VaultManager::instance();
    auto& hooks = serviceHooks();
    StepTimer timer;
    manager.openOrCreateSecureSettings();
    timer.done("secure settings");
    NotificationManager::instance().notify("opened", "master", compactJson({{"context", 1}}), Vault::kPrimaryUuid);
    timer.done("opened event");
    callHook(hooks.handleMasterPasswordUsed, "handleMasterPasswordUsed");
    timer.done("master password use");
    manager.fixMissingCustomIconsForOtherVaults();
    timer.done("custom icons");
    manager.repairVaultPasswordItems();
    timer.done("credentials items");
    callHook(hooks.rebuildIdenticalPasswords, "rebuildIdenticalPasswords", manager.getOpenVaultUuids());
    timer.done("identical passwords");
    callHook(hooks.retryPendingFaviconFetches, "retryPendingFaviconFetches");
    timer.done("site icons");
    // Last: the steps above take the vaults' and the settings' locks, which a refresh holds a while.
    manager.refreshCachesOfOpenVaults();
    timer.done("autofill caches");
}

} // namespace Kelvra
