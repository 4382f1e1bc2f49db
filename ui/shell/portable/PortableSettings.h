#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

// Owner of the portable folders: the settings folder beside the program (with
// the recent-paths file), its local data folder ".cache/", the recent data
// folders of this computer and the current data folder. Application thread only.
class PortableSettings : public QObject {
    Q_OBJECT
public:
    static PortableSettings* instance();

    // A settings owner for the given program folder (the singleton uses the
    // running executable's folder).
    explicit PortableSettings(const QString& programFolder);
    ~PortableSettings() override;

    QString lastAccessedDatabasePath() const { return lastAccessedDatabasePath_; }
    QString dataPath() const { return dataPath_; }
    QString localDataPath() const { return localDataPath_; }
    QString recentPathsFile() const;

    QStringList recentPaths() const;
    void addRecentPath(const QString& folder);
    void removeRecentPath(const QString& folder);
    void setLastAccessedPath(const QString& folder);
    // Runs the data-location chooser; the chosen folder, or empty when cancelled.
    QString chooseDataLocation();

    QString settingsFolder() const;
    QString toRelativePath(const QString& path) const;
    QString toAbsolutePath(const QString& path) const;

private:
    QString recentGroup() const;

    QString programFolder_;
    std::unique_ptr<QSettings> store_;
    QString lastAccessedDatabasePath_;
    QString hardwareAddress_;
    QString dataPath_;
    QString localDataPath_;
};

// The hardware address of the first network interface that is not a loopback one.
QString firstHardwareAddress();
