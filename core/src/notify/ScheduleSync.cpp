#include "notify/ScheduleSync.h"

#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"

namespace Kelvra {

namespace {
// Request kind of the site-icon controller for "look at what the sync brought".
constexpr int kFavUrlsAfterSync = 5;
} // namespace

void scheduleSyncForVault(const std::string& vaultUuid)
{
    callHook(serviceHooks().scheduleVaultSync, "scheduleVaultSync", vaultUuid);
}

void notifyLocalVaultChanged(const std::string& vaultUuid)
{
    callHook(serviceHooks().queueFavUrlFetch, "queueFavUrlFetch", kFavUrlsAfterSync, nlohmann::json::object());
    callHook(serviceHooks().rebuildAutofillCache, "rebuildAutofillCache", vaultUuid);
    NotificationManager::instance().notifyLocalVaultChanged(vaultUuid);
}

} // namespace Kelvra
