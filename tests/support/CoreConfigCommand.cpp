/*
 * Puts a test's core into a known state by sending JSON commands through a CommandProcessorUI. The
 * order matters: the core is configured first, then the primary vault is created or unlocked, then
 * items are added. Configuring, creating and unlocking hand back the core's reply without checking
 * it, so the caller has to look for a refusal, while seedPrimaryVaultWithLogin turns a failure
 * into a step number.
 */
#include "CoreConfigCommand.h"

#include "SeedItems.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QJsonArray>

QJsonObject coreConfigData(const QString& root, const QString& catalogues)
{
    const bool own = !catalogues.isEmpty();
    // Root already ends with "/", but a catalogue folder comes without one: root "/t/" gives
    // "/t/templates.json", and catalogues "/c" gives "/c/templates_en.json".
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
    // A non-zero step from newPrimaryVault is passed on unchanged, so the login is only added to a
    // vault that was made.
    if (const int failed = SeedItems::newPrimaryVault(bridge, data, password, QString()))
        return failed;
    if (!SeedItems::add(bridge, SeedItems::item(uuid, "login.default", "login", title, fields)))
        return 5;
    // Calling an empty std::function would throw, hence the test. The bridge is local, so `more`
    // must not keep the reference after it returns.
    return more ? more(bridge) : 0;
}
