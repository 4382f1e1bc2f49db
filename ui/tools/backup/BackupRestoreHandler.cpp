/*
 * Runs manual backups and restores by sending commands to the core and relaying the results as
 * signals. For a restore, getBackupInfo reads the archive at zipPath_ and keeps its vault list and
 * extraction path, which addSourceKeys later puts into the command. runRestore adds the password
 * and sends it, and handleMasterCommandResult receives the outcome. Replacing everything from the
 * automatic backups takes a detour: restoreAllVaults first asks AutoBackupManager for a safety
 * backup, and handleNotification continues once that has been written. Member flags carry the
 * state across these asynchronous steps.
 */
#include "tools/backup/BackupRestoreHandler.h"

#include "tools/backup/AutoBackupManager.h"

#include "unlock/secret/SecureInput.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/FilePath.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <utility>

namespace {

QString nativePath(const QString& path) { return QDir::toNativeSeparators(normalizedFilePath(path)); }

QJsonObject backupCommand(const char* action, const QString& vaultUuid, const QString& path)
{
    return {{"type", "backup"},
            {"action", action},
            {"vault_uuid", vaultUuid},
            {"data", QJsonObject{{"path", normalizedFilePath(path)}}}};
}

} // namespace

BackupRestoreHandler::BackupRestoreHandler(CommandProcessorUI* bridge, NotificationManagerUI* events,
                                           AutoBackupManager* autoBackups, PrimaryVault* primaryVault, QObject* parent)
    : QObject(parent), bridge_(bridge), events_(events), autoBackups_(autoBackups), primaryVault_(primaryVault),
      ownPassword_(new SecureInput())
{
    // The parent owns this input, while password_ is a QPointer that may point to a screen's input
    // instead and turns null when that one is destroyed.
    ownPassword_->setParent(this);
    password_ = ownPassword_;
    if (events_)
        connect(events_, &NotificationManagerUI::notification, this, &BackupRestoreHandler::handleNotification);
}

BackupRestoreHandler::~BackupRestoreHandler() = default;

SecureInput* BackupRestoreHandler::password() const { return password_; }

QString BackupRestoreHandler::getBackupInfo()
{
    // Emptied first, so that after a failed read addSourceKeys cannot send the vaults of an
    // earlier archive.
    backupsList_.clear();
    const QJsonObject reply = bridge_->sendCommand(backupCommand("get_backupinfo", "all", zipPath_));
    if (reply.value("success").toBool()) {
        setBackupsList(reply.value("backup_info").toArray().toVariantList());
        setZipExtractedPath(reply.value("backup_temp_path").toString());
    }
    // The whole reply is returned as JSON text, on failure too, so the caller can read the error
    // from it.
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Indented));
}

// Gives an empty map when the list has no vault with this UUID.
QVariantMap BackupRestoreHandler::vaultInfoForUUID(const QString& uuid) const
{
    for (const QVariant& entry : backupsList_) {
        const QVariantMap vault = entry.toMap();
        if (vault.value("vault_uuid").toString() == uuid)
            return vault;
    }
    return {};
}

void BackupRestoreHandler::addSourceKeys(QJsonObject& data) const
{
    data.insert("backup_temp_path", nativePath(zipExtractedPath_));
    // Once the archive has been read, its vault list is sent in place of the archive path; without
    // a list the path goes out.
    if (backupsList_.isEmpty())
        data.insert("path", nativePath(zipPath_));
    else
        data.insert("backup_info", QJsonArray::fromVariantList(backupsList_));
    if (!keyfilePath_.isEmpty())
        data.insert("keyfile", normalizedFilePath(keyfilePath_));
}

void BackupRestoreHandler::restoreOneVault(const QString& vaultname, const QString& vaultUUID, bool saveMp)
{
    QJsonObject data{{"welcome", false}, {"save_mp_as_item", saveMp}, {"vault_name", vaultname}};
    addSourceKeys(data);
    // Cleared because the result handler is shared: the restore of one vault must not be announced
    // as a restore of all.
    announceRestoreAll_ = false;
    runRestore({{"type", "backup"}, {"action", "restore_backup"}, {"vault_uuid", vaultUUID}, {"data", data}});
}

