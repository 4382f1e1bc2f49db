#pragma once

#include "lists/vaults/VaultModel.h"

class AutoBackupManager;

// The vault list's way to the backup of type "erase" that precedes the erase of everything.
VaultModel::SafetyBackup eraseSafetyBackup(AutoBackupManager* backups);
