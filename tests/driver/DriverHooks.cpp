#include "DriverHooks.h"

#include "DriverOutput.h"
#include "cmd/CommandProcessor.h"
#include "notify/ServiceHooks.h"
#include "utils/JsonText.h"
#include "vault/Vault.h"

#include <string>
#include <vector>

namespace Driver {

namespace {

void called(const std::string& what) { printLine("hook ", what); }

std::string joined(const std::vector<std::string>& list)
{
    std::string text;
    for (const auto& item : list)
        text += (text.empty() ? "" : ",") + item;
    return text;
}

} // namespace

void installPrintingHooks()
{
    // The core installs its own repairs on first use; the stand-ins go in after them.
    Kelvra::CommandProcessor::instance();
    auto& h = Kelvra::serviceHooks();
    h.loadSessionCounters = [] { called("loadSessionCounters"); };
    h.checkBreachedItems = [] { called("checkBreachedItems"); };
    h.handleMasterPasswordUsed = [] { called("handleMasterPasswordUsed"); };
    h.forceFaviconRefreshOnce = [] { called("forceFaviconRefreshOnce"); };
    h.retryPendingFaviconFetches = [] { called("retryPendingFaviconFetches"); };
    h.queueFavUrlFetch = [](int kind, const nlohmann::json& request) {
        called("queueFavUrlFetch " + std::to_string(kind) + " " + Kelvra::compactJson(request));
    };
    h.favIconEnabledChanged = [](bool enabled) {
        called(std::string("favIconEnabledChanged ") + (enabled ? "on" : "off"));
    };
    h.initSyncManagers = [] { called("initSyncManagers"); };
    h.stopSyncManagers = [] { called("stopSyncManagers"); };
    h.scheduleSyncForAllVaults = [](int seconds) { called("scheduleSyncForAllVaults " + std::to_string(seconds)); };
    h.scheduleVaultSync = [](const std::string& uuid) { called("scheduleVaultSync " + uuid); };
    h.onAppUnlocked = [](int items) { called("onAppUnlocked " + std::to_string(items)); };
    h.rebuildIdenticalPasswords = [](const std::vector<std::string>& uuids) {
        called("rebuildIdenticalPasswords " + joined(uuids));
    };
    h.fixAttachmentsWithNullUpdatedAt = [](Kelvra::Vault& v) {
        called("fixAttachmentsWithNullUpdatedAt " + v.getUUID());
    };
    h.fixOrphanedTemplatesAfterCatDeleted = [](Kelvra::Vault& v) {
        called("fixOrphanedTemplatesAfterCatDeleted " + v.getUUID());
    };
    h.fixWrongOrderedTemplates = [](Kelvra::Vault& v) { called("fixWrongOrderedTemplates " + v.getUUID()); };
}

} // namespace Driver
