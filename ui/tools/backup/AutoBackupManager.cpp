/*
 * Turns a backup request into a command to the core and tidies up when the completion event
 * arrives. tryTakeBackup decides whether a request goes out, names the archive from fresh vault
 * totals and hands it to sendBackupRequest. The outcome comes back later through
 * handleNotification, which prunes the folder, renews the list model if needed and tells
 * listeners. pendingRequests_ links the two halves: it rises with each request sent and drives the
 * running flag. File paths are built by appending a name to the backup folder, so the stored
 * folder has to end with a slash.
 */
#include "tools/backup/AutoBackupManager.h"

#include "tools/backup/AutoBackupModel.h"
#include "tools/backup/BackupFileIndex.h"
#include "tools/backup/BackupFileName.h"

#include "shell/app/Application.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/FilePath.h"
#include "shell/prefs/Preferences.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// The user's own requests and the safety copies before a restore or an erase
// are taken whatever the automatic-backup switch says.
bool followsAutomaticSwitch(const QString& type) { return type != "manual" && type != "restore" && type != "erase"; }

// A name handed in from a screen must stay inside the backup folder.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\');
}

} // namespace

AutoBackupManager::AutoBackupManager(CommandProcessorUI* bridge, NotificationManagerUI* events,
                                     Preferences* preferences, VaultRowsSource vaultRows, QObject* parent)
    : QObject(parent), bridge_(bridge), preferences_(preferences), vaultRows_(std::move(vaultRows))
{
    // Completions arrive only through this signal; with null events an accepted request would
    // never be counted down.
    if (events)
        connect(events, &NotificationManagerUI::notification, this, &AutoBackupManager::handleNotification);
    if (Application* app = Application::instance())
        connect(app, &Application::internalImportStarted, this, &AutoBackupManager::backupBeforeImport);
    // Needs preferences_ already set, because the new model reads the backup folder in its
    // constructor.
    renewBackupModel();
}

QString AutoBackupManager::backupFolder() const { return preferences_->backupFolderPath(); }

// Passes false, so rows read earlier may answer; tryTakeBackup passes true to have them read
// afresh.
bool AutoBackupManager::areVaultsEmpty() const { return vaultTotals(vaultRows_(false)).empty(); }

bool AutoBackupManager::deleteFile(const QString& removalFileName) const
{
    // A name such as "../x" is refused here, before it is joined to the folder.
    if (!isPlainFileName(removalFileName))
        return false;
    return QFile::remove(QDir::toNativeSeparators(backupFolder() + removalFileName));
}

QString AutoBackupManager::getFullBackupFilePath(const QString& fileName) const { return backupFolder() + fileName; }

// The argument is the parent folder: "/data" and "/data/" both lead to "/data/Backups/".
void AutoBackupManager::setBackupFolder(const QString& folderPath)
{
    QString folder = normalizedFilePath(folderPath);
    if (!folder.endsWith('/'))
        folder += '/';
    // cleanPath strips a trailing slash, so the slash that later name joins rely on is added after
    // it.
    folder = QDir::cleanPath(QString(folder + "Backups").replace('\\', '/')) + '/';
    QDir().mkpath(folder);
    const QString current = backupFolder();
    if (folder == current || !QDir(current).exists())
        return;
    // The archives are copied, not moved: the old folder keeps them.
    const QFileInfoList files = QDir(current).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files) {
        const QString target = folder + file.fileName();
        // QFile::copy does not overwrite, so an archive of the same name in the new folder has to
        // go first.
        QFile::remove(target);
        QFile::copy(file.absoluteFilePath(), target);
    }
    // The old folder is removed only when no file, hidden ones included, is left at any depth;
    // rmdir also refuses a folder that still holds subfolders.
    QDirIterator anything(current, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    if (!anything.hasNext())
        QDir().rmdir(current);
    // Stored before the renewal, since the new model takes its folder from the preferences.
    preferences_->setBackupFolderPath(folder);
    renewBackupModel();
}

// Only archives count: a folder holding other files, or a missing one, is reported as empty.
bool AutoBackupManager::isBackupFolderEmpty() const { return backupFileIndex(backupFolder()).isEmpty(); }

