/*
 * Asks the core for its vault list on each call and picks a name from the reply, keeping no copy
 * between calls.
 */
#include "setup/services/VaultNames.h"

#include "setup/services/SetupServices.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QCoreApplication>
#include <QJsonArray>

QString vaultNameForUuid(const QString& vaultUuid)
{
    CommandProcessorUI* bridge = setupServices().bridge;
    // Without a bridge the name is empty, not "Primary".
    if (!bridge)
        return {};
    // A reply without a "vaults" array reads as an empty list, so it also gives "Primary".
    const QJsonArray vaults =
        bridge->sendCommand({{"type", "master"}, {"action", "get_all_vaults"}, {"data", QJsonObject()}})
            .value("vaults")
            .toArray();
    // As the vault list names vaults: with none yet, the primary one; with one, that one.
    if (vaults.isEmpty())
        return QCoreApplication::translate("VaultModel", "Primary");
    if (vaults.size() == 1)
        return vaults.first().toObject().value("vault_name").toString();
    for (const auto& entry : vaults) {
        const QJsonObject vault = entry.toObject();
        if (vault.value("vault_uuid").toString() == vaultUuid)
            return vault.value("vault_name").toString();
    }
    return {};
}