void BackupRestoreHandler::restoreAllVaults(bool isRestoreFromBackups)
{
    // Set before the safety backup is requested, since handleNotification ignores its completion
    // while this flag is false.
    setRestoringAllVaults(true);
    if (!isRestoreFromBackups || !autoBackups_) {
        runRestoreAll(isRestoreFromBackups);
        // The flag covers the safety backup and the handing over of the command; the outcome
        // itself is told by restoreFileResult.
        setRestoringAllVaults(false);
        return;
    }
    // The request reads the vault rows afresh, so rows read earlier cannot
    // call full vaults empty and skip the safety backup.
    awaitingSafetyBackup_ = autoBackups_->tryTakeBackup("restore", false);
    if (awaitingSafetyBackup_)
        return;
    // No request went out: the fresh vault rows hold nothing worth keeping,
    // or the core refused the backup.
    if (autoBackups_->areVaultsEmpty()) {
        // The "restore" type ignores the automatic switch, so tryTakeBackup has just read the rows
        // and areVaultsEmpty need not ask for fresh ones.
        runRestoreAll(true);
        setRestoringAllVaults(false);
        return;
    }
    // Reached when the vaults hold data but the core refused the backup; going on would replace
    // data that has no copy.
    failRestore(tr("Your current data could not be backed up, so nothing was restored."));
}

// The core proves the archive's password before it touches the current data,
// and it ends the sync of the vaults it replaces itself: the restored vaults
// keep their own sync link, so nothing sync-related goes out from here. Only
// a restore the core accepted is announced.
void BackupRestoreHandler::runRestoreAll(bool isRestoreFromBackups)
{
    QJsonObject data{
        {"welcome", true}, {"is_restore_from_backups", isRestoreFromBackups}, {"vault_name", tr("Primary")}};
    addSourceKeys(data);
    // Set before the command goes out, because the result handler reads it.
    announceRestoreAll_ = true;
    runRestore({{"action", "restore_backup"}, {"vault_uuid", "all"}, {"data", data}});
}

void BackupRestoreHandler::runRestore(const QJsonObject& command)
{
    // The input may be null or give no secret; an empty one is then sent, so the command never
    // carries a null secret.
    CommandProcessorUI::Secret secret = password_ ? password_->utf8Text() : CommandProcessorUI::Secret();
    if (!secret)
        secret = Kelvra::makeSecureString("");
    // The worker takes the secret over; only its result comes back here.
    bridge_->runMasterCommand(command, secret, this,
                              [this](const QJsonObject& result) { handleMasterCommandResult(result); });
}

// Reports through the same signal as a real restore result; the extra key lets listeners tell that
// no restore was attempted.
void BackupRestoreHandler::failRestore(const QString& message)
{
    setRestoringAllVaults(false);
    emit restoreFileResult({{"success", false}, {"error", message}, {"safety_backup_failed", true}});
}

// A refused request brings no completion event: its failure is told at once.
void BackupRestoreHandler::createAllVaultsBackup(const QString& path)
{
    if (!bridge_->sendCommand(backupCommand("backup_all_vault", "all", path)).value("success").toBool())
        emit backupTaken(false);
}

// A refusal shows only in the return value here, while createAllVaultsBackup emits
// backupTaken(false). The completion event of either one leads to backupTaken.
bool BackupRestoreHandler::createBackupOfVault(const QString& path, const QString& vaultUUID)
{
    return bridge_->sendCommand(backupCommand("backup_vault", vaultUUID, path)).value("success").toBool();
}

