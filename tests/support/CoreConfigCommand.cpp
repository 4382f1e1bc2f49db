#include "CoreConfigCommand.h"

#include "shell/bridge/CommandProcessorUI.h"

QJsonObject coreConfigData(const QString& root)
{
    return {{"root_path", root},
            {"asset_path", root + "assets/"},
            {"temp_path", root + "temp/"},
            {"device_name", "Test device"},
            {"template_path", root + "templates.json"},
            {"logintemplate_path", root + "logintemplates.json"},
            {"legacyicon_path", root + "legacy.json"},
            {"net_config", QJsonObject()},
            {"update_and_analytics_config", QJsonObject()}};
}

QJsonObject configureCore(const CommandProcessorUI& bridge, const QString& root)
{
    return bridge.sendCommand({{"type", "master"}, {"action", "config"}, {"data", coreConfigData(root)}});
}
