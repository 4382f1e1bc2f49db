/*
 * Gives the QML screens and the C++ code one source for the program's identity. Screens read the
 * properties and invokable methods of an instance, while C++ can call the static functions without
 * one. The instance getters for name, version and build forward to those statics, so both sides
 * get the same values.
 */
#pragma once

#include <QObject>

// Which program this is: name, version, build, identifiers, edition flags and
// the maker's addresses ("cVersionInfo").
class VersionInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBeta6App READ isBeta6App CONSTANT)
    Q_PROPERTY(bool isStoreVersion READ isStoreVersion CONSTANT)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(QString appBuildNumber READ appBuildNumber CONSTANT)
    Q_PROPERTY(QString appUrl READ appUrl CONSTANT)
    Q_PROPERTY(bool isPortable READ isPortable CONSTANT)
    Q_PROPERTY(QString appname READ appname CONSTANT)
public:
    explicit VersionInfo(QObject* parent = nullptr);

    // These flags back CONSTANT properties, which have no change signal: QML bindings would not
    // notice a new value, so it has to stay the same for the whole run.
    bool isBeta6App() const { return false; }
    bool isStoreVersion() const { return false; }
    QString appVersion() const { return applicationVersion(); }
    QString appBuildNumber() const { return buildNumber(); }
    QString appUrl() const;
    bool isPortable() const { return true; }
    QString appname() const { return applicationName(); }

    Q_INVOKABLE bool dbLocationUserConfigurable() const { return false; }
    Q_INVOKABLE QString appLocalDataLocation() const;
    Q_INVOKABLE QString getStoreAppUrl() const;
    Q_INVOKABLE QString getKelvra5DbPath(const QString& aFolder) const;
    Q_INVOKABLE QString getVersion5RestoreUrl(int cloudId) const;

    static QString applicationName();
    static QString applicationVersion();
    static QString buildNumber();
    static QString applicationIdentifier(bool beta);
    static QString currentDataFolder();
    static QString previousVersionDatabasePath();
    static QString alertServiceUrl();
    static QString browserExtensionUrl();
    static QString contactUrl();
    static QString crashReportKey();
    static QString crashReportProject();
    // The crash-report service's upload address and the help page about what a report holds.
    static QString crashReportUrl();
    static QString crashReportHelpUrl();
    // Empty means the normal setup; other text becomes the identifier's suffix and selects the
    // test alert host.
    static QString testUpdateSwitch();
};
