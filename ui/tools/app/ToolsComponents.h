#pragma once

class AutoBackupManager;
class BackupRestoreHandler;
class PasswordHistoryModel;
class PassphraseModel;
class QObject;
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
// A new QR symbol model of a key file's UTF-8 text, without a parent; null when
// the text does not fit a symbol. The vault list draws key files with it.
QObject* keyfileQrModel(const char* keyFileUtf8);
// Makes the breach checks use the service this build is configured with
// ("HIBP" or "VOLPRAX"); install() does it.
void useConfiguredPwnedChecker();
} // namespace ToolsComponents
