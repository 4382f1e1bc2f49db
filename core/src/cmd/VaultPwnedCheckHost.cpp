/*
 * Links the pwned-password checker to the vault registry and the notification manager. A result is
 * written to its item field under the vault's lock and answered with the item's JSON, or null if
 * the vault, its item manager or the item is not found. The open question goes to one process-wide
 * predicate, shared by all hosts and guarded by a mutex.
 */
#include "cmd/VaultPwnedCheckHost.h"

#include "codec/Parser.h"
#include "notify/NotificationManager.h"
#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

// A write of pwned-check results (Vault::markDirty's item change flag).
constexpr int32_t kDirtyItems = 4;

std::mutex& predicateMutex()
{
    static std::mutex m;
    return m;
}

// Read or replace the returned reference only while holding predicateMutex().
VaultPwnedCheckHost::OpenPredicate& predicate()
{
    static VaultPwnedCheckHost::OpenPredicate p;
    return p;
}

} // namespace

void VaultPwnedCheckHost::setApplicationOpenPredicate(OpenPredicate p)
{
    std::lock_guard<std::mutex> lock(predicateMutex());
    predicate() = std::move(p);
}

bool VaultPwnedCheckHost::isApplicationOpen()
{
    // Copied under the mutex and called after its release, so a predicate may itself call
    // setApplicationOpenPredicate without deadlock.
    OpenPredicate p;
    {
        std::lock_guard<std::mutex> lock(predicateMutex());
        p = predicate();
    }
    // An empty function counts as none installed, so setting one brings back the primary vault
    // test.
    if (p)
        return p();
    auto primary = VaultManager::instance().getPrimaryVault();
    return primary && primary->isReady();
}

nlohmann::json VaultPwnedCheckHost::storeCheckResult(const std::string& vaultUuid, const std::string& itemUuid,
                                                     int32_t fieldUid, bool pwned)
{
    auto vault = VaultManager::instance().getVault(vaultUuid);
    if (!vault)
        return nullptr;
    const bool favicons = SecureSettings::instance().favUrlIconsEnabled();
    auto lock = vault->lock();
    ItemManager* items = vault->itemManager();
    if (!items)
        return nullptr;
    items->updatePwnedResultOfItemField(itemUuid, fieldUid, pwned);
    vault->markDirty(kDirtyItems, true);
    auto meta = items->getItemByUuid(itemUuid);
    return meta ? Parser::itemMetaToJSON(*meta, favicons) : nlohmann::json(nullptr);
}

void VaultPwnedCheckHost::publish(const std::string& name, const std::string& group, const std::string& data,
                                  const std::string& vaultUuid)
{
    NotificationManager::instance().notify(name, group, data, vaultUuid);
}

} // namespace Kelvra
