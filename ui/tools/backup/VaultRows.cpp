/*
 * Turns the vault list's model into a row source that looks the model up at each call, and sums
 * the item and attachment counts of such rows.
 */
#include "tools/backup/VaultRows.h"

#include "lists/vaults/VaultModel.h"

VaultRowsSource vaultModelRows(std::function<VaultModel*()> vaultModel)
{
    return [vaultModel = std::move(vaultModel)](bool reload) {
        VaultModel* model = vaultModel ? vaultModel() : nullptr;
        if (!model)
            return QVariantList();
        if (reload)
            model->refresh();
        return model->getAllExistingVault();
    };
}

namespace {

// toInt() reports failure for an absent key as well as for text such as "n/a", so both add 0.
int countOf(const QVariantMap& row, const char* key)
{
    bool ok = false;
    const int value = row.value(key).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

VaultTotals vaultTotals(const QVariantList& rows)
{
    VaultTotals totals;
    totals.vaults = rows.size();
    for (const QVariant& row : rows) {
        totals.items += countOf(row.toMap(), "vault_items_count");
        totals.attachments += countOf(row.toMap(), "vault_att_count");
    }
    return totals;
}
