/*
 * Runs the sync set-up and keeps the shown sync state of the current vault by sending commands to
 * the core and turning its replies and events into property changes. A browser sign-in goes from
 * startSyncSetup through handleAuthUrl and the redirect to handleUserInformation; a renewal then
 * calls setupSync by itself, while a first sign-in leaves that to the screen. WebDAV and Nextcloud
 * sign-ins answer through secure events, passed on by relaySignIn. The steps share `remoteID_`,
 * which must be set before a sign-in starts, and the record in `signIn_`, which setupSync reads
 * and clears.
 */
#include "setup/sync/SyncHandler.h"

#include "setup/services/SetupJson.h"
#include "setup/services/SetupServices.h"
#include "setup/signin/CloudTask.h"
#include "setup/signin/NextCloudPollCommand.h"
#include "setup/signin/SignInPage.h"
#include "setup/signin/SignInRecord.h"
#include "setup/signin/WebDAVSignInText.h"
#include "setup/texts/Cloudutils.h"

#include "unlock/secret/SecureInput.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/FilePath.h"
#include "shell/prefs/Preferences.h"
#include "shell/util/UIUtils.h"

#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <map>

SyncHandler::SyncHandler(QQuickItem* parent) : QQuickItem(parent), currentText_(standardText())
{
    // Each service may be absent; the controller then works without the events of that service.
    const SetupServices& services = setupServices();
    if (services.notifications) {
        connect(services.notifications, &NotificationManagerUI::notification, this, &SyncHandler::handleNotification);
        connect(services.notifications, &NotificationManagerUI::notificationSecure, this,
                &SyncHandler::handleNotificationSecure);
    }
    if (services.bridge)
        connect(services.bridge, &CommandProcessorUI::emitDisconnectSyncResult, this,
                &SyncHandler::onDisconnectSyncResult);
    if (services.preferences)
        connect(services.preferences, &Preferences::portablePathChanged, this, &SyncHandler::handlePortablePathChanged);
}

SyncHandler::~SyncHandler() = default;

QString SyncHandler::standardText() const
{
    return tr("Synchronizes the changes across devices through selected cloud/backup folder.");
}

// Defines one property setter. The signal goes out only when storeIfChanged reports a change, and
// it carries the stored value.
#define KELVRA_SETTER(Name, member, type, signal)                                                                      \
    void SyncHandler::Name(type value)                                                                                 \
    {                                                                                                                  \
        if (storeIfChanged(member, value))                                                                             \
            emit signal(member);                                                                                       \
    }
KELVRA_SETTER(setCurrentVaultUUID, currentVaultUUID_, QString, currentVaultUUIDChanged)
KELVRA_SETTER(setRemoteID, remoteID_, int, remoteIDChanged)
KELVRA_SETTER(setRunning, running_, bool, runningChanged)
KELVRA_SETTER(setRemoteName, remoteName_, QString, remoteNameChanged)
KELVRA_SETTER(setCurrentText, currentText_, QString, currentTextChanged)
KELVRA_SETTER(setIsError, isError_, bool, isErrorChanged)
KELVRA_SETTER(setIsErrorResolvable, isErrorResolvable_, bool, isErrorResolvableChanged)
KELVRA_SETTER(setIsSyncEnabled, isSyncEnabled_, bool, isSyncEnabledChanged)
KELVRA_SETTER(setIsWebDAVError, isWebDAVError_, bool, isWebDAVErrorChanged)
KELVRA_SETTER(setLastSyncdone, lastSyncdone_, QString, lastSyncdoneChanged)
KELVRA_SETTER(setLastSyncAttempt, lastSyncAttempt_, QString, lastSyncAttemptChanged)
KELVRA_SETTER(setCloudDisplayName, cloudDisplayName_, QString, cloudDisplayNameChanged)
KELVRA_SETTER(setUserDisplayInfo, userDisplayInfo_, QString, userDisplayInfoChanged)
KELVRA_SETTER(setErrorText, errorText_, QString, errorTextChanged)
KELVRA_SETTER(setAuthRequired, authRequired_, bool, authRequiredChanged)
KELVRA_SETTER(setSyncLocationUrl, syncLocationUrl_, QString, syncLocationChanged)
#undef KELVRA_SETTER

