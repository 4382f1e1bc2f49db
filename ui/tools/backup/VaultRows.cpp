#include "tools/backup/VaultRows.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QJsonArray>

#include <memory>

VaultRowsSource coreVaultRows(CommandProcessorUI* bridge)
{
    auto last = std::make_shared<QVariantList>();
    return [bridge, last](bool reload) {
        if (reload) {
            const QJsonObject reply =
                bridge->sendCommand({{"type", "master"}, {"action", "get_all_vaults"}, {"data", QJsonObject()}});
            *last = reply.value("vaults").toArray().toVariantList();
        }
        return *last;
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