void BackupRestoreHandler::handleMasterCommandResult(const QJsonObject& resultObject)
{
    // Read and reset in one step, on failure as well, so one request leads to at most one
    // announcement.
    const bool announce = std::exchange(announceRestoreAll_, false);
    if (resultObject.value("success").toBool()) {
        // The list belongs to the archive just restored; a later restore without a new
        // getBackupInfo sends the archive path instead.
        backupsList_.clear();
        if (announce && events_)
            emit events_->notification("vault_restoring_all", "vault", QJsonObject(), "all");
    }
    // Outside the success branch, so a status sent with a failure is applied too, and before the
    // signal below, so listeners find it up to date.
    if (resultObject.contains("primary_vault") && primaryVault_)
        primaryVault_->updateFromStatus(resultObject.value("primary_vault").toObject());
    emit restoreFileResult(resultObject);
}

void BackupRestoreHandler::handleNotification(const QString& name, const QString& type, const QJsonObject& data,
                                              const QString&)
{
    if (type != "backup")
        return;
    if (name == "notification_backup_all_vaults" || name == "notification_backup_single_vault") {
        emit backupTaken(data.value("success").toBool());
        return;
    }
    // Only the answer to this handler's own safety backup may start the restore.
    const bool safetyBackup = data.value("meta").toObject().value("backuptype").toString() == "restore";
    // A manual backup that finishes during the wait carries the type "manual" and is passed over
    // here.
    if (name != "notification_autobackup_all_vaults" || !restoringAllVaults_ || !awaitingSafetyBackup_ || !safetyBackup)
        return;
    // Cleared before acting, so a second completion event cannot start the restore twice.
    awaitingSafetyBackup_ = false;
    if (!data.value("success").toBool()) {
        failRestore(tr("Your current data could not be backed up, so nothing was restored."));
        return;
    }
    // The current data is now in an archive, so replacing it may begin.
    runRestoreAll(true);
    setRestoringAllVaults(false);
}

// Leaves the vault list as it is, so getBackupInfo has to run after a change of archive; otherwise
// addSourceKeys still sends the earlier list.
void BackupRestoreHandler::setZipPath(const QString& zipPath)
{
    if (zipPath_ == zipPath)
        return;
    zipPath_ = zipPath;
    emit zipPathChanged(zipPath_);
}

void BackupRestoreHandler::setZipExtractedPath(const QString& zipExtractedPath)
{
    if (zipExtractedPath_ == zipExtractedPath)
        return;
    zipExtractedPath_ = zipExtractedPath;
    emit zipExtractedPathChanged(zipExtractedPath_);
}

void BackupRestoreHandler::setBackupsList(const QVariantList& backupsList)
{
    // Lists are compared by value, so reading the same archive twice without a clear in between
    // would emit nothing.
    if (backupsList_ == backupsList)
        return;
    backupsList_ = backupsList;
    emit backupsListChanged(backupsList_);
}

void BackupRestoreHandler::setSelectedBackupUUID(const QString& selectedBackupUUID)
{
    if (selectedBackupUUID_ == selectedBackupUUID)
        return;
    selectedBackupUUID_ = selectedBackupUUID;
    emit selectedBackupUUIDChanged(selectedBackupUUID_);
}

// Takes no ownership. Null is allowed, and runRestore then sends an empty secret.
void BackupRestoreHandler::setPassword(SecureInput* password)
{
    if (password_ == password)
        return;
    password_ = password;
    emit passwordChanged(password_);
}

// An empty path means no key file: addSourceKeys then leaves the key out of the command.
void BackupRestoreHandler::setKeyfilePath(const QString& keyfilePath)
{
    if (keyfilePath_ == keyfilePath)
        return;
    keyfilePath_ = keyfilePath;
    emit keyfilePathChanged(keyfilePath_);
}

// Also writable as a property: setting it to false during the wait makes handleNotification ignore
// the safety backup, and the restore does not start.
void BackupRestoreHandler::setRestoringAllVaults(bool restoringAllVaults)
{
    if (restoringAllVaults_ == restoringAllVaults)
        return;
    restoringAllVaults_ = restoringAllVaults;
    emit restoringAllVaultsChanged(restoringAllVaults_);
}
