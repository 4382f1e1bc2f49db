/*
 * Wraps the backup manager in two callbacks that watch it: once it is destroyed, vaults count as
 * empty and a requested backup as not taken.
 */
#include "tools/backup/EraseSafetyBackup.h"

#include "tools/backup/AutoBackupManager.h"

#include <QPointer>

VaultModel::SafetyBackup eraseSafetyBackup(AutoBackupManager* backups)
{
    QPointer<AutoBackupManager> manager(backups);
    VaultModel::SafetyBackup hooks;
    hooks.vaultsEmpty = [manager] { return !manager || manager->areVaultsEmpty(); };
    hooks.request = [manager](const QString& type) { return manager && manager->tryTakeBackup(type, false); };
    return hooks;
}
