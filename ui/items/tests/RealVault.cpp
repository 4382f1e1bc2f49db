#include "RealVault.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QDir>
#include <QJsonDocument>

bool createRealVault(CommandProcessorUI& bridge, const QString& root, QString* error)
{
    const QString path = root + "/";
    QDir().mkpath(path + "temp");
    const QString resources = KELVRA_RESOURCES_DIR;
    const QJsonObject config{{"root_path", path},
                             {"asset_path", path + "assets/"},
                             {"temp_path", path + "temp/"},
                             {"device_name", "Test device"},
                             {"template_path", resources + "/templates_en.json"},
                             {"logintemplate_path", resources + "/logintemplates.json"},
                             {"legacyicon_path", resources + "/legacy.json"},
                             {"net_config", QJsonObject()},
                             {"update_and_analytics_config", QJsonObject()}};
    const QJsonObject configured = bridge.sendCommand({{"type", "master"}, {"action", "config"}, {"data", config}});
    CommandProcessorUI::Secret password = Kelvra::makeSecureString("master horse");
    const QJsonObject created = bridge.sendCommandWithSecret({{"type", "master"},
                                                              {"action", "create"},
                                                              {"vault_uuid", "primary"},
                                                              {"data", QJsonObject{{"vault_name", "Main"}}}},
                                                             password);
    if (configured.value("success").toBool() && created.value("success").toBool())
        return true;
    if (error)
        *error = QString::fromUtf8(QJsonDocument(configured.value("success").toBool() ? created : configured).toJson());
    return false;
}
