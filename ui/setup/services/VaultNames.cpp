#include "setup/services/VaultNames.h"

#include "setup/services/SetupServices.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QJsonArray>

QString vaultNameForUuid(const QString& vaultUuid)
{
    CommandProcessorUI* bridge = setupServices().bridge;
    if (!bridge || vaultUuid.isEmpty())
        return {};
    const QJsonObject reply =
        bridge->sendCommand({{"type", "master"}, {"action", "get_all_vaults"}, {"data", QJsonObject()}});
    for (const auto& entry : reply.value("vaults").toArray()) {
        const QJsonObject vault = entry.toObject();
        if (vault.value("vault_uuid").toString() == vaultUuid)
            return vault.value("vault_name").toString();
    }
    return {};
}
