// The operations on one vault or on every vault that the vault screens call.
#include "lists/vaults/VaultModel.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/secret/SecureText.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/FilePath.h"
#include "shell/prefs/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>

namespace {

// The backup manager's archives; nothing else in the backup folder is ours.
constexpr const char* kBackupPattern = "*.kelvrabackup";

QString tr(const char* text) { return QCoreApplication::translate("VaultModel", text); }

// The envelope shared by all commands here. It does not name a vault; callers add "vault_uuid"
// beside "data", inside it, or in both, depending on the command.
QJsonObject command(const QString& type, const QString& action, const QJsonObject& data)
{
    return {{"type", type}, {"action", action}, {"data", data}};
}

// Removes a folder and what it holds, never following a symbolic link.
void removeFolder(const QString& path)
{
    // The link test has to come before isDir(), which follows links: for a link to a folder only
    // the link is removed and the target stays.
    const QFileInfo info(path);
    if (info.isSymLink())
        QFile::remove(info.absoluteFilePath());
    else if (info.isDir())
        QDir(path).removeRecursively();
}

} // namespace

// Sends a command whose vault is named at the top level and reduces the reply to success or
// failure. Without a bridge nothing is sent and the result is false.
bool VaultModel::sendVaultCommand(const QString& type, const QString& action, const QJsonObject& data,
                                  const QString& vaultUUID) const
{
    if (!services_.bridge)
        return false;
    QJsonObject request = command(type, action, data);
    request.insert("vault_uuid", vaultUUID);
    return Shell::replySucceeded(services_.bridge->sendCommand(request));
}

bool VaultModel::eraseVault(const QString& uuid, bool saveMp)
{
    if (!services_.bridge)
        return false;
    // Sync is switched off first, while the vault still exists; the outcome does not hold up the
    // erase.
    services_.bridge->disableSync(uuid, false);
    const QJsonObject reply = services_.bridge->sendCommand(
        command("master", "erase_vault", {{"save_mp_as_item", saveMp}, {"vault_uuid", uuid}}));
    return Shell::replySucceeded(reply);
}

// Starts the erase of all vaults, directly or after a safety backup. eraseAll(true), or empty
// vaults, goes straight to eraseEverythingNow(); otherwise the run pauses until
// handleSafetyBackupFinished() gets its event. The result comes by signal: erasedAllData or
// eraseAllFailed.
void VaultModel::eraseAll(bool eraseBackups)
{
    // A second call during a run is dropped without a signal, so that neither a second backup nor
    // a second erase starts.
    if (erasingEverything_)
        return;
    setEraseingEverything(true);
    const SafetyBackup& backup = services_.safetyBackup;
    // Without this callback the vaults count as not empty, which leads to the safety backup and
    // not past it.
    const bool empty = backup.vaultsEmpty && backup.vaultsEmpty();
    if (!eraseBackups && !empty) {
        // Nothing is erased before the safety copy is written, whatever the
        // automatic-backup switch says; when no copy can even be started there
        // is no event to wait for.
        if (!backup.start || !backup.start()) {
            setEraseingEverything(false);
            emit eraseAllFailed(tr("The safety backup could not be made, so nothing was erased."));
            return;
        }
        // The run stays marked as erasing while it waits, which keeps further eraseAll() calls out
        // until the event arrives.
        awaitingSafetyBackup_ = true;
        return;
    }
    eraseEverythingNow(eraseBackups);
}

void VaultModel::handleSafetyBackupFinished(const QJsonObject& data)
{
    if (!awaitingSafetyBackup_ || !erasingEverything_)
        return;
    // Another kind of backup that ends meanwhile is not the safety copy.
    const QString kind = data.value("meta").toObject().value("backuptype").toString();
    // An event that names no kind is accepted as the safety copy; only a different, named kind is
    // passed over.
    if (!kind.isEmpty() && kind != "erase")
        return;
    // Cleared before the result is looked at, so a repeated event cannot erase a second time or
    // report a second failure.
    awaitingSafetyBackup_ = false;
    if (!data.value("success").toBool()) {
        setEraseingEverything(false);
        emit eraseAllFailed(tr("The safety backup could not be written, so nothing was erased."));
        return;
    }
    // False keeps the archives, among them the safety copy that has just been written.
    eraseEverythingNow(false);
}

void VaultModel::eraseEverythingNow(bool eraseBackups)
{
    if (!services_.bridge) {
        finishErase(false);
        return;
    }
    // The answer may come after the model is gone; the guarded pointer is then null and the
    // callback does nothing.
    QPointer<VaultModel> self(this);
    services_.bridge->eraseAllVaults([self, eraseBackups](bool ok) {
        if (self)
            self->finishErase(self->afterErase(ok, eraseBackups));
    });
}

bool VaultModel::afterErase(bool ok, bool eraseBackups)
{
    // Runs before the result is checked, so the favicon folder is removed after a refused erase as
    // well.
    if (services_.faviconFolder)
        removeFolder(services_.faviconFolder());
    if (!ok)
        return false;
    // The archives are the only copy left while the vaults still exist.
    if (eraseBackups)
        deleteOwnBackupFiles();
    if (services_.primaryVault)
        services_.primaryVault->updateFromStatus(QJsonObject());
    if (services_.securePreferences)
        services_.securePreferences->refresh();
    activeVaultChosen_ = false;
    setActiveVaultUUID("primary");
    return true;
}