QJsonObject SyncHandler::syncStatus() const
{
    return sendCloudCommand("sync", "get_sync", {{"vault_uuid", currentVaultUUID_}});
}

// Rebuilds the shown state from the core's answer. A failed query, or the vault value "all",
// leaves the state as it was.
void SyncHandler::getCurrentSyncStatus(bool withNotification)
{
    if (currentVaultUUID_ == "all")
        return;
    const QJsonObject reply = syncStatus();
    if (!reply.value("success").toBool())
        return;
    // The number is both the remote type and the switch: 8 means sync is on with remote 8, while 0
    // and 1 mean it is off.
    const int enabled = reply.value("sync_enabled").toInt();
    // Must come before setUserInfo, which reads `remoteID_` to choose the display form.
    setRemoteID(enabled);
    setCurrentText(standardText());
    setIsSyncEnabled(enabled > 1);
    if (enabled > 1) {
        setCloudDisplayName(::cloudDisplayName(enabled));
        setUserInfo(reply.value("userinfo").toObject());
        if (reply.value("isError").toBool()) {
            const QJsonObject error = jsonObjectFrom(reply.value("sync_error_info").toString());
            checkSyncErrorText(error, enabled);
            if (withNotification)
                onSyncErrorNotification(error);
        } else {
            // The status reply is read with the same time keys as a "sync_done" event, so one
            // method serves both.
            onSyncDoneNotification(reply);
        }
    }
    // These two come last because onSyncDoneNotification sets both to false; a sync that is still
    // running would otherwise show as idle.
    setIsError(reply.value("isError").toBool());
    setRunning(reply.value("running").toBool());
}

void SyncHandler::setUserInfo(QString authJson) { setUserInfo(signIn_.recordFor(authJson)); }

// Fills the account line and the location from a sign-in record. An empty record changes nothing,
// so a failed lookup does not blank what is shown.
void SyncHandler::setUserInfo(QJsonObject userInfo)
{
    if (userInfo.isEmpty())
        return;
    setCloudDisplayName(::cloudDisplayName(userInfo.value("cloud_id").toInt()));
    const QString name = textAt(userInfo, "user_info", "name");
    const QString email = textAt(userInfo, "user_info", "email");
    const QString url = textAt(userInfo, "auth_info", "url");
    if (!url.isEmpty())
        setSyncLocationUrl(url);
    QString display;
    // With both values the line reads "name (email)"; with one, that value stands alone.
    if (!name.isEmpty() && !email.isEmpty())
        display = name + QString(" (%1)").arg(email);
    else
        display = name.isEmpty() ? email : name;
    // For WebDAV the server address is part of the account line. The brackets make this text
    // non-empty, so the fallback below never applies to remote 9.
    if (remoteID_ == 9)
        display = email + " (" + url + ")";
    setUserDisplayInfo(display);
    setIsSyncEnabled(true);
    // A folder set-up has no name or email; its path travels in "auth_result_url" and is shown
    // both as the account and as the location.
    if (display.isEmpty() && userInfo.contains("auth_result_url")) {
        setSyncLocationUrl(userInfo.value("auth_result_url").toString());
        setUserDisplayInfo(userInfo.value("auth_result_url").toString());
    }
}

void SyncHandler::listenForRedirect(bool listen)
{
    // Dropping the old link first means repeated calls never leave two connections, which would
    // deliver each redirect twice. Disconnecting an unset link does nothing.
    QObject::disconnect(redirectLink_);
    if (listen && setupServices().redirects)
        redirectLink_ = connect(setupServices().redirects, &RedirectSource::messageReceived, this,
                                &SyncHandler::onMessageReceivedFromURIScheme);
}

