#pragma once

#include "utils/SecureMemory.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

class Vault;

// The services of neighbouring subsystems that the command layer calls around
// an unlock and after a change: alerts, site icons, sync, updates, the
// identical-password index and one-shot vault repairs. Each owner installs its
// function once at start-up, before the first command; a hook that is not
// installed is skipped with a debug line, as a failing step of that work would be.
struct ServiceHooks {
    // Item events of the command layer: the screens' refresh, the alert
    // bookkeeping of a new item and the vault's sync. The caller holds the vault's lock.
    std::function<void(const std::string& itemUuid, Vault&)> notifyItemAdded;
    std::function<void(const std::string& itemUuid, Vault&)> notifyItemChanged;
    std::function<void(const std::string& itemUuid, Vault&)> notifyItemRestored;
    // Alerts.
    std::function<void()> loadSessionCounters;
    std::function<void()> checkBreachedItems;
    std::function<void()> handleMasterPasswordUsed;
    // Site icons.
    std::function<void()> forceFaviconRefreshOnce;
    std::function<void()> retryPendingFaviconFetches;
    std::function<void(int kind, const nlohmann::json& request)> queueFavUrlFetch;
    // Fetching on or off; off also forgets the stored favicon domains.
    std::function<void(bool enabled)> favIconEnabledChanged;
    // Forgets the site icons of domains that no open vault uses any more; false on a failure.
    std::function<bool(const std::vector<std::string>& domains)> removeFavForUnusedDomains;
    // Sync.
    std::function<void()> initSyncManagers;
    std::function<void()> stopSyncManagers;
    // Disables and drops every manager, removing the sync data of the vaults they serve.
    std::function<void()> clearSyncManagers;
    std::function<void(int seconds)> scheduleSyncForAllVaults;
    std::function<void(const std::string& vaultUuid)> scheduleVaultSync;
    // The key file named by a command's "keyfile"; `code` is set on a failure.
    std::function<std::unique_ptr<SecureMemory::ByteArray>(const nlohmann::json& data, int& code)> readKeyFileFromData;
    // The autofill lookup rows of a vault derived anew (a sync merged items whose times lie
    // before the cache's last refresh).
    std::function<void(const std::string& vaultUuid)> rebuildAutofillCache;
    // Update check, with the primary vault's number of items.
    std::function<void(int itemCount)> onAppUnlocked;
    // Update check when a new secure settings database was made (a first start).
    std::function<void()> checkForUpdateOnFirstStart;
    // Identical-password index over the open vaults.
    std::function<void(const std::vector<std::string>& vaultUuids)> rebuildIdenticalPasswords;
    // One-shot repairs of an open vault, each recorded in the vault itself.
    // They run under the vault's lock and must not reach the vault registry,
    // whose lock comes before any vault's.
    std::function<void(Vault&)> fixAttachmentsWithNullUpdatedAt;
    std::function<void(Vault&)> fixOrphanedTemplatesAfterCatDeleted;
    std::function<void(Vault&)> fixWrongOrderedTemplates;
};

ServiceHooks& serviceHooks();

void logMissingHook(const char* name);

// Calls the hook when it is installed; otherwise writes a debug line naming it.
template <typename Hook, typename... Args>
void callHook(const Hook& hook, const char* name, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
    else
        logMissingHook(name);
}

} // namespace Kelvra
