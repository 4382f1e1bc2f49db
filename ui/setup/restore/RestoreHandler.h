#pragma once

#include "setup/signin/PendingSignIn.h"
#include "setup/signin/SignInRedirect.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QString>

#include <memory>

class QTemporaryDir;
class SecureInput;

// The controller of a restore from a cloud account: the sign-in, the core's check and
// download of the account's vault into the restore folder, the unlock request to the
// screens, the outcome, and sync switched on again with the same account.
class RestoreHandler : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool isError READ isError WRITE setIsError NOTIFY isErrorChanged)
    Q_PROPERTY(QString restoreDirPath READ restoreDirPath CONSTANT)
    Q_PROPERTY(QString currentStatus READ currentStatus WRITE setCurrentStatus NOTIFY currentStatusChanged)
    Q_PROPERTY(int remoteID READ remoteID WRITE setRemoteID NOTIFY remoteIDChanged)
    Q_PROPERTY(bool noDbError READ noDbError WRITE setNoDbError NOTIFY noDbErrorChanged)
    Q_PROPERTY(bool migratingNewOnedrive READ migratingNewOnedrive NOTIFY migratingNewOnedriveChanged)
public:
    explicit RestoreHandler(QQuickItem* parent = nullptr);
    ~RestoreHandler() override;

    bool running() const { return running_; }
    bool isError() const { return isError_; }
    QString restoreDirPath() const { return restoreDirPath_; }
    QString currentStatus() const { return currentStatus_; }
    int remoteID() const { return remoteID_; }
    bool noDbError() const { return noDbError_; }
    bool migratingNewOnedrive() const { return migratingNewOnedrive_; }
    QString restoredVaultUuid() const { return restoredVaultUuid_; }

    Q_INVOKABLE void startRestore();
    Q_INVOKABLE void startRestoreWebDAV(QString WebDAVresultJson);
    // Without the certificate check, `keyPin` is the public-key pin of the certificate shown.
    Q_INVOKABLE void restoreFromNextCloud(QString url, bool isBypassSSLCert, QString keyPin = QString());
    Q_INVOKABLE void startRestoreFromNextCloud(QString nextCloudUserInfo);
    Q_INVOKABLE void disableNextCloudSync();
    Q_INVOKABLE void enableSyncWithLastInfo();
    // The restored vault's attachment files, fetched from the account when sync will not do it.
    Q_INVOKABLE void fetchAttachments();
    Q_INVOKABLE void handleAuthResult(QJsonObject authresult);
    Q_INVOKABLE void startVersion5Restore();
    Q_INVOKABLE void startOnedriveBusinessMigrate();
    // Without the certificate check, `keyPin` is the public-key pin of the certificate shown.
    Q_INVOKABLE void restoreFromWebdav(QString url, QString username, SecureInput* secureText, bool isBypassSSLCert,
                                       QString keyPin = QString());

signals:
    void currentStatusChanged(QString currentStatus);
    void remoteIDChanged(int remoteID);
    void runningChanged(bool running);
    void isErrorChanged(bool isError);
    void startAuthencator(QString vaultName, bool isKeyFileExist);
    void startVersion5Authenticator(QString vaultName);
    void restoreFinished(bool attachmentAvailable);
    void noDbErrorChanged(bool noDbError);
    void webdavAuthResult(QString aResult, QString aErrorText);
    void nextCloudAuthResult(QString aResult, QString aErrorText);
    void migratingNewOnedriveChanged();
    void nextCloudPollingCompleted();

public slots:
    void onMessageReceivedFromURIScheme(QString message);
    void handleNotification(QString name, QString type, QJsonObject dataObject, QString vaultUUID);
    void handleNotificationSecure(QString name, QString type, QJsonObject dataObject, QString vaultUUID);
    void handleGotUserInfo(QJsonObject resultObject);
    void handleAuthLink(QString authUrl);
    void setCurrentStatus(QString currentStatus);
    void setRemoteID(int remoteID);
    void setRunning(bool running);
    void setIsError(bool isError);
    void setNoDbError(bool noDbError);

private:
    void setMigratingNewOnedrive(bool migrating);
    void beginSignIn();
    void listenForRedirect(bool listen);
    void checkVault(const QJsonObject& userInfo);
    void handleCheckFailure(const QJsonObject& reply, bool clearMigration);
    void showDownloadFailure(const QJsonObject& data, bool currentGeneration);
    void relaySignIn(const QJsonObject& data, bool nextcloud);
    void emptyRestoreFolder() const;
    QString serviceName() const;

    bool running_ = false;
    bool isError_ = false;
    std::unique_ptr<QTemporaryDir> restoreDir_;
    QString restoreDirPath_;
    QString currentStatus_;
    int remoteID_ = 1;
    QJsonObject lastUserInfo_;
    QString restoredVaultUuid_;
    QJsonArray restoredAttachments_;
    QString restoredVaultPath_;
    bool noDbError_ = false;
    bool migratingNewOnedrive_ = false;
    // The screens only see the record without its password and hand it back to start the restore.
    PendingSignIn signIn_;
    SignInRedirect redirect_;
    QMetaObject::Connection redirectLink_;
    QString lastVaultName_;
};