// Starts a browser sign-in for the remote in `remoteID_`, which callers must set first. The method
// returns before the sign-in is finished; handleAuthUrl continues it.
void SyncHandler::startSyncSetup()
{
    setRunning(true);
    // False tells the screens that no redirect has come yet for this attempt.
    emit authMessageReceivedFromURI(false, QString());
    setAuthRequired(false);
    // Redirects are listened to only once this sign-in's address, and so its state, is known.
    redirect_.clear();
    listenForRedirect(false);
    runCloudCommandOnPool(
        this, cloudCommandObject("common", "get_auth_url", cloudClientSettings(remoteID_)),
        [this](const QJsonObject& reply) {
            // A refused request becomes an empty address, which handleAuthUrl treats as the
            // failure.
            handleAuthUrl(reply.value("success").toBool() ? reply.value("auth_url").toString() : QString());
        });
}

void SyncHandler::handleAuthUrl(QString url)
{
    if (!url.isEmpty()) {
        // The state is stored and the listener connected before the browser opens, so that even an
        // immediate redirect finds both ready.
        redirect_.begin(url, remoteID_);
        listenForRedirect(true);
        if (!SignInPage::open(url))
            endFailedSignIn(SignInPage::unopenedText());
        return;
    }
    endFailedSignIn(tr("Error while enabling sync."));
}

// The wait ends with the error shown, no later redirect is taken, and a renewed sign-in is
// offered again as it was before.
void SyncHandler::endFailedSignIn(const QString& text)
{
    listenForRedirect(false);
    redirect_.clear();
    endRenewal();
    setIsError(true);
    setErrorText(text);
    setRunning(false);
    // The first argument is true on failure as well; the text is what sets this apart from a
    // redirect that was accepted, which is announced with an empty one.
    emit authMessageReceivedFromURI(true, errorText_);
}

// Only the Reauthenticate button starts a renewal, and it shows while a new sign-in is asked for.
void SyncHandler::endRenewal()
{
    // A first sign-in that fails leaves `authRequired_` alone, since there is no account to renew.
    if (!reauthenticating_)
        return;
    reauthenticating_ = false;
    setAuthRequired(true);
}

// Takes the redirect that belongs to this controller's sign-in. Any other message is ignored and
// the wait goes on.
void SyncHandler::onMessageReceivedFromURIScheme(const QString& message)
{
    if (!redirect_.matches(message))
        return;
    // A redirect is taken once: after the clear, a second delivery of the same message no longer
    // matches.
    listenForRedirect(false);
    redirect_.clear();
    // A service that refuses access still redirects, with an "error" item in the query in place of
    // a usable result.
    if (QUrlQuery(QUrl(message).query()).hasQueryItem("error")) {
        endFailedSignIn(tr("Unable to sync data due to insufficient access rights."));
        return;
    }
    QJsonObject data = cloudClientSettings(remoteID_);
    // The core receives the whole redirect address, not parts of it, together with the client
    // settings of the remote.
    data.insert("auth_result_url", message);
    verifyCloudCredentials(cloudCommandObject("common", "get_user_info", data));
    // Announces only that the redirect arrived; whether the account is valid is decided in
    // handleUserInformation.
    emit authMessageReceivedFromURI(true, QString());
}

void SyncHandler::verifyCloudCredentials(const QJsonObject& command)
{
    runCloudCommandOnPool(this, command, [this](const QJsonObject& reply) { handleUserInformation(reply); });
}

// Ends the check of a browser sign-in. A renewal goes straight on to setupSync, while a first
// sign-in is reported to the screens, which then call setupSync with the text they were given.
void SyncHandler::handleUserInformation(const QJsonObject& reply)
{
    // The full reply is kept here because the screens receive it without its tokens. A failed
    // reply hands over an empty record instead.
    signIn_.keep(reply.value("result").toBool() ? reply : QJsonObject());
    if (reauthenticating_) {
        // A failed sign-in is not sent to the core: the vault keeps its account.
        if (reply.value("result").toBool()) {
            // The renewal is over whatever setupSync answers, so the next sign-in counts as a
            // first one unless reauthenticate is called again.
            reauthenticating_ = false;
            setupSync(compactJson(reply));
        } else {
            endRenewal();
            setIsError(true);
            setErrorText(tr("Could not verify your credintials. Please log in again to sync your data."));
            setRunning(false);
        }
        return;
    }
    // An "error" member that is JSON null counts as no error.
    const bool failed = reply.contains("error") && !reply.value("error").isNull();
    emit userInformationValidated(
        displayText(reply), failed ? "Could not verify your credintials. Please log in again to sync your data." : "");
}

