// The erase of everything, which waits for a safety backup of the data first.
#include "lists/vaults/VaultModel.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/app/Application.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/Preferences.h"

#include <QDir>

void VaultModel::eraseAll(bool eraseBackups)
{
    setEraseingEverything(true);
    const SafetyBackup& backup = safetyBackup_;
    if (!eraseBackups && backup.vaultsEmpty && backup.request && !backup.vaultsEmpty()) {
        if (backup.request("erase")) {
            awaitingEraseBackup_ = true;
            return;
        }
        // Nothing went out: automatic backups are off, the fresh rows hold
        // nothing, or the core refused the backup, which keeps the data.
        const bool automaticOn = !services_.preferences || services_.preferences->enableAutomaticBackup();
        if (!automaticOn || backup.vaultsEmpty())
            eraseEverything(false);
        setEraseingEverything(false);
        return;
    }
    eraseEverything(eraseBackups);
    setEraseingEverything(false);
}

// Only the answer to this model's own request counts, and a failed safety
// backup erases nothing.
bool VaultModel::handleEraseBackup(const QString& name, const QString& type, const QJsonObject& dataObject)
{
    if (name != "notification_autobackup_all_vaults" || type != "backup" || !erasingEverything_ ||
        !awaitingEraseBackup_ || dataObject.value("meta").toObject().value("backuptype").toString() != "erase")
        return false;
    awaitingEraseBackup_ = false;
    if (dataObject.value("success").toBool())
        eraseEverything(false);
    setEraseingEverything(false);
    return true;
}

void VaultModel::eraseEverything(bool eraseBackups)
{
    if (!services_.bridge)
        return;
    const bool ok = services_.bridge->eraseAllVaults();
    // The downloaded site icons lie in the program's own folder; a model without the program has none.
    if (Application::instance())
        QDir(Application::faviconFolderPath()).removeRecursively();
    if (eraseBackups && services_.preferences && !services_.preferences->backupFolderPath().isEmpty())
        QDir(services_.preferences->backupFolderPath()).removeRecursively();
    if (ok) {
        if (services_.primaryVault)
            services_.primaryVault->updateFromStatus(QJsonObject());
        if (services_.securePreferences)
            services_.securePreferences->refresh();
        activeVaultChosen_ = false;
        setActiveVaultUUID(QStringLiteral("primary"));
    }
    emit erasedAllData();
}
