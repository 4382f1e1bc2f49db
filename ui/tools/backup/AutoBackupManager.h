#pragma once

#include "tools/backup/AutoBackupModel.h"
#include "tools/backup/VaultRows.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class CommandProcessorUI;
class NotificationManagerUI;
class Preferences;

// Writes archives of all vaults into the backup folder on request (a manual
// backup, before an import, a restore or an erase), names them by date,
// counts and type, keeps the folder at 60 archives and owns the list model of
// the folder. The core writes each archive on a thread of its own and
// announces it with "notification_autobackup_all_vaults".
class AutoBackupManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(AutoBackupModel* dataModel READ dataModel WRITE setDataModel NOTIFY dataModelChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
public:
    static constexpr int kRetainedArchives = 60;

    AutoBackupManager(CommandProcessorUI* bridge, NotificationManagerUI* events, Preferences* preferences,
                      VaultRowsSource vaultRows, QObject* parent = nullptr);

    AutoBackupModel* dataModel() const { return dataModel_; }
    bool running() const { return running_; }
    QString lastBackupPath() const { return lastBackupPath_; }

    Q_INVOKABLE bool areVaultsEmpty() const;
    Q_INVOKABLE bool deleteFile(const QString& removalFileName) const;
    Q_INVOKABLE QString getFullBackupFilePath(const QString& fileName) const;
    Q_INVOKABLE void setBackupFolder(const QString& folderPath);
    Q_INVOKABLE bool isBackupFolderEmpty() const;
    // True when the core took a request; its completion is backupComplete. A
    // refused request leaves `running` as it was before.
    // A manual or restore backup is taken even while automatic backups are off.
    Q_INVOKABLE bool tryTakeBackup(const QString& type, bool refreshModel = false);
    Q_INVOKABLE void renewBackupModel();

signals:
    void dataModelChanged(AutoBackupModel* dataModel);
    void backupComplete();
    // Every finished request: whether the archive was written, and its type.
    void backupFinished(bool success, const QString& type);
    // A request was made for vaults that hold data; `accepted` tells whether
    // the core took it (only then does backupFinished follow).
    void backupRequested(const QString& type, bool accepted);
    void runningChanged(bool running);

public slots:
    void handleNotification(const QString& name, const QString& type, const QJsonObject& data,
                            const QString& vaultUUID);
    void handleDataModelLoaded();
    void backupBeforeImport();
    void setDataModel(AutoBackupModel* dataModel);
    QString createFileName(int vaultCount, int itemCount, int attchmentCount, const QString& type) const;
    void setRunning(bool running);

private:
    bool sendBackupRequest(QString path, const QString& type, bool refreshModel);
    void requestEnded();
    void pruneOldest() const;
    QString backupFolder() const;

    CommandProcessorUI* bridge_;
    Preferences* preferences_;
    VaultRowsSource vaultRows_;
    AutoBackupModel* dataModel_ = nullptr;
    bool running_ = false;
    int pendingRequests_ = 0;
    QString lastBackupPath_;
};