// Turns sync on for the vault with a signed-in account. The text may be the stripped form a screen
// was given, so the record to send is looked up in `signIn_`.
bool SyncHandler::setupSync(QString userInfoString)
{
    setRunning(true);
    const QJsonObject userInfo = signIn_.recordFor(userInfoString);
    // Cleared only after the lookup, and before the answer is known: the secrets are not held
    // longer than this one attempt.
    signIn_.clear();
    const QJsonObject reply = sendCloudCommand(
        "sync", "enable_sync",
        {{"userinfo", userInfo}, {"vault_uuid", currentVaultUUID_}, {"cloud_id", userInfo.value("cloud_id")}});
    // `running_` stays true on success; the sync events that follow, or a status query, set it
    // next.
    if (reply.value("success").toBool()) {
        setRemoteID(userInfo.value("cloud_id").toInt());
        emit syncEnabled();
        return true;
    }
    // The reset comes before the signal, so a screen that reacts to the message already sees sync
    // as off.
    resetSync();
    // This code means that the account already serves another vault, which the reply names in
    // "vault_uuid" for the message.
    if (reply.value("error_code").toInt() == -984)
        emit setupSyncErrorAsAlreadyInUser(
            Cloudutils::withConnectedVault(tr("No two vaults can be connected to same account for syncing data."),
                                           reply.value("vault_uuid").toString(), true));
    return false;
}

// Turns sync on with a local folder as remote 8. There is no account to sign in to, so the core is
// asked directly and the result is known on return.
bool SyncHandler::setupFolderSync(QString folderPath)
{
    setRunning(true);
    setErrorText(QString());
    setIsError(false);
    // The path takes the place of a redirect address; setUserInfo reads it back from the same key
    // for display.
    const QJsonObject userInfo{{"auth_result_url", normalizedFilePath(folderPath)}, {"cloud_id", 8}};
    const QJsonObject reply = sendCloudCommand(
        "sync", "enable_sync", {{"vault_uuid", currentVaultUUID_}, {"cloud_id", 8}, {"userinfo", userInfo}});
    if (reply.value("success").toBool()) {
        // The remote, name and times are read from the core instead of being set here, so they
        // match what it stored.
        getCurrentSyncStatus(false);
        return true;
    }
    resetSync();
    if (reply.value("error_code").toInt() == -984)
        emit setupSyncErrorAsAlreadyInUser(
            Cloudutils::withConnectedVault(tr("No two vaults can be connected to same folder for syncing data."),
                                           reply.value("vault_uuid").toString(), true));
    return false;
}

bool SyncHandler::setupIcloudDriveSync()
{
    setRemoteID(11);
    // No user record exists for this remote; its client settings are sent as "userinfo".
    const QJsonObject reply =
        sendCloudCommand("sync", "enable_sync",
                         {{"vault_uuid", currentVaultUUID_}, {"cloud_id", 11}, {"userinfo", cloudClientSettings(11)}});
    const bool success = reply.value("success").toBool();
    if (success)
        getCurrentSyncStatus(false);
    return success;
}

bool SyncHandler::setupICloudAnySync()
{
    // Must precede startSyncSetup, which uses the remote for the request and for the redirect
    // rule: type 3 is matched by scheme, without a state value.
    setRemoteID(3);
    startSyncSetup();
    // The sign-in has only been started, so sync is not on yet; the outcome comes by signal.
    return false;
}

bool SyncHandler::isiCloudDriveIsInUse()
{
    return sendCloudCommand("sync", "check_if_cloud_drive_used", QJsonObject()).value("used").toBool();
}

