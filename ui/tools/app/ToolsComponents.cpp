/*
 * Wires the tools of the program together: it registers their QML types, builds the long-lived
 * objects and publishes them to the screens. Control starts in install(), which registers the
 * types at once and hands two creator functions to Application for the stage AfterUtilities. The
 * creators give the new objects the core's bridge and their callbacks, parent them to the
 * application and add them as context objects. Guarded pointers remember five of these objects for
 * the accessors in ToolsComponents.
 */
#include "tools/app/ToolsComponents.h"

#include "tools/backup/AutoBackupManager.h"
#include "tools/backup/AutoBackupModel.h"
#include "tools/backup/BackupRestoreHandler.h"
#include "tools/backup/VaultRows.h"
#include "tools/export/PasswordExport.h"
#include "tools/generator/PwdGenerator.h"
#include "tools/history/PasswordHistoryModel.h"
#include "tools/import/PasswordImport.h"
#include "tools/print/PrintModel.h"
#include "tools/pwned/LoopbackRangeService.h"
#include "tools/pwned/PwnedHandler.h"
#include "tools/qr/QRCodeModel.h"
#include "tools/share/PassphraseModel.h"
#include "tools/share/ShareExporter.h"
#include "tools/share/ShareImporter.h"

#include "lists/app/ListComponents.h"
#include "unlock/app/UnlockComponents.h"
#include "unlock/lock/ClipboardManager.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/app/Application.h"
#include "shell/device/DesktopUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QtQml/qqml.h>

#include <memory>