// False has three causes: automatic backups are off for this type, the vaults hold nothing, or the
// core refused. Only the last of them also emits backupRequested.
bool AutoBackupManager::tryTakeBackup(const QString& type, bool refreshModel)
{
    if (followsAutomaticSwitch(type) && !preferences_->enableAutomaticBackup())
        return false;
    const VaultTotals totals = vaultTotals(vaultRows_(true));
    if (totals.empty())
        return false;
    const QString name = createFileName(totals.vaults, totals.items, totals.attachments, type);
    QDir().mkpath(backupFolder());
    // Kept without the extension, which sendBackupRequest adds to its own copy of the path.
    lastBackupPath_ = QDir::toNativeSeparators(backupFolder() + name);
    const bool accepted = sendBackupRequest(lastBackupPath_, type, refreshModel);
    emit backupRequested(type, accepted);
    return accepted;
}

// A refused request (a locked application, say) brings no completion event,
// so it must not leave the manager waiting for one.
bool AutoBackupManager::sendBackupRequest(QString path, const QString& type, bool refreshModel)
{
    // Counted before sending, so that a quick completion finds its request; counted afterwards, it
    // could leave running set for good.
    ++pendingRequests_;
    setRunning(true);
    if (!path.endsWith(BackupFileName::kExtension))
        path += BackupFileName::kExtension;
    // The type comes back in the completion's meta, where handleNotification and the restore
    // handler read it.
    const QJsonObject meta{{"backuptype", type}, {"refreshModel", refreshModel}};
    const QJsonObject reply = bridge_->sendCommand({{"type", "backup"},
                                                    {"action", "autobackup_all_vault"},
                                                    {"vault_uuid", "all"},
                                                    {"data", QJsonObject{{"path", path}, {"meta", meta}}}});
    if (reply.value("success").toBool())
        return true;
    requestEnded();
    return false;
}

// With two requests open, the first end lowers the count from 2 to 1 and running stays true; the
// second clears it. The check keeps an unexpected completion from taking the count below zero.
void AutoBackupManager::requestEnded()
{
    if (pendingRequests_ > 0)
        --pendingRequests_;
    if (pendingRequests_ == 0)
        setRunning(false);
}

// Runs once the new archive exists, so a failed backup never costs an old one.
void AutoBackupManager::pruneOldest() const
{
    const QMap<qint64, QString> index = backupFileIndex(backupFolder());
    // The map is sorted by age, so first() is the oldest. One archive goes per completed backup:
    // 61 become 60.
    if (index.size() > kRetainedArchives)
        QFile::remove(index.first());
}

void AutoBackupManager::renewBackupModel()
{
    // handleDataModelLoaded emits whatever dataModel_ points to, so a late signal from the old
    // model would announce the new one before it has loaded.
    if (dataModel_)
        disconnect(dataModel_, &AutoBackupModel::loaded, this, &AutoBackupManager::handleDataModelLoaded);
    dataModel_ = new AutoBackupModel(preferences_, this);
    connect(dataModel_, &AutoBackupModel::loaded, this, &AutoBackupManager::handleDataModelLoaded);
}

void AutoBackupManager::handleNotification(const QString& name, const QString& type, const QJsonObject& data,
                                           const QString&)
{
    if (type != "backup" || name != "notification_autobackup_all_vaults")
        return;
    const bool success = data.value("success").toBool();
    if (success)
        pruneOldest();
    // A list made while the folder was missing does not see the folder now written.
    if (success && dataModel_ && !dataModel_->folderExists())
        renewBackupModel();
    // Ended before the signals below, so listeners see the updated running state. A failed backup
    // ends its request too.
    requestEnded();
    emit backupFinished(success, data.value("meta").toObject().value("backuptype").toString());
    emit backupComplete();
}

void AutoBackupManager::handleDataModelLoaded() { emit dataModelChanged(dataModel_); }

void AutoBackupManager::backupBeforeImport() { tryTakeBackup("import", false); }

void AutoBackupManager::setDataModel(AutoBackupModel* dataModel)
{
    dataModel_ = dataModel;
    emit dataModelChanged(dataModel_);
}

QString AutoBackupManager::createFileName(int vaultCount, int itemCount, int, const QString& type) const
{
    return BackupFileName::compose(QDateTime::currentDateTime(), vaultCount, itemCount, type);
}

void AutoBackupManager::setRunning(bool running)
{
    // Changes only the flag, not the count of open requests; an unchanged value emits nothing.
    if (running_ == running)
        return;
    running_ = running;
    emit runningChanged(running_);
}
