#include "CoreConfigCommand.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

QJsonObject coreConfigData(const QString& root, const QString& catalogues)
{
    const bool own = !catalogues.isEmpty();
    const QString folder = own ? catalogues + "/" : root;
    return {{"root_path", root},
            {"asset_path", root + "assets/"},
            {"temp_path", root + "temp/"},
            {"device_name", "Test device"},
            {"template_path", folder + (own ? "templates_en.json" : "templates.json")},
            {"logintemplate_path", folder + "logintemplates.json"},
            {"legacyicon_path", folder + "legacy.json"},
            {"net_config", QJsonObject()},
            {"update_and_analytics_config", QJsonObject()}};
}

QJsonObject configureCore(const CommandProcessorUI& bridge, const QString& root, const QString& catalogues)
{
    return bridge.sendCommand({{"type", "master"}, {"action", "config"}, {"data", coreConfigData(root, catalogues)}});
}

QJsonObject createPrimaryVault(const CommandProcessorUI& bridge, const char* password)
{
    CommandProcessorUI::Secret secret = Kelvra::makeSecureString(password);
    return bridge.sendCommandWithSecret({{"type", "master"},
                                         {"action", "create"},
                                         {"vault_uuid", "primary"},
                                         {"data", QJsonObject{{"vault_name", "Main"}}}},
                                        secret);
}

QJsonObject unlockPrimaryVault(const CommandProcessorUI& bridge, const char* password)
{
    CommandProcessorUI::Secret secret = Kelvra::makeSecureString(password);
    return bridge.sendCommandWithSecret({{"type", "master"}, {"action", "unlock_password"}, {"data", QJsonObject()}},
                                        secret);
}

int seedPrimaryVaultWithLogin(const QString& data, const char* password, const QString& uuid, const QString& title,
                              const QJsonArray& fields, const std::function<int(const CommandProcessorUI&)>& more)
{
    CommandProcessorUI bridge;
    if (!configureCore(bridge, data + "/").value("success").toBool())
        return 3;
    if (!createPrimaryVault(bridge, password).value("success").toBool())
        return 4;
    const QJsonObject record{{"uuid", uuid},        {"vault_uuid", "primary"}, {"template", "login.default"},
                             {"category", "login"}, {"title", title},          {"fields", fields}};
    const QJsonObject added = bridge.sendCommand(
        {{"type", "item"}, {"action", "add"}, {"vault_uuid", "primary"}, {"data", QJsonObject{{"item", record}}}});
    if (!added.value("success").toBool()) {
        std::fprintf(stderr, "%s\n", QJsonDocument(added).toJson().constData());
        return 5;
    }
    return more ? more(bridge) : 0;
}
