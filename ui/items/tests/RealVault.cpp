/*
 * Runs two core steps in a fixed order, configuring and then creating, and judges both replies
 * together at the end, so the create command goes out even when configuring was refused.
 */
#include "RealVault.h"

#include "CoreConfigCommand.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QDir>
#include <QJsonDocument>

bool createRealVault(CommandProcessorUI& bridge, const QString& root, QString* error)
{
    const QString path = root + "/";
    // mkpath also makes missing parents, so `root` itself need not exist yet.
    QDir().mkpath(path + "temp");
    // The item screens read the program's own templates.
    const QJsonObject configured = configureCore(bridge, path, KELVRA_RESOURCES_DIR);
    CommandProcessorUI::Secret password = Kelvra::makeSecureString("master horse");
    const QJsonObject created = bridge.sendCommandWithSecret({{"type", "master"},
                                                              {"action", "create"},
                                                              {"vault_uuid", "primary"},
                                                              {"data", QJsonObject{{"vault_name", "Main"}}}},
                                                             password);
    if (configured.value("success").toBool() && created.value("success").toBool())
        return true;
    // When both steps failed, the configure reply is the one reported; `error` may be null.
    if (error)
        *error = QString::fromUtf8(QJsonDocument(configured.value("success").toBool() ? created : configured).toJson());
    return false;
}