namespace {

// The application owns these objects as their parent. QPointer does not keep them alive but turns
// null when they are deleted, so the accessors give null before creation and after teardown.
QPointer<AutoBackupManager> gAutoBackupManager;
QPointer<BackupRestoreHandler> gBackupRestoreHandler;
QPointer<PasswordHistoryModel> gPasswordHistoryModel;
QPointer<PassphraseModel> gPassphraseModel;
QPointer<ShareImporter> gShareImporter;

// The share and print components, and the bridge of the tools types the screens make.
void createShareAndPrintComponents(Application& app)
{
    CommandProcessorUI* bridge = Application::commandProcessorUI();
    // QML constructs these types itself and passes no constructor arguments, so what they need
    // from the core has to be stored as class-wide defaults before a screen makes one.
    PwdGenerator::setDefaultBridge(bridge);
    PasswordExport::setDefaultBridge(bridge);
    PwnedHandler::setDefaultServices(bridge, Application::notificationManagerUI());
    auto* passphrases = new PassphraseModel(bridge, &app);
    PrimaryVault* primary = UnlockComponents::primaryVault();
    QPointer<ClipboardManager> clipboard = UnlockComponents::clipboardManager();

    ShareImporter::Services importing;
    importing.bridge = bridge;
    // The guarded pointer lets the importer ask at any time: a vault that was absent from the
    // start or has since been deleted reads as VaultState_None.
    importing.primaryVaultState = [primary = QPointer<PrimaryVault>(primary)] {
        return primary ? primary->state() : KelvraEnum::VaultState_None;
    };
    importing.clearClipboard = [clipboard] {
        if (clipboard)
            clipboard->clearTextFromClipbard();
    };
    auto* importer = new ShareImporter(std::move(importing), &app);
    QObject::connect(&app, &Application::messageReceivedFromURIScheme, importer,
                     &ShareImporter::handleMessageReceivedFromURIScheme);
    if (primary)
        QObject::connect(primary, &PrimaryVault::stateChanged, importer,
                         &ShareImporter::handlePrimaryVaultStateChanged);
    // A share link on the clipboard is offered whenever the program becomes active.
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, importer, [importer](Qt::ApplicationState state) {
        // Other state changes leave the clipboard unread. The importer is also the connection's
        // context object, so Qt drops the connection when it is deleted and the captured raw
        // pointer is not used afterwards.
        if (state == Qt::ApplicationActive)
            importer->checkClipboardText(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
    });

    ShareExporter::Services exporting;
    exporting.bridge = bridge;
    exporting.passphrases = passphrases;
    exporting.sendMail = sendMail;
    // When the clipboard manager is gone, the copy does nothing and the exporter is not told.
    exporting.copyToClipboard = [clipboard](const QString& text) {
        if (clipboard)
            clipboard->copyTextToClipboard(text, false);
    };
    auto* exporter = new ShareExporter(std::move(exporting), &app);
    auto* print = new PrintModel(bridge, &app);

    app.addContextObject("gSharePassphraseModel", passphrases);
    app.addContextObject("gShareImporter", importer);
    app.addContextObject("gShareExporter", exporter);
    app.addContextObject("gPrintModel", print);
    gPassphraseModel = passphrases;
    gShareImporter = importer;
}

void createToolsComponents(Application& app)
{
    CommandProcessorUI* bridge = Application::commandProcessorUI();
    // The backup manager has to be made first, because both the restore handler and the import
    // services below take a pointer to it.
    auto* backups = new AutoBackupManager(bridge, Application::notificationManagerUI(), Application::preferences(),
                                          vaultModelRows(ListComponents::vaultModel), &app);
    auto* restore = new BackupRestoreHandler(bridge, Application::notificationManagerUI(), backups,
                                             UnlockComponents::primaryVault(), &app);
    auto* history = new PasswordHistoryModel(bridge, &app);

    PasswordImport::Services services;
    services.bridge = bridge;
    services.preferences = Application::preferences();
    services.backups = backups;
    services.helperProgram = importerPath();
    services.systemLanguage = systemUiLanguage;
    // The application is looked up when an import starts instead of being captured here, and the
    // signal is skipped when there is none.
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
    // QML can refer to this type by name, but an attempt to create one there fails with the given
    // text.
    qmlRegisterUncreatableType<AutoBackupModel>("Kelvra", 1, 0, "AutoBackupModel", "made by cAutoBackupManager");
    qmlRegisterType<PwdGenerator>("Kelvra", 1, 0, "PwdGenerator");
    qmlRegisterType<PasswordExport>("Kelvra", 1, 0, "PasswordExport");
    qmlRegisterType<PwnedHandler>("Kelvra", 1, 0, "PwnedHandler");
    qmlRegisterType<QRCodeModel>("Kelvra", 1, 0, "QRCodeModel");
}

QObject* keyfileQrModel(const char* keyFileUtf8)
{
    // The unique_ptr deletes the model when the text is null or the model refuses it. On success
    // release() gives up ownership, so the caller becomes responsible for the returned object.
    auto model = std::make_unique<QRCodeModel>();
    if (!keyFileUtf8 || !model->setUtf8Text(keyFileUtf8))
        return nullptr;
    return model.release();
}

void useConfiguredPwnedChecker() { PwnedHandler::setConfiguredChecker(QStringLiteral(KELVRA_PWNED_CHECKER)); }

void install()
{
    registerQmlTypes();
    useConfiguredPwnedChecker();
    // Applied after the built-in checker is set, so that the built-in value cannot overwrite what
    // the environment chooses.
    LoopbackRangeService::applyFromEnvironment();
    Application::addComponentInstaller(Application::Stage::AfterUtilities, createShareAndPrintComponents);
    Application::addComponentInstaller(Application::Stage::AfterUtilities, createToolsComponents);
}

// The accessors return plain pointers, which no longer notice deletion; ask again and test for
// null instead of storing the result.
AutoBackupManager* autoBackupManager() { return gAutoBackupManager; }
BackupRestoreHandler* backupRestoreHandler() { return gBackupRestoreHandler; }
PasswordHistoryModel* passwordHistoryModel() { return gPasswordHistoryModel; }
PassphraseModel* passphraseModel() { return gPassphraseModel; }
ShareImporter* shareImporter() { return gShareImporter; }

} // namespace ToolsComponents
