#include "cmd/CommandProcessor.h"

#include "audit/PwnedPasswordsChecker.h"

#include "notify/ServiceHooks.h"
#include "utils/FreedHeap.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

namespace Kelvra {

namespace {
constexpr int kResyncDelaySeconds = 5;

// The breach check read every field of each vault: the audit keeps what it
// needs of them, and their decrypted pages would otherwise stay in the page
// cache beside the rows the window's list is about to make.
void releaseReadPages(VaultManager& manager)
{
    for (const auto& vault : manager.getOpenVaults()) {
        auto lock = vault->lock();
        if (vault->isOpen())
            vault->releaseCachedPages();
    }
    giveBackFreedHeap();
}
} // namespace

// Runs without the command mutex, beside later commands: every vault it
// touches is used under that vault's own lock.
void CommandProcessor::afterUnlock(bool firstUnlock)
{
    auto& hooks = serviceHooks();
    auto& manager = VaultManager::instance();
    if (firstUnlock) {
        callHook(hooks.loadSessionCounters, "loadSessionCounters");
        for (const auto& vault : manager.getOpenVaults()) {
            auto lock = vault->lock();
            if (!vault->isOpen())
                continue;
            callHook(hooks.fixAttachmentsWithNullUpdatedAt, "fixAttachmentsWithNullUpdatedAt", *vault);
            callHook(hooks.fixOrphanedTemplatesAfterCatDeleted, "fixOrphanedTemplatesAfterCatDeleted", *vault);
            callHook(hooks.fixWrongOrderedTemplates, "fixWrongOrderedTemplates", *vault);
        }
        callHook(hooks.forceFaviconRefreshOnce, "forceFaviconRefreshOnce");
        callHook(hooks.checkBreachedItems, "checkBreachedItems");
        releaseReadPages(manager);
    } else {
        // A breached-password check that the lock interrupted goes on.
        auto& checker = PwnedPasswordsChecker::getInstance();
        if (checker.takeInterruptedFlag())
            checker.startCheck(true);
        // Each vault records its own forced refresh: one opened since the last unlock gets its turn.
        callHook(hooks.forceFaviconRefreshOnce, "forceFaviconRefreshOnce");
    }
    callHook(hooks.initSyncManagers, "initSyncManagers");
    int items = 0;
    if (auto primary = manager.getPrimaryVault()) {
        auto lock = primary->lock();
        if (primary->isOpen())
            items = primary->getItemsCount();
    }
    callHook(hooks.onAppUnlocked, "onAppUnlocked", items);
    if (!firstUnlock)
        callHook(hooks.scheduleSyncForAllVaults, "scheduleSyncForAllVaults", kResyncDelaySeconds);
}

} // namespace Kelvra
