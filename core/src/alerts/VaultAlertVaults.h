#pragma once

#include "alerts/AlertVaults.h"

namespace Kelvra {

// The alerts' view of the vault registry: each question runs under the vault's lock.
class VaultAlertVaults : public AlertVaults {
public:
    std::vector<std::string> openVaultUuids() override;
    BreachedItems breachedItemsAndDomains(const std::string& vaultUuid) override;
    int64_t itemsCount(const std::string& vaultUuid) override;
};

} // namespace Kelvra