void VaultModel::finishErase(bool ok)
{
    // Cleared before the signals, so a slot connected to one of them can already start a new
    // erase.
    setEraseingEverything(false);
    if (ok)
        emit erasedAllData();
    else
        emit eraseAllFailed(tr("The vaults could not be erased."));
}

void VaultModel::deleteOwnBackupFiles() const
{
    if (!services_.preferences)
        return;
    const QDir folder(services_.preferences->backupFolderPath());
    // A backup folder that is itself a link is left alone, so nothing is deleted in the place it
    // points to.
    if (!folder.exists() || QFileInfo(folder.path()).isSymLink())
        return;
    // Looks at the top level only, hidden files included. An archive is known by its ending alone,
    // so one the user saved here under that ending is removed too.
    for (const QFileInfo& file : folder.entryInfoList({kBackupPattern}, QDir::Files | QDir::Hidden)) {
        // QDir::Files also lists links to files, hence the separate test.
        if (!file.isSymLink())
            QFile::remove(file.absoluteFilePath());
    }
}

bool VaultModel::createBackupOfVault(const QString& path, const QString& uuid)
{
    return sendVaultCommand("backup", "backup_vault", {{"path", normalizedFilePath(path)}}, uuid);
}

bool VaultModel::updateVaultName(const QString& name, const QString& vaultUUID)
{
    return sendVaultCommand("vault", "change_vault_name", {{"vault_name", name}}, vaultUUID);
}

bool VaultModel::updateVaultIcon(const QString& icon, const QString& vaultUUID)
{
    return sendVaultCommand("vault", "change_vault_icon", {{"vault_icon", icon}}, vaultUUID);
}

bool VaultModel::exportKeyfile(const QString& vaultUUID, const QString& path)
{
    return services_.bridge && services_.bridge->exportKeyFileForVault(vaultUUID, normalizedFilePath(path));
}

// Always returns a new object, without a parent. With no bridge it is built from a
// default-constructed secret, so a non-null result does not mean a password was found.
SecureText* VaultModel::getMPForVault(const QString& vaultUUID)
{
    CommandProcessorUI::Secret secret;
    if (services_.bridge)
        secret = services_.bridge->getMasterPasswordForVault(vaultUUID);
    return new SecureText(std::move(secret));
}

QObject* VaultModel::getKeyfileData(const QString& vaultUUID)
{
    if (!services_.bridge || !services_.keyfileQrModel)
        return nullptr;
    // The secure string wipes the key file when it goes.
    const CommandProcessorUI::Secret keyFile = services_.bridge->getKeyFileForVault(vaultUUID);
    // A vault without a key file gives null, the same answer as a missing bridge or QR callback.
    if (!keyFile || keyFile->empty())
        return nullptr;
    // The key file goes when this function returns, so the callback must not hold on to the bare
    // pointer.
    return services_.keyfileQrModel(keyFile->c_str());
}

bool VaultModel::compactDatabase(const QString& vaultUUID)
{
    return sendVaultCommand("vault", "vacuum_database", {}, vaultUUID);
}

bool VaultModel::clearRecentItems() { return sendVaultCommand("item", "clear_recent_all", {}, "all"); }

// Names the vault both in "data" and at the top level, and reads "isExists" instead of the success
// flag; a reply without it counts as no.
bool VaultModel::checkIfVaultPasswordSaveAsItem(const QString& vaultUUID)
{
    if (!services_.bridge)
        return false;
    QJsonObject request = command("item", "check_if_vp_as_item", {{"vault_uuid", vaultUUID}});
    request.insert("vault_uuid", vaultUUID);
    return services_.bridge->sendCommand(request).value("isExists").toBool();
}

bool VaultModel::checkIfSyncEnabledForVault(const QString& vaultUUID)
{
    if (!services_.bridge)
        return false;
    const QJsonObject reply =
        services_.bridge->sendCloudCommand(command("sync", "get_sync", {{"vault_uuid", vaultUUID}}));
    // A missing or non-numeric value becomes 0 and so counts as not synced; 1 does not count
    // either, 2 is the first that does.
    return reply.value("sync_enabled").toInt() >= 2;
}

void VaultModel::syncNowForAllVaults()
{
    // The count comes back through the bridge's signal, which this model
    // hears like every other listener.
    if (services_.bridge)
        services_.bridge->syncNowAll();
}

bool VaultModel::addSampleData()
{
    QFile document(QStringLiteral(":/resources/sampledata.json"));
    if (!services_.bridge || !document.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // The round trip through QString replaces invalid byte sequences, so what is sent is valid
    // UTF-8.
    const QByteArray text = QString::fromUtf8(document.readAll()).toUtf8();
    return Shell::replySucceeded(services_.bridge->importIntoVault(text, QStringLiteral("primary"), QString()));
}

// Compares exactly, case included, against the rows loaded last. A vault's own current name counts
// as taken, and before the first load every name is free.
bool VaultModel::canSetVaultName(const QString& vaultName) const
{
    for (const QVariant& row : rows_) {
        if (row.toMap().value("vault_name").toString() == vaultName)
            return false;
    }
    return true;
}
