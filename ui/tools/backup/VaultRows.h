#pragma once

#include <QVariantList>

#include <functional>

class VaultModel;

// The open vaults as the vault list shows them, one map per vault with
// "vault_uuid", "vault_name", "vault_items_count" and "vault_att_count".
// `reload` false answers from what the list read last.
using VaultRowsSource = std::function<QVariantList(bool reload)>;

// The rows of the program's vault list; `vaultModel` is asked at each call, so
// that the list may be made after the backups. No list gives no rows.
VaultRowsSource vaultModelRows(std::function<VaultModel*()> vaultModel);

// Items and attachments of all rows added up; missing or non-numeric counts are 0.
struct VaultTotals {
    int vaults = 0;
    int items = 0;
    int attachments = 0;
    bool empty() const { return vaults == 0 || (items == 0 && attachments == 0); }
};
VaultTotals vaultTotals(const QVariantList& rows);
