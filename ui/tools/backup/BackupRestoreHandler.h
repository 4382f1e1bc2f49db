#pragma once

#include "unlock/secret/SecureInput.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class AutoBackupManager;
class CommandProcessorUI;
class NotificationManagerUI;
class PrimaryVault;

// Manual backups to a file the user names, and restores from an archive: the
// archive is read and its vaults listed, then one vault or all vaults are
// restored with the archive's password, which travels beside the command.
// Replacing all data from the automatic backups happens only after a safety
// backup of the current data was written.
class BackupRestoreHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString zipPath READ zipPath WRITE setZipPath NOTIFY zipPathChanged)
    Q_PROPERTY(QString zipExtractedPath READ zipExtractedPath WRITE setZipExtractedPath NOTIFY zipExtractedPathChanged)
    Q_PROPERTY(QVariantList backupsList READ backupsList WRITE setBackupsList NOTIFY backupsListChanged)
    Q_PROPERTY(
        QString selectedBackupUUID READ selectedBackupUUID WRITE setSelectedBackupUUID NOTIFY selectedBackupUUIDChanged)
    Q_PROPERTY(SecureInput* password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString keyfilePath READ keyfilePath WRITE setKeyfilePath NOTIFY keyfilePathChanged)
    Q_PROPERTY(
        bool restoringAllVaults READ restoringAllVaults WRITE setRestoringAllVaults NOTIFY restoringAllVaultsChanged)
public:
    BackupRestoreHandler(CommandProcessorUI* bridge, NotificationManagerUI* events, AutoBackupManager* autoBackups,
                         PrimaryVault* primaryVault, QObject* parent = nullptr);
    ~BackupRestoreHandler() override;

    QString zipPath() const { return zipPath_; }
    QString zipExtractedPath() const { return zipExtractedPath_; }
    QVariantList backupsList() const { return backupsList_; }
    QString selectedBackupUUID() const { return selectedBackupUUID_; }
    SecureInput* password() const;
    QString keyfilePath() const { return keyfilePath_; }
    bool restoringAllVaults() const { return restoringAllVaults_; }

    Q_INVOKABLE QString getBackupInfo();
    Q_INVOKABLE void restoreOneVault(const QString& vaultname, const QString& vaultUUID, bool saveMp);
    Q_INVOKABLE void restoreAllVaults(bool isRestoreFromBackups);
    Q_INVOKABLE void createAllVaultsBackup(const QString& path);
    Q_INVOKABLE bool createBackupOfVault(const QString& path, const QString& vaultUUID);
    Q_INVOKABLE QVariantMap vaultInfoForUUID(const QString& uuid) const;

signals:
    void zipPathChanged(QString zipPath);
    void zipExtractedPathChanged(QString zipExtractedPath);
    void backupsListChanged(QVariantList backupsList);
    void selectedBackupUUIDChanged(QString selectedBackupUUID);
    void passwordChanged(SecureInput* password);
    void keyfilePathChanged(QString keyfilePath);
    void restoreFileResult(QJsonObject resultObject);
    void backupTaken(bool success);
    void restoringAllVaultsChanged(bool restoringAllVaults);

public slots:
    void handleNotification(const QString& name, const QString& type, const QJsonObject& data,
                            const QString& vaultUUID);
    void handleMasterCommandResult(const QJsonObject& resultObject);
    void setZipPath(const QString& zipPath);
    void setZipExtractedPath(const QString& zipExtractedPath);
    void setBackupsList(const QVariantList& backupsList);
    void setSelectedBackupUUID(const QString& selectedBackupUUID);
    void setPassword(SecureInput* password);
    void setKeyfilePath(const QString& keyfilePath);
    void setRestoringAllVaults(bool restoringAllVaults);

private:
    void addSourceKeys(QJsonObject& data) const;
    void runRestoreAll(bool isRestoreFromBackups);
    void runRestore(const QJsonObject& command);
    void failRestore(const QString& message);

    CommandProcessorUI* bridge_;
    NotificationManagerUI* events_;
    AutoBackupManager* autoBackups_;
    PrimaryVault* primaryVault_;
    QString zipPath_;
    QString zipExtractedPath_;
    QVariantList backupsList_;
    QString selectedBackupUUID_;
    QPointer<SecureInput> password_;
    SecureInput* ownPassword_;
    QString keyfilePath_;
    bool restoringAllVaults_ = false;
    // Set while the restore of all vaults waits for its safety backup.
    bool awaitingSafetyBackup_ = false;
    // The restore in flight replaces all vaults: the other screens hear of it once the core accepted it.
    bool announceRestoreAll_ = false;
};
