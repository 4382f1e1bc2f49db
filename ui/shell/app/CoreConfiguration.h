#pragma once

#include <QJsonObject>
#include <QString>

class Preferences;

struct ProxyAddress {
    QString host;
    int port = 8080;
};

// "host:port" of the proxy preference; a port that does not read as a number
// (or none) gives 8080.
ProxyAddress parseProxyAddress(const QString& address);

// The values the core is configured with, gathered before the command is built.
struct CoreConfigurationInputs {
    QString rootPath;
    QString assetPath;
    QString tempPath;
    QString templatePath;
    QString loginTemplatePath;
    QString legacyIconPath;
    QString auditDataPath;
    QString deviceName;
    QString systemLocaleName; // such as de_DE
    bool betaUpdates = false;
    bool updateCheckEnabled = true;
    int proxyType = 0;
    QString proxyServerAddress;
};

// The "master"/"config" command with the Linux platform values.
QJsonObject coreConfigurationCommand(const CoreConfigurationInputs& in);
// The "config"/"update_config" command sent when an update preference changes.
QJsonObject updateConfigurationCommand(bool betaUpdates, bool updateCheckEnabled);
// Writes the resource files the core reads and gathers the inputs from the preferences.
CoreConfigurationInputs gatherCoreConfiguration(Preferences& preferences);
