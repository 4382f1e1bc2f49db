#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kelvra {

// What the alerts need of the open vaults; the vault registry provides it.
class AlertVaults {
public:
    using BreachedItems = std::unordered_map<std::string, std::unordered_set<std::string>>;

    virtual ~AlertVaults() = default;
    // The usable vaults: the primary first, then the open secondary vaults.
    virtual std::vector<std::string> openVaultUuids() = 0;
    // The vault's audit answer: item uuid to its breached domains.
    virtual BreachedItems breachedItemsAndDomains(const std::string& vaultUuid) = 0;
    // Items that are not deleted (trashed and archived ones included); 0 for an unknown vault.
    virtual int64_t itemsCount(const std::string& vaultUuid) = 0;
};

} // namespace Kelvra
