#include "tools/backup/VaultRows.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QJsonArray>

// Without the vault list's events to keep them fresh, rows are always read
// anew: stale rows could call full vaults empty and skip a safety backup.
VaultRowsSource coreVaultRows(CommandProcessorUI* bridge)
{
    return [bridge](bool) {
        const QJsonObject reply =
            bridge->sendCommand({{"type", "master"}, {"action", "get_all_vaults"}, {"data", QJsonObject()}});
        return reply.value("vaults").toArray().toVariantList();
    };
}

namespace {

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
