#include "cmd/CoreStartup.h"

#include "alerts/AlertManager.h"
#include "audit/AuditTower.h"
#include "audit/PwnedPasswordsChecker.h"
#include "cmd/ItemProcessor.h"
#include "cmd/KeyFile.h"
#include "cmd/RepairHooks.h"
#include "cmd/TemplateServices.h"
#include "cmd/VaultProcessor.h"
#include "cmd/VaultPwnedCheckHost.h"
#include "extension/ExtensionCommandProcessor.h"
#include "extension/ExtensionServer.h"
#include "favicon/FaviconController.h"
#include "favicon/FaviconFetcher.h"
#include "notify/ServiceHooks.h"
#include "sync/CloudCommandProcessor.h"
#include "sync/CloudCommands.h"
#include "updatechecker/UpdateChecker.h"
#include "utils/Config.h"
#include "vault/LoginCacheManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>

namespace Kelvra {

namespace {

UpdateConfiguration updateConfigurationFrom(const nlohmann::json& c)
{
    UpdateConfiguration u;
    u.appPackageId = c.value("app_package_id", "");
    u.osNameVersion = c.value("os_name_version", "");
    u.appVersion = c.value("app_version", "");
    u.appVersionCode = c.value("app_version_code", "");
    u.systemLanguage = c.value("app_system_language", "");
    u.serverUrl = c.value("server_url", "");
    u.authToken = c.value("auth_token", "");
    return u;
}

void autoCheckFrom(const nlohmann::json& d)
{
    UpdateChecker::getInstance().autoCheckDisabled.exchange(d.value("update_auto_check_disabled", false) ? 1 : 0);
}

void installConfigListeners()
{
    Config::Listeners listeners;
    listeners.auditDataPath = [](const std::string& path) { AuditTower::getInstance().setDataPath(path); };
    listeners.configured = [](const nlohmann::json& updateConfig) {
        autoCheckFrom(updateConfig);
        UpdateChecker::getInstance().setConfiguration(updateConfigurationFrom(updateConfig));
    };
    listeners.updated = [](const nlohmann::json& d, int) {
        // The flag first: an update that turns automatic checks off starts none.
        autoCheckFrom(d);
        UpdateChecker& checker = UpdateChecker::getInstance();
        checker.setAppPackageId(d.value("app_package_id", ""));
        checker.setAuthToken(d.value("auth_token", ""));
    };
    Config::setListeners(std::move(listeners));
}

// Calls that the vault layer makes into the services above it.
void installVaultServiceHooks()
{
    auto& hooks = serviceHooks();
    hooks.removeFavForUnusedDomains = [](const std::vector<std::string>& domains) {
        return FaviconController::instance().removeFavForUnusedDomains(domains);
    };
    hooks.checkForUpdateOnFirstStart = [] { UpdateChecker::getInstance().checkForUpdate(-1, 0); };
}

// The update check runs after every unlock and reads the alert bookkeeping, which lies above it.
void installUpdateCheckHooks()
{
    serviceHooks().onAppUnlocked = [](int) { UpdateChecker::getInstance().onKelvraAppUnlocked(); };
    UpdateAlertHooks alerts;
    alerts.breachedItemCount = [] { return AlertManager::getInstance().getBreachedItemCount(); };
    alerts.breachedDomains = [] { return AlertManager::getInstance().getBreachedDomains(); };
    alerts.breachedItems = [] { return AlertManager::getInstance().getBreachedItems(); };
    alerts.isAdvisoryShown = [](const std::string& tag) { return AlertManager::getInstance().isAdvisoryShown(tag); };
    alerts.isVersionSkipped = [](const std::string& version) {
        return AlertManager::getInstance().isVersionSkipped(version);
    };
    UpdateChecker::getInstance().setAlertHooks(std::move(alerts));
}

// The sync managers of the vaults, made and scheduled by the unlock, the data-folder change, the
// backup and every local change, and cleared by the restore of all vaults.
void installSyncHooks()
{
    auto& hooks = serviceHooks();
    hooks.initSyncManagers = [] { CloudCommandProcessor::getInstance().initSyncManagers(); };
    hooks.stopSyncManagers = [] { CloudCommandProcessor::getInstance().resetSyncManagers(); };
    hooks.clearSyncManagers = [] { CloudCommandProcessor::getInstance().clearSyncManagers(); };
    hooks.scheduleSyncForAllVaults = [](int seconds) {
        CloudCommandProcessor::getInstance().scheduleSyncForAllVaults(seconds);
    };
    hooks.scheduleVaultSync = [](const std::string& vaultUuid) {
        CloudCommandProcessor::getInstance().scheduleSyncForVault(vaultUuid);
    };
    hooks.readKeyFileFromData = &readKeyFileFromData;
    installCloudCommands();
}

// The unlock and erase sequences reach the alerts and the site-icon switch.
void installUnlockServiceHooks()
{
    auto& hooks = serviceHooks();
    hooks.loadSessionCounters = [] { AlertManager::getInstance().loadCounters(); };
    hooks.checkBreachedItems = [] { AlertManager::getInstance().raiseBreachAlert(); };
    hooks.handleMasterPasswordUsed = [] { AlertManager::getInstance().handleMasterPasswordUsed(); };
    hooks.favIconEnabledChanged = [](bool enabled) { FaviconController::instance().favIconEnabledChanged(enabled); };
}

// The site-icon lookups that the controller and the open, unlock and sync steps ask for.
void installFaviconHooks()
{
    auto& hooks = serviceHooks();
    hooks.queueFavUrlFetch = [](int reason, const nlohmann::json& request) {
        FaviconFetcher::instance().fetch(reason, request);
    };
    hooks.retryPendingFaviconFetches = [] { FaviconFetcher::instance().checkAfterVaultOpened(); };
    hooks.forceFaviconRefreshOnce = [] { FaviconFetcher::instance().forceUpdateOnce(); };
}

// The share import writes items below the command layer and reports them through its events.
void installItemEventHooks()
{
    auto& hooks = serviceHooks();
    hooks.notifyItemAdded = &ItemProcessor::notifyItemAdded;
    hooks.notifyItemChanged = &ItemProcessor::notifyItemChanged;
    hooks.notifyItemRestored = &ItemProcessor::notifyItemRestored;
}

// The browser-extension channel gates its messages on the application state.
void installExtensionChannelHooks()
{
    ExtensionServer::getInstance().setApplicationStateProvider([] { return VaultProcessor::instance().state(); });
    // Made now, so that the assistant's answers have their subscriber before any extension connects.
    ExtensionCommandProcessor::getInstance().setActiveVaultsProvider(
        [] { return VaultProcessor::instance().getActiveVaults(); });
    serviceHooks().rebuildAutofillCache = [](const std::string& vaultUuid) {
        const auto vault = VaultManager::instance().getVault(vaultUuid);
        if (vault && vault->isOpen() && Config::getInstance().isDesktopOrChromebook())
            vault->loginCache()->startBackgroundRefresh(true);
    };
}

} // namespace

void installCoreServices()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The configuration command reads the built-in catalogues through these.
        installCatalogueLoaders();
        // The open and unlock sequences reach the core's own repairs through hooks.
        installRepairHooks();
        installConfigListeners();
        installVaultServiceHooks();
        installUpdateCheckHooks();
        installSyncHooks();
        installUnlockServiceHooks();
        installFaviconHooks();
        installItemEventHooks();
        installExtensionChannelHooks();
        PwnedPasswordsChecker::getInstance().setDefaultHost(std::make_shared<VaultPwnedCheckHost>());
    });
}

} // namespace Kelvra
