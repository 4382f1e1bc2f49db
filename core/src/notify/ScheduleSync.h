#pragma once

#include <string>

namespace Kelvra {

// After a command changed a vault: its sync runs 5 seconds after the last
// change when the vault syncs; vaults without sync are left alone.
void scheduleSyncForVault(const std::string& vaultUuid);

// After a sync merged remote changes into a local vault: the site-icon
// controller picks up new addresses and subscribers hear "local_vault_changed".
void notifyLocalVaultChanged(const std::string& vaultUuid);

} // namespace Kelvra