bool SyncHandler::reauthenticate()
{
    // Set before the start, because a failure on any later step checks it to offer the renewal
    // again.
    reauthenticating_ = true;
    startSyncSetup();
    return true;
}

QString SyncHandler::webDAVurl()
{
    const QJsonObject reply = syncStatus();
    return reply.value("success").toBool() ? textAt(reply.value("userinfo").toObject(), "auth_info", "url") : QString();
}

QString SyncHandler::webDAVusername()
{
    // The WebDAV user name is stored in the record's "email" field, the same one setUserInfo
    // shows.
    const QJsonObject reply = syncStatus();
    return reply.value("success").toBool() ? textAt(reply.value("userinfo").toObject(), "user_info", "email")
                                           : QString();
}

void SyncHandler::setupWebdavSync(QString url, QString username, SecureInput* password, bool isBypassSSLCert,
                                  QString keyPin)
{
    // Opens a new pending sign-in before the command goes out, so that its answer finds one
    // waiting.
    signIn_.begin();
    setRunning(true);
    setErrorText(QString());
    setIsError(false);
    setIsWebDAVError(false);
    // A local object on purpose: its text holds the password in the clear and is overwritten when
    // this method returns.
    const WebDAVSignInText request(url, username, password, isBypassSSLCert, keyPin);
    // The reply is not read here; the result arrives as a "webdav_auth" secure event and reaches
    // the screens as webdavAuthResult.
    sendCloudCommand("common", "get_user_info",
                     {{"webdav_json", request.text()}, {"vault_uuid", currentVaultUUID_}, {"cloud_id", remoteID_}});
}

void SyncHandler::setUpNextCloudSync(QString url, bool isBypassSSLCert, QString keyPin)
{
    signIn_.begin();
    setRunning(true);
    setErrorText(QString());
    setIsError(false);
    // The results of the polling come back as "nextcloud_auth" secure events, and
    // "nextcloud_auth_done" reports when no tries are left.
    if (CommandProcessorUI* bridge = setupServices().bridge)
        bridge->runNextCloudCommand(nextCloudPollCommand(url, isBypassSSLCert, keyPin, currentVaultUUID_, remoteID_));
}

void SyncHandler::disableNextCloudSync()
{
    setRunning(false);
    setErrorText(QString());
    setIsError(false);
    // The shown state is already idle at this point and does not depend on the core's answer.
    sendCloudCommand("sync", "stop_polling", {{"vault_uuid", currentVaultUUID_}, {"cloud_id", remoteID_}});
}

void SyncHandler::syncNow()
{
    // The "sync_started" event turns `running_` on, so it is not set in advance here.
    setRunning(false);
    setIsError(false);
    setErrorText(QString());
    if (CommandProcessorUI* bridge = setupServices().bridge)
        bridge->syncVault(currentVaultUUID_, 0);
}

void SyncHandler::disconnectSync(bool isClearDataWithDisconnect)
{
    setIsError(false);
    setErrorText(QString());
    CommandProcessorUI* bridge = setupServices().bridge;
    // Only a true answer resets the state at once. Otherwise the vault still shows as synced, and
    // a result that arrives later is handled in onDisconnectSyncResult.
    if (bridge && bridge->disableSync(currentVaultUUID_, isClearDataWithDisconnect))
        resetSync();
}

void SyncHandler::resumeSyncFromCopyLocalToCloud()
{
    // The reply is not read; the later sync events of this vault end the running state.
    setRunning(true);
    sendCloudCommand("sync", "upload_local_copy_to_cloud", {{"vault_uuid", currentVaultUUID_}});
}

void SyncHandler::intitiateMergingDatabase()
{
    setRunning(true);
    sendCloudCommand("sync", "initiate_merge_database", {{"vault_uuid", currentVaultUUID_}});
}

