#pragma once

#include <QVariantList>

#include <functional>

class CommandProcessorUI;

// The open vaults as the vault list shows them, one map per vault with
// "vault_uuid", "vault_name", "vault_items_count" and "vault_att_count".
// `reload` false answers from what was read last.
using VaultRowsSource = std::function<QVariantList(bool reload)>;

// Reads the rows from the core ("master"/"get_all_vaults") at every call.
VaultRowsSource coreVaultRows(CommandProcessorUI* bridge);

// Items and attachments of all rows added up; missing or non-numeric counts are 0.
struct VaultTotals {
    int vaults = 0;
    int items = 0;
    int attachments = 0;
    bool empty() const { return vaults == 0 || (items == 0 && attachments == 0); }
};
VaultTotals vaultTotals(const QVariantList& rows);
