#include "alerts/VaultAlertVaults.h"

#include "audit/AuditFacts.h"
#include "audit/AuditSites.h"
#include "audit/SecurityInspector.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

namespace Kelvra {

std::vector<std::string> VaultAlertVaults::openVaultUuids()
{
    std::vector<std::string> uuids;
    for (const auto& vault : VaultManager::instance().getOpenVaults())
        uuids.push_back(vault->getUUID());
    return uuids;
}

AlertVaults::BreachedItems VaultAlertVaults::breachedItemsAndDomains(const std::string& vaultUuid)
{
    auto vault = VaultManager::instance().getVault(vaultUuid);
    if (!vault)
        return {};
    AuditSites sites(true, false);
    if (!sites.hasBreaches())
        return {};
    std::shared_ptr<const AuditFacts> facts;
    {
        auto lock = vault->lock();
        SecurityInspector* audit = vault->securityInspector(); // null while the vault is locked
        if (!audit)
            return {};
        // What the sidebar's audit counts read too: they find it read.
        facts = audit->sharedAuditFacts();
    }
    if (!facts)
        return {};
    // The matching runs after the unlock on a large vault: without the vault's lock,
    // which the window's own requests wait for.
    return SecurityInspector::matchBreaches(sites, *facts);
}

int64_t VaultAlertVaults::itemsCount(const std::string& vaultUuid)
{
    auto vault = VaultManager::instance().getVault(vaultUuid);
    if (!vault)
        return 0;
    auto lock = vault->lock();
    return vault->getItemsCount();
}

} // namespace Kelvra