// Returns the shown state to "not synced". The vault, `authRequired_`, `syncLocationUrl_` and a
// pending sign-in are left alone, so callers that need those changed must do it themselves.
void SyncHandler::resetSync()
{
    setCurrentText(standardText());
    setIsSyncEnabled(false);
    setIsError(false);
    setIsErrorResolvable(false);
    setErrorText(QString());
    setLastSyncdone(QString());
    setLastSyncAttempt(QString());
    setRunning(false);
    setRemoteID(-1);
    setUserDisplayInfo(QString());
    setCloudDisplayName(QString());
    setIsWebDAVError(false);
}

void SyncHandler::onDisconnectSyncResult(bool isDisconnected, const QString& vaultUuid)
{
    // Every controller hears the result; only the one of the vault that asked acts on it.
    if (vaultUuid != currentVaultUUID_)
        return;
    if (isDisconnected) {
        resetSync();
        emit syncDisconnectedWithAllCloudData();
        return;
    }
    // The core's state decides what the section offers next (sync is most likely still on).
    getCurrentSyncStatus();
    // These lines must follow the status query, which would overwrite them with the core's own
    // running and error values.
    setRunning(false);
    setIsError(true);
    setErrorText(tr("Please check your internet connection or try again later."));
    emit syncDisconnectFailed();
}

void SyncHandler::handlePortablePathChanged()
{
    // Another data location means other vaults, so the controller returns to "primary", its
    // starting value. `authRequired_` is cleared separately because resetSync does not touch it.
    resetSync();
    setCurrentVaultUUID("primary");
    setAuthRequired(false);
}

void SyncHandler::onSyncDoneNotification(const QJsonObject& syncDoneObject)
{
    setRunning(false);
    setIsError(false);
    setIsErrorResolvable(false);
    setCurrentText(standardText());
    // Read as a double because toInt gives 0 for numbers above 2147483647, which an unsigned
    // 32-bit time can still hold.
    setLastSyncdone(timeAgoText(quint32(syncDoneObject.value("sync_last_done_time").toDouble())));
    setLastSyncAttempt(timeAgoText(quint32(syncDoneObject.value("sync_last_attempt_time").toDouble())));
}

// Sets the error text and the flags that go with it. The general text is set first, and the codes
// that need a new login then replace it.
void SyncHandler::checkSyncErrorText(const QJsonObject& syncErrorObject, int cloudId)
{
    const int code = syncErrorObject.value("sync_error_code_new").toInt();
    // The last three digits give the kind of error: 904401 % 1000 is 401.
    const int detail = code % 1000;
    // These are the same three kinds for which onSyncErrorNotification asks the user for a
    // decision; keep both lists in step.
    setIsErrorResolvable(detail == 985 || detail == 989 || detail == 991);
    setErrorText(Cloudutils::syncErrorText(code, cloudId, syncErrorObject.value("vault_uuid").toString()));
    if (code == 304421) {
        setErrorText(tr("Please log in again with your Apple ID to continue syncing with Kelvra."));
        setAuthRequired(true);
    } else if (code == 504401 || code == 1204401) {
        setErrorText(tr("Please log in again with your OneDrive to continue syncing with Kelvra."));
        setAuthRequired(true);
    } else if (code == 904401 && cloudId == 9) {
        setErrorText(tr("Please log in again with your WebDAV credentials to continue syncing with Kelvra."));
        // WebDAV has its own flag instead of `authRequired_`, since its credentials are typed in
        // and not renewed through the browser.
        setIsWebDAVError(true);
    }
}

// Asks the screens for the decision that an error needs. Other kinds of error send no signal and
// are shown by their text alone.
void SyncHandler::onSyncErrorNotification(const QJsonObject& syncErrorObject)
{
    const bool keyfile = syncErrorObject.value("cloud_meta").toObject().value("have_keyfile").toInt() != 0;
    // An absent "cloud_password_latest" reads as false, so the local password then counts as the
    // latest.
    const bool localLatest = !syncErrorObject.value("cloud_password_latest").toBool();
    const bool firstSync = syncErrorObject.value("isFirstSync").toBool();
    switch (syncErrorObject.value("sync_error_code_new").toInt() % 1000) {
    case 989:
        emit passwordMismatchErrorOccured(keyfile, localLatest, firstSync);
        break;
    case 991:
        emit differentVaultFoundOnCloud(compactJson(syncErrorObject));
        break;
    case 985:
        emit noVaultDBFound(false);
        break;
    default:
        break;
    }
}

