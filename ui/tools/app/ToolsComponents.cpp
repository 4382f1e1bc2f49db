#include "tools/app/ToolsComponents.h"

#include "tools/backup/AutoBackupManager.h"
#include "tools/backup/AutoBackupModel.h"
#include "tools/backup/BackupRestoreHandler.h"
#include "tools/backup/EraseSafetyBackup.h"
#include "tools/backup/VaultRows.h"
#include "tools/history/PasswordHistoryModel.h"
#include "tools/import/PasswordImport.h"

#include "lists/app/ListComponents.h"
#include "unlock/app/UnlockComponents.h"

#include "shell/app/Application.h"
#include "shell/device/DesktopUtils.h"

#include <QPointer>
#include <QtQml/qqml.h>

namespace {

QPointer<AutoBackupManager> gAutoBackupManager;
QPointer<BackupRestoreHandler> gBackupRestoreHandler;
QPointer<PasswordHistoryModel> gPasswordHistoryModel;

void createToolsComponents(Application& app)
{
    CommandProcessorUI* bridge = Application::commandProcessorUI();
    auto* backups = new AutoBackupManager(bridge, Application::notificationManagerUI(), Application::preferences(),
                                          vaultModelRows(ListComponents::vaultModel), &app);
    auto* restore = new BackupRestoreHandler(bridge, Application::notificationManagerUI(), backups,
                                             UnlockComponents::primaryVault(), &app);
    auto* history = new PasswordHistoryModel(bridge, &app);
    if (VaultModel* vaults = ListComponents::vaultModel())
        vaults->setSafetyBackup(eraseSafetyBackup(backups));

    PasswordImport::Services services;
    services.bridge = bridge;
    services.preferences = Application::preferences();
    services.backups = backups;
    services.helperProgram = importerPath();
    services.systemLanguage = systemUiLanguage;
    services.announceImportStart = [] {
        if (Application* running = Application::instance())
            emit running->internalImportStarted();
    };
    PasswordImport::setServices(std::move(services));

    app.addContextObject("cAutoBackupManager", backups);
    app.addContextObject("gBackupRestoreHandler", restore);
    app.addContextObject("gPasswordHistoryModel", history);
    gAutoBackupManager = backups;
    gBackupRestoreHandler = restore;
    gPasswordHistoryModel = history;
}

} // namespace

namespace ToolsComponents {

void registerQmlTypes()
{
    qmlRegisterType<PasswordImport>("Kelvra", 1, 0, "PasswordImport");
    qmlRegisterUncreatableType<AutoBackupModel>("Kelvra", 1, 0, "AutoBackupModel", "made by cAutoBackupManager");
}

void install()
{
    registerQmlTypes();
    Application::addComponentInstaller(Application::Stage::AfterUtilities, createToolsComponents);
}

AutoBackupManager* autoBackupManager() { return gAutoBackupManager; }
BackupRestoreHandler* backupRestoreHandler() { return gBackupRestoreHandler; }
PasswordHistoryModel* passwordHistoryModel() { return gPasswordHistoryModel; }

} // namespace ToolsComponents
