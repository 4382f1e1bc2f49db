/*
 * Fetches a vault from a cloud account into a temporary folder and reports to QML through
 * properties and signals. A browser sign-in runs from startRestore through beginSignIn,
 * handleAuthLink and the redirect to handleGotUserInfo; WebDAV and Nextcloud sign-ins come back as
 * notifications and go on in startRestoreWebDAV. Both ways meet in checkVault, and the download's
 * outcome arrives later in handleNotification. handleAuthResult stores what fetchAttachments and
 * enableSyncWithLastInfo send, so it has to run before them.
 */
#include "setup/restore/RestoreHandler.h"

#include "setup/services/SetupJson.h"
#include "setup/services/SetupServices.h"
#include "setup/signin/CloudTask.h"
#include "setup/signin/NextCloudPollCommand.h"
#include "setup/signin/SignInPage.h"
#include "setup/signin/WebDAVSignInText.h"
#include "setup/texts/Cloudutils.h"

#include "unlock/secret/SecureInput.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/util/UIUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

// The vault that a restore's download events name.
constexpr const char* kRestoredVault = "primary";

// Removes what the folder holds; a link inside goes itself, never what it points to.
void emptyFolder(const QString& path)
{
    // Hidden and System are needed for dot files and broken links, which a plain listing leaves
    // out and which would then stay for the next download.
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        // isDir() follows a link, so a link to a folder answers true here and needs the second
        // test to reach the branch that removes the link alone.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace

RestoreHandler::RestoreHandler(QQuickItem* parent) : QQuickItem(parent)
{
    // tempFolder has to end in a separator, because the folder's name is joined straight onto it:
    // "/data/temp/" gives "/data/temp/restore-vault-" and six generated characters.
    const SetupServices& services = setupServices();
    // A folder of this controller's own: another restore under way never shares its download.
    // Without a temporary folder of the data root there is nowhere to download to.
    if (!services.tempFolder.isEmpty() && QDir().mkpath(services.tempFolder))
        restoreDir_ = std::make_unique<QTemporaryDir>(services.tempFolder + "restore-vault-XXXXXX");
    // When the folder could not be created, restoreDirPath_ is not assigned and
    // emptyRestoreFolder() does nothing.
    if (restoreDir_ && restoreDir_->isValid())
        restoreDirPath_ = QDir::toNativeSeparators(restoreDir_->path() + "/");
    if (services.notifications) {
        connect(services.notifications, &NotificationManagerUI::notification, this,
                &RestoreHandler::handleNotification);
        connect(services.notifications, &NotificationManagerUI::notificationSecure, this,
                &RestoreHandler::handleNotificationSecure);
    }
}

// The folder and what was downloaded into it go with the controller.
RestoreHandler::~RestoreHandler() = default;

void RestoreHandler::emptyRestoreFolder() const
{
    if (restoreDir_ && restoreDir_->isValid())
        emptyFolder(restoreDir_->path());
}

// The signal goes out only when storeIfChanged reports a change, so setting the same text twice is
// silent. The five setters below follow the same rule.
void RestoreHandler::setCurrentStatus(QString currentStatus)
{
    if (storeIfChanged(currentStatus_, currentStatus))
        emit currentStatusChanged(currentStatus_);
}

void RestoreHandler::setRemoteID(int remoteID)
{
    if (storeIfChanged(remoteID_, remoteID))
        emit remoteIDChanged(remoteID_);
}

void RestoreHandler::setRunning(bool running)
{
    if (storeIfChanged(running_, running))
        emit runningChanged(running_);
}

void RestoreHandler::setIsError(bool isError)
{
    if (storeIfChanged(isError_, isError))
        emit isErrorChanged(isError_);
}

void RestoreHandler::setNoDbError(bool noDbError)
{
    if (storeIfChanged(noDbError_, noDbError))
        emit noDbErrorChanged(noDbError_);
}

void RestoreHandler::setMigratingNewOnedrive(bool migrating)
{
    if (storeIfChanged(migratingNewOnedrive_, migrating))
        emit migratingNewOnedriveChanged();
}

QString RestoreHandler::serviceName() const { return cloudDisplayName(remoteID_); }

// The old connection is dropped first in either case, so repeated calls never leave two
// connections that would deliver one redirect twice. Dropping a link that was never made does no
// harm.
void RestoreHandler::listenForRedirect(bool listen)
{
    QObject::disconnect(redirectLink_);
    if (listen && setupServices().redirects)
        redirectLink_ = connect(setupServices().redirects, &RedirectSource::messageReceived, this,
                                &RestoreHandler::onMessageReceivedFromURIScheme);
}

void RestoreHandler::startRestore()
{
    setRunning(true);
    beginSignIn();
}

void RestoreHandler::beginSignIn()
{
    // Redirects are listened to only once this sign-in's address, and so its state, is known.
    redirect_.clear();
    listenForRedirect(false);
    // A reply without success is passed on as an empty address, which handleAuthLink takes as the
    // failure case.
    runCloudCommandOnPool(
        this, cloudCommandObject("common", "get_auth_url", cloudClientSettings(remoteID_)),
        [this](const QJsonObject& reply) {
            handleAuthLink(reply.value("success").toBool() ? reply.value("auth_url").toString() : QString());
        });
}

void RestoreHandler::handleAuthLink(QString authUrl)
{
    // The redirect's state is stored and the listener connected before the page opens, so that an
    // early answer finds both ready. On success the method returns with running_ still set, as the
    // restore now waits for the browser.
    if (!authUrl.isEmpty()) {
        redirect_.begin(authUrl, remoteID_);
        listenForRedirect(true);
        if (SignInPage::open(authUrl))
            return;
        // No redirect will come; a move to the new OneDrive is offered again as it was before.
        redirect_.clear();
        // This has to read the migration flag before setMigratingNewOnedrive(false) below clears
        // it.
        setNoDbError(migratingNewOnedrive_);
    }
    listenForRedirect(false);
    setMigratingNewOnedrive(false);
    setCurrentStatus(authUrl.isEmpty() ? tr("Error while restoring data.") : SignInPage::unopenedText());
    setRunning(false);
    setIsError(true);
}

void RestoreHandler::onMessageReceivedFromURIScheme(QString message)
{
    // A message that does not belong to this sign-in is ignored and the listener stays connected
    // for the right one.
    if (!redirect_.matches(message))
        return;
    // One redirect per sign-in.
    listenForRedirect(false);
    redirect_.clear();
    QJsonObject data = cloudClientSettings(remoteID_);
    data.insert("auth_result_url", message);
    runCloudCommandOnPool(this, cloudCommandObject("common", "get_user_info", data),
                          [this](const QJsonObject& reply) { handleGotUserInfo(reply); });
}

void RestoreHandler::handleGotUserInfo(QJsonObject resultObject)
{
    // During a move to the new OneDrive, lastUserInfo_ keeps the account signed in to earlier,
    // because enableSyncWithLastInfo sends that one; the new reply serves only checkVault.
    if (resultObject.value("result").toBool()) {
        if (!migratingNewOnedrive_)
            lastUserInfo_ = resultObject;
        setIsError(false);
        setNoDbError(false);
        setCurrentStatus(tr("Restoring data from %1…").arg(serviceName()));
        checkVault(resultObject);
        return;
    }
    setRunning(false);
    setIsError(true);
    if (resultObject.value("error").toString().contains("access_denied", Qt::CaseInsensitive))
        setCurrentStatus(tr("Unable to restore data due to insufficient access rights."));
    else
        setCurrentStatus(tr("Something went wrong. Error %1.").arg(resultObject.value("error_code").toInt()));
    setMigratingNewOnedrive(false);
}

void RestoreHandler::checkVault(const QJsonObject& userInfo)
{
    // Leftovers of an earlier attempt go before the core is given the same folder again.
    emptyRestoreFolder();
    const QJsonObject reply = sendCloudCommand(
        "restore", "check_vault", {{"userinfo", userInfo}, {"cloud_id", remoteID_}, {"restore_path", restoreDirPath_}});
    // Only a refused command is handled here. After a success the restore stays running until a
    // restore_db_downloaded or restore_db_download_fail notification arrives.
    if (!reply.value("success").toBool())
        handleCheckFailure(reply, true);
}

// checkVault passes true and so ends a move to the new OneDrive; startVersion5Restore passes false
// and leaves that flag as it is.
void RestoreHandler::handleCheckFailure(const QJsonObject& reply, bool clearMigration)
{
    setIsError(true);
    setRunning(false);
    if (clearMigration)
        setMigratingNewOnedrive(false);
    // Code -984 brings the uuid of the vault already connected to the account, which is worked
    // into the text; other codes get the general message.
    if (reply.value("error_code").toInt() == -984)
        setCurrentStatus(
            Cloudutils::withConnectedVault(tr("No two vaults can be connected to same account for syncing data."),
                                           reply.value("vault_uuid").toString()));
    else
        setCurrentStatus(tr("Error while restoring data."));
}

void RestoreHandler::startRestoreWebDAV(QString WebDAVresultJson)
{
    const QJsonObject record = signIn_.recordFor(WebDAVresultJson);
    // A record without a true result leaves the sign-in as it stands, so a later call can still
    // complete it.
    if (!record.value("result").toBool())
        return;
    signIn_.clear();
    lastUserInfo_ = record;
    checkVault(record);
}

void RestoreHandler::startRestoreFromNextCloud(QString nextCloudUserInfo) { startRestoreWebDAV(nextCloudUserInfo); }

void RestoreHandler::restoreFromWebdav(QString url, QString username, SecureInput* secureText, bool isBypassSSLCert,
                                       QString keyPin)
{
    // The sign-in begins before the command is sent, so that its answer, relayed through
    // relaySignIn, meets a sign-in already under way.
    signIn_.begin();
    setRunning(true);
    setIsError(false);
    const WebDAVSignInText request(url, username, secureText, isBypassSSLCert, keyPin);
    // The cloud_id is fixed here, but the later checkVault sends remoteID_, which this method does
    // not set; it has to be set beforehand.
    sendCloudCommand("common", "get_user_info", {{"webdav_json", request.text()}, {"cloud_id", 9}});
}

void RestoreHandler::restoreFromNextCloud(QString url, bool isBypassSSLCert, QString keyPin)
{
    signIn_.begin();
    setRunning(true);
    // Since the setter is silent without a change, going through true makes isErrorChanged(false)
    // go out even when no error was set. disableNextCloudSync does the same.
    setIsError(true);
    setIsError(false);
    if (CommandProcessorUI* bridge = setupServices().bridge)
        bridge->runNextCloudCommand(nextCloudPollCommand(url, isBypassSSLCert, keyPin, QString(), remoteID_));
}

void RestoreHandler::disableNextCloudSync()
{
    setRunning(false);
    setIsError(true);
    setIsError(false);
    sendCloudCommand("sync", "stop_polling", {{"cloud_id", remoteID_}});
}

void RestoreHandler::enableSyncWithLastInfo()
{
    // In a move, remoteID_ is 5 from startOnedriveBusinessMigrate, yet 12 is sent, with the
    // earlier account and a forced upload. Otherwise remoteID_ goes out as it is, without forcing.
    const bool moving = migratingNewOnedrive_;
    sendCloudCommand("sync", "enable_sync",
                     {{"userinfo", lastUserInfo_},
                      {"cloud_id", moving ? 12 : remoteID_},
                      {"sync_force_upload", moving},
                      {"vault_uuid", restoredVaultUuid_}});
}

void RestoreHandler::fetchAttachments()
{
    // Nothing is sent until handleAuthResult has stored both a path and at least one attachment.
    if (restoredAttachments_.isEmpty() || restoredVaultPath_.isEmpty())
        return;
    sendCloudCommand("restore", "fetch_attachments",
                     {{"attachments", restoredAttachments_}, {"path", restoredVaultPath_}});
}

void RestoreHandler::handleAuthResult(QJsonObject authresult)
{
    // The results are stored and the primary vault updated before restoreFinished, so that a slot
    // on that signal can call fetchAttachments or enableSyncWithLastInfo directly. The signal's
    // argument is true when there are attachments to fetch.
    restoredVaultUuid_ = authresult.value("vault_uuid").toString();
    restoredAttachments_ = authresult.value("attachments").toArray();
    restoredVaultPath_ = authresult.value("path").toString();
    if (authresult.value("primary_vault").isObject() && setupServices().primaryVault)
        setupServices().primaryVault->updateFromStatus(authresult.value("primary_vault").toObject());
    emit restoreFinished(!authresult.value("attachments").toArray().isEmpty());
}

// This signs in to nothing: it reuses lastUserInfo_ and remoteID_, so a sign-in must have
// succeeded before.
void RestoreHandler::startVersion5Restore()
{
    setRunning(true);
    setIsError(false);
    setNoDbError(false);
    setCurrentStatus(tr("Looking for Kelvra 5 data…"));
    emptyRestoreFolder();
    const QJsonObject reply =
        sendCloudCommand("restore", "fetch_vault_5",
                         {{"userinfo", lastUserInfo_}, {"cloud_id", remoteID_}, {"restore_path", restoreDirPath_}});
    if (!reply.value("success").toBool())
        handleCheckFailure(reply, false);
}

void RestoreHandler::startOnedriveBusinessMigrate()
{
    // The flag and the remote id must be set before beginSignIn: the id selects the client
    // settings, and the flag makes handleGotUserInfo keep the earlier account.
    setMigratingNewOnedrive(true);
    setRemoteID(5);
    setNoDbError(false);
    setIsError(false);
    setRunning(true);
    beginSignIn();
}

void RestoreHandler::showDownloadFailure(const QJsonObject& data, bool currentGeneration)
{
    if (!data.contains("error_code")) {
        setCurrentStatus(tr("Error while restoring data."));
        return;
    }
    const int code = data.value("error_code").toInt();
    if (code == 404 || code == 409) {
        if (currentGeneration) {
            // With code 404, remoteID_ 9 sets noDbError_, while remoteID_ 5 clears it; the text is
            // the same for both.
            setNoDbError(remoteID_ != 5);
            setCurrentStatus(tr("Sorry, we could not find any previous Kelvra 6 data on this account."));
        } else {
            setCurrentStatus(tr("No Kelvra data was found on %1.").arg(serviceName()));
        }
    } else if (code == 5 || code == 6 || code == 7 || code == 28) {
        setCurrentStatus(tr("Please check your internet connection or try again later."));
    } else {
        setCurrentStatus(
            tr("Something went wrong while restoring from %1. Error code: %2").arg(serviceName()).arg(code));
    }
}

void RestoreHandler::handleNotification(QString name, QString type, QJsonObject dataObject, QString vaultUUID)
{
    if (type != "cloud" && type != "sync")
        return;
    if (name == "restore_db_downloaded") {
        // Only this event is checked against the vault's uuid; the failure and version 5 events
        // are accepted whatever vault they name.
        if (vaultUUID != kRestoredVault)
            return;
        setIsError(false);
        setNoDbError(false);
        lastVaultName_ = dataObject.value("vault_name").toString();
        emit startAuthencator(lastVaultName_, dataObject.value("have_keyfile").toInt() != 0);
    } else if (name == "restore_db_download_fail" || name == "restore_db5_download_fail") {
        setRunning(false);
        setIsError(true);
        showDownloadFailure(dataObject, name == "restore_db_download_fail");
    } else if (name == "restore_db5_downloaded") {
        setRunning(false);
        setIsError(false);
        setNoDbError(false);
        emit startVersion5Authenticator(dataObject.value("vault_name").toString());
    } else if (name == "webdav_auth" || name == "nextcloud_auth") {
        relaySignIn(dataObject, name != "webdav_auth");
    } else if (name == "nextcloud_auth_done") {
        // The default of -1 keeps a value that is not a number from passing as 0. A triesLeft of 3
        // does nothing; 0 reports the end of polling.
        if (dataObject.contains("triesLeft") && dataObject.value("triesLeft").toInt(-1) == 0)
            emit nextCloudPollingCompleted();
    }
}

void RestoreHandler::handleNotificationSecure(QString name, QString type, QJsonObject dataObject, QString)
{
    if (type != "sync")
        return;
    // nextcloud_auth_rcvd is accepted only on this secure channel; the two other names also arrive
    // through handleNotification and end in the same relay.
    if (name == "webdav_auth")
        relaySignIn(dataObject, false);
    else if (name == "nextcloud_auth" || name == "nextcloud_auth_rcvd")
        relaySignIn(dataObject, true);
}

void RestoreHandler::relaySignIn(const QJsonObject& data, bool nextcloud)
{
    // An empty outcome means there is nothing to show, and QML hears nothing; otherwise one signal
    // goes out, chosen by the kind of service.
    const auto outcome = signIn_.relay(data, nextcloud);
    if (!outcome)
        return;
    if (nextcloud)
        emit nextCloudAuthResult(outcome->shown, outcome->errorText);
    else
        emit webdavAuthResult(outcome->shown, outcome->errorText);
}
