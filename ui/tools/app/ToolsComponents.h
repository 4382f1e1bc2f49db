#pragma once

class AutoBackupManager;
class BackupRestoreHandler;
class PasswordHistoryModel;
class PassphraseModel;
class ShareImporter;

// The tools components of the running program (backups, restore, import,
// password history, sharing, printing). install() is called once before Application::initialise();
// the accessors are null until the application has created them.
namespace ToolsComponents {
void install();
// The QML types of module Kelvra 1.0 that these components own (install() registers them too).
void registerQmlTypes();
AutoBackupManager* autoBackupManager();
BackupRestoreHandler* backupRestoreHandler();
PasswordHistoryModel* passwordHistoryModel();
PassphraseModel* passphraseModel();
ShareImporter* shareImporter();
} // namespace ToolsComponents
