/*
 * Declares the state that the sync screens bind to and the calls that change it. Each property has
 * a setter that signals a change, and screens, core events and the class's own methods all go
 * through these setters, so a new value reaches the screens the same way whatever caused it.
 * Set-ups that need a sign-in report by signal, while the folder and iCloud Drive ones give their
 * result on return. The private part tracks the sign-in under way: the redirect it waits for, the
 * record it produced and whether it is a renewal.
 */
#pragma once

#include "setup/signin/PendingSignIn.h"
#include "setup/signin/SignInRedirect.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QString>

class SecureInput;

// The sync controller of one vault: its sync state for the screens, the set-up of each kind
// of remote, the core's sync events for the vault, the decisions the user must take when the
// cloud copy differs, and the disconnect.
class SyncHandler : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString currentVaultUUID READ currentVaultUUID WRITE setCurrentVaultUUID NOTIFY currentVaultUUIDChanged)
    Q_PROPERTY(int remoteID READ remoteID WRITE setRemoteID NOTIFY remoteIDChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(QString remoteName READ remoteName WRITE setRemoteName NOTIFY remoteNameChanged)
    Q_PROPERTY(QString currentText READ currentText WRITE setCurrentText NOTIFY currentTextChanged)
    Q_PROPERTY(bool isError READ isError WRITE setIsError NOTIFY isErrorChanged)
    Q_PROPERTY(bool isErrorResolvable READ isErrorResolvable WRITE setIsErrorResolvable NOTIFY isErrorResolvableChanged)
    Q_PROPERTY(bool isSyncEnabled READ isSyncEnabled WRITE setIsSyncEnabled NOTIFY isSyncEnabledChanged)
    Q_PROPERTY(bool isWebDAVError READ isWebDAVError WRITE setIsWebDAVError NOTIFY isWebDAVErrorChanged)
    Q_PROPERTY(QString lastSyncdone READ lastSyncdone WRITE setLastSyncdone NOTIFY lastSyncdoneChanged)
    Q_PROPERTY(QString lastSyncAttempt READ lastSyncAttempt WRITE setLastSyncAttempt NOTIFY lastSyncAttemptChanged)
    Q_PROPERTY(QString cloudDisplayName READ cloudDisplayName WRITE setCloudDisplayName NOTIFY cloudDisplayNameChanged)
    Q_PROPERTY(QString userDisplayInfo READ userDisplayInfo WRITE setUserDisplayInfo NOTIFY userDisplayInfoChanged)
    Q_PROPERTY(QString errorText READ errorText WRITE setErrorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool authRequired READ authRequired WRITE setAuthRequired NOTIFY authRequiredChanged)
    Q_PROPERTY(QString syncLocationUrl READ syncLocationUrl WRITE setSyncLocationUrl NOTIFY syncLocationChanged)
public:
    explicit SyncHandler(QQuickItem* parent = nullptr);
    ~SyncHandler() override;

    QString currentVaultUUID() const { return currentVaultUUID_; }
    int remoteID() const { return remoteID_; }
    bool running() const { return running_; }
    QString remoteName() const { return remoteName_; }
    QString currentText() const { return currentText_; }
    bool isError() const { return isError_; }
    bool isErrorResolvable() const { return isErrorResolvable_; }
    bool isSyncEnabled() const { return isSyncEnabled_; }
    bool isWebDAVError() const { return isWebDAVError_; }
    QString lastSyncdone() const { return lastSyncdone_; }
    QString lastSyncAttempt() const { return lastSyncAttempt_; }
    QString cloudDisplayName() const { return cloudDisplayName_; }
    QString userDisplayInfo() const { return userDisplayInfo_; }
    QString errorText() const { return errorText_; }
    bool authRequired() const { return authRequired_; }
    QString syncLocationUrl() const { return syncLocationUrl_; }

    // With `withNotification`, an error that needs a decision also sends its signal again; by
    // default only the properties are refreshed.
    Q_INVOKABLE void getCurrentSyncStatus(bool withNotification = false);
    // Uses the current `remoteID`, so set that first. Progress is reported by
    // authMessageReceivedFromURI and then userInformationValidated.
    Q_INVOKABLE void startSyncSetup();
    Q_INVOKABLE bool setupFolderSync(QString folderPath);
    // Both getters ask the core on every call and return an empty string when it does not answer
    // with success.
    Q_INVOKABLE QString webDAVurl();
    Q_INVOKABLE QString webDAVusername();
    // Without the certificate check, `keyPin` is the public-key pin of the certificate shown.
    Q_INVOKABLE void setUpNextCloudSync(QString url, bool isBypassSSLCert, QString keyPin = QString());
    // Stops the polling that setUpNextCloudSync started and clears the shown error.
    Q_INVOKABLE void disableNextCloudSync();
    // Without the certificate check, `keyPin` is the public-key pin of the certificate shown.
    Q_INVOKABLE void setupWebdavSync(QString url, QString username, SecureInput* password, bool isBypassSSLCert = false,
                                     QString keyPin = QString());
    Q_INVOKABLE void syncNow();
    // Takes the text that userInformationValidated delivered. False means the core refused and the
    // shown state was reset.
    Q_INVOKABLE bool setupSync(QString userInfoString);
    // The flag is passed to the core with the request. A result that comes later is announced by
    // syncDisconnectedWithAllCloudData or syncDisconnectFailed.
    Q_INVOKABLE void disconnectSync(bool isClearDataWithDisconnect = false);
    Q_INVOKABLE void setUserInfo(QString authJson);
    // Used directly for a record from the core; the text form above first looks the record up in
    // the pending sign-in.
    Q_INVOKABLE void setUserInfo(QJsonObject sync_userinfo);
    Q_INVOKABLE void resumeSyncFromCopyLocalToCloud();
    Q_INVOKABLE void intitiateMergingDatabase();
    Q_INVOKABLE bool setupIcloudDriveSync();
    // Always returns false, because it only starts the sign-in.
    Q_INVOKABLE bool setupICloudAnySync();
    Q_INVOKABLE bool isiCloudDriveIsInUse();
    // True means that the renewal was started, not that it succeeded.
    Q_INVOKABLE bool reauthenticate();

signals:
    void currentVaultUUIDChanged(QString currentVaultUUID);
    void remoteIDChanged(int remoteID);
    void runningChanged(bool running);
    void remoteNameChanged(QString remoteName);
    void currentTextChanged(QString currentText);
    void isErrorChanged(bool isError);
    void isErrorResolvableChanged(bool isErrorResolvable);
    void isSyncEnabledChanged(bool isEnabled);
    void isWebDAVErrorChanged(bool isWebDAVError);
    void lastSyncdoneChanged(QString lastSyncdone);
    void lastSyncAttemptChanged(QString lastSyncAttempt);
    void cloudDisplayNameChanged(QString cloudDisplayName);
    void userDisplayInfoChanged(QString userDisplayInfo);
    void errorTextChanged(QString errorText);
    void authRequiredChanged(bool authRequired);
    void syncLocationChanged(QString syncLocationUrl);

    // Both also exist without their last argument (the screens connect to either form).
    void authMessageReceivedFromURI(bool isAuthUrlReceived, QString errorText = QString());
    // `aResult` is the record without its secrets, and `aErrorText` is empty when the sign-in
    // worked. The same text goes back into setupSync.
    void userInformationValidated(QString aResult, QString aErrorText);
    void webdavAuthResult(QString aResult, QString aErrorText);
    void nextCloudAuthResult(QString aResult, QString aErrorText);
    // Sent when the passwords of the two copies differ; the arguments tell the screen whether a
    // key file is needed, which password is newer and whether this is the first sync.
    void passwordMismatchErrorOccured(bool aKeyFileRequired, bool isLocalPasswordLatest, bool isFirstSync);
    void noVaultDBFound(bool isFreshSync = false);
    // Carries the whole error object as compact JSON, so the screen can describe the vault that
    // was found.
    void differentVaultFoundOnCloud(QString resultJson);
    // Also sent when the core reports "sync_disconnected", not only after a disconnect asked for
    // here.
    void syncDisconnectedWithAllCloudData();
    // The disconnect that deletes the cloud data failed; `errorText` says so.
    void syncDisconnectFailed();
    void nextCloudPollingCompleted();
    // The message is ready to show and names the vault that already uses the account or folder.
    void setupSyncErrorAsAlreadyInUser(QString errorMessage);
    void syncEnabled();

public slots:
    // Hears the events of every vault and drops those of others, except for the erase and restore
    // events, which concern all.
    void handleNotification(QString name, QString type, QJsonObject dataObject, QString vaultUUID);
    void handleNotificationSecure(QString name, QString type, QJsonObject dataObject, QString vaultUUID);
    // An empty `url` stands for a failed request and ends the sign-in with an error.
    void handleAuthUrl(QString url);
    // Changes only the identifier; call getCurrentSyncStatus afterwards to load the state of the
    // new vault.
    void setCurrentVaultUUID(QString currentVaultUUID);
    void setRemoteID(int remoteID);
    void setRunning(bool running);
    void setRemoteName(QString remoteName);
    void setCurrentText(QString currentStatus);
    void setIsError(bool isError);
    void setIsErrorResolvable(bool isErrorResolvable);
    void setIsSyncEnabled(bool isEnabled);
    void setIsWebDAVError(bool isWebDAVError);
    void setLastSyncdone(QString lastSyncdone);
    void setLastSyncAttempt(QString lastSyncAttempt);
    void setCloudDisplayName(QString cloudDisplayName);
    void setUserDisplayInfo(QString userDisplayInfo);
    void setErrorText(QString errorText);
    void setAuthRequired(bool authRequired);
    void setSyncLocationUrl(QString cloudUrl);

private:
    void resetSync();
    void onDisconnectSyncResult(bool isDisconnected, const QString& vaultUuid);
    void onMessageReceivedFromURIScheme(const QString& message);
    void onSyncErrorNotification(const QJsonObject& syncErrorObject);
    void onSyncDoneNotification(const QJsonObject& syncDoneObject);
    void verifyCloudCredentials(const QJsonObject& command);
    void handleUserInformation(const QJsonObject& reply);
    void checkSyncErrorText(const QJsonObject& syncErrorObject, int cloudId);
    void handlePortablePathChanged();
    void listenForRedirect(bool listen);
    void endFailedSignIn(const QString& text);
    // Does nothing unless a renewal is under way, so failure paths may call it without checking.
    void endRenewal();
    void relaySignIn(const QJsonObject& data, bool nextcloud);
    QJsonObject syncStatus() const;
    QString standardText() const;

    // Goes into each vault command and filters the incoming events, so a wrong value makes the
    // controller miss its own results.
    QString currentVaultUUID_ = "primary";
    // The remote type, or -1 for none. The set-up code uses 3 for iCloud, 8 for a folder, 9 for
    // WebDAV and 11 for iCloud Drive.
    int remoteID_ = -1;
    bool running_ = false;
    QString remoteName_;
    QString currentText_;
    bool isError_ = false;
    bool isErrorResolvable_ = false;
    bool isSyncEnabled_ = false;
    bool isWebDAVError_ = false;
    QString lastSyncdone_;
    QString lastSyncAttempt_;
    QString cloudDisplayName_;
    QString userDisplayInfo_;
    QString errorText_;
    // Asks for a new browser sign-in. It survives resetSync, and the next sync event of the vault
    // clears it.
    bool authRequired_ = false;
    QString syncLocationUrl_;
    // True from reauthenticate until that sign-in succeeds or fails; it decides whether the result
    // goes straight to the core or to the screens.
    bool reauthenticating_ = false;
    // The sign-in record the core reported last; the screens see it only without its secrets.
    PendingSignIn signIn_;
    // Holds the state value of the opened address, so a redirect meant for another controller is
    // not taken.
    SignInRedirect redirect_;
    // Kept so that this one connection can be dropped without touching the controller's other
    // links; it is connected only while a redirect is awaited.
    QMetaObject::Connection redirectLink_;
};