void SyncHandler::handleNotification(QString name, QString type, QJsonObject data, QString vaultUUID)
{
    // Tested before the vault filter: erasing or restoring resets every controller, whatever vault
    // it shows.
    if (type == "vault" && (name == "vault_erasing_all" || name == "vault_restoring_all")) {
        resetSync();
        return;
    }
    if ((type != "sync" && type != "cloud") || vaultUUID != currentVaultUUID_)
        return;
    // Any sync or cloud event of this vault withdraws an earlier login request. This has to happen
    // before the effect runs, because a failure may raise the request again.
    setAuthRequired(false);
    setIsWebDAVError(false);
    using Effect = std::function<void(SyncHandler&, const QString&, const QJsonObject&)>;
    // checkSyncErrorText must stay last: it settles `isErrorResolvable_` from the error code and
    // may ask for a new login.
    const Effect failed = [](SyncHandler& h, const QString& event, const QJsonObject& d) {
        h.setRunning(false);
        h.setIsError(true);
        h.setIsErrorResolvable(event != "sync_error");
        h.setLastSyncAttempt(QString());
        h.setLastSyncdone(QString());
        h.checkSyncErrorText(d, d.value("cloud_id").toInt());
    };
    const Effect done = [](SyncHandler& h, const QString&, const QJsonObject& d) { h.onSyncDoneNotification(d); };
    // Built once and shared by all controllers, so each effect receives its controller as an
    // argument; a captured `this` would stay bound to the first one.
    static const std::map<QString, Effect> effects = {
        {"sync_started",
         [](SyncHandler& h, const QString&, const QJsonObject& d) {
             h.setErrorText(QString());
             h.setIsError(false);
             h.setRunning(true);
             // The event names the remote in use, which corrects a value left from an earlier
             // set-up.
             h.setRemoteID(d.value("cloud_id").toInt());
         }},
        {"download_att_progress", [](SyncHandler& h, const QString&, const QJsonObject&) { h.setRunning(true); }},
        {"sync_done", done},
        {"download_att_downloaded", done},
        {"sync_cloud_empty", failed},
        {"sync_vault_differ", failed},
        {"sync_error", failed},
        {"sync_disconnected",
         [](SyncHandler& h, const QString&, const QJsonObject&) {
             h.resetSync();
             emit h.syncDisconnectedWithAllCloudData();
         }},
        {"nextcloud_auth_done",
         [](SyncHandler& h, const QString&, const QJsonObject& d) {
             // The default of -1 keeps a value that is not a number from passing as "no tries
             // left".
             if (d.contains("triesLeft") && d.value("triesLeft").toInt(-1) == 0)
                 emit h.nextCloudPollingCompleted();
         }},
    };
    const auto found = effects.find(name);
    // Names without an entry have no effect beyond the two flags cleared above.
    if (found != effects.end())
        found->second(*this, name, data);
}

// Receives the sign-in results that may carry secrets, apart from the ordinary events. Both
// Nextcloud names are treated alike.
void SyncHandler::handleNotificationSecure(QString name, QString type, QJsonObject data, QString vaultUUID)
{
    if (type != "sync" || vaultUUID != currentVaultUUID_)
        return;
    if (name == "webdav_auth")
        relaySignIn(data, false);
    else if (name == "nextcloud_auth" || name == "nextcloud_auth_rcvd")
        relaySignIn(data, true);
}

void SyncHandler::relaySignIn(const QJsonObject& data, bool nextcloud)
{
    const auto outcome = signIn_.relay(data, nextcloud);
    // Without an outcome there is nothing to report, and neither signal is sent.
    if (!outcome)
        return;
    if (nextcloud)
        emit nextCloudAuthResult(outcome->shown, outcome->errorText);
    else
        emit webdavAuthResult(outcome->shown, outcome->errorText);
}
