// The backup, restore and history screens as Qt Quick tests over the real
// controllers and the scripted core; any QML warning fails the run.
#include "CoreRefusal.h"
#include "CoreVault.h"
#include "FakeBridge.h"
#include "QmlWarnings.h"
#include "SecretFieldDriver.h"
#include "ToolsStandIns.h"

#include "tools/app/ToolsComponents.h"
#include "tools/backup/AutoBackupManager.h"
#include "tools/backup/BackupRestoreHandler.h"
#include "tools/backup/VaultRows.h"
#include "tools/history/PasswordHistoryModel.h"
#include "tools/import/PasswordImport.h"

#include "lists/vaults/VaultModel.h"
#include "unlock/app/UnlockComponents.h"
#include "unlock/lock/ClipboardManager.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/secret/ProtectedText.h"

#include "shell/device/Branding.h"
#include "shell/device/DeviceInfo.h"
#include "shell/enums/KelvraEnum.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/version/VersionInfo.h"
#include "shell/worker/UtilityWorker.h"

#include "items/icons/FontIconProvider.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>

#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtQml/qqml.h>
#include <QtQuickTest>

#include <memory>

// The controllers of the tools screens over the scripted core, rebuilt for
// every test case, and what the tests ask of the core beside the screens.
class ToolsHarness : public QObject {
    Q_OBJECT
public:
    // Declaration order is construction order. The fake comes first because the others take
    // pointers to its bridge and events, and backups stands before restore, which takes its
    // address. Destruction runs the other way, so the fake outlives its users. Keep this order
    // when adding a member.
    struct Controllers {
        explicit Controllers(const QString& folder)
            : preferences(folder), vaults(ListServices{&fake.bridge, &fake.events, &preferences}),
              backups(&fake.bridge, &fake.events, &preferences, vaultModelRows([this] { return &vaults; })),
              restore(&fake.bridge, &fake.events, &backups, nullptr), history(&fake.bridge), secure(&fake.bridge)
        {
        }
        FakeBridge fake;
        Preferences preferences;
        VaultModel vaults;
        AutoBackupManager backups;
        BackupRestoreHandler restore;
        PasswordHistoryModel history;
        // The settings panel that hosts the backups page reports refused settings.
        SecurePreferences secure;
    };

    // Must run before anything else uses the harness, as it stores the context that reset() writes
    // to and makes the first controllers. The properties set here point to members that live as
    // long as the harness, while reset() swaps the others. Qt Quick Test makes an engine for each
    // QML test file, so a later call moves the harness to the newer context.
    void publish(QQmlContext* context)
    {
        context_ = context;
        context->setContextProperty("harness", this);
        context->setContextProperty("cDeviceInfo", &deviceInfo);
        context->setContextProperty("cVersionInfo", &versionInfo);
        context->setContextProperty("cBranding", &branding);
        context->setContextProperty("gClipboardManager", &clipboard);
        context->setContextProperty("gUtilityWorker", &utilityWorker);
        reset();
    }

    // Fresh controllers over an empty backup folder; published before the old ones go.
    Q_INVOKABLE void reset()
    {
        // The picker's fields are static and would otherwise carry one test's answer and filters
        // into the next.
        ToolsStandIns::FilePicker::answer.clear();
        ToolsStandIns::FilePicker::lastFilters.clear();
        ToolsStandIns::FilePicker::lastDefaultName.clear();
        auto folder = std::make_unique<QTemporaryDir>();
        auto next = std::make_unique<Controllers>(folder->path());
        // The path ends in a slash because makeArchive() appends a bare file name to it.
        next->preferences.setBackupFolderPath(folder->path() + "/Backups/");
        // The old controllers are still alive in c while the names are moved over. Bindings that
        // re-evaluate here find a living object on either side; destroying first would leave them
        // reading null and raise QML warnings.
        context_->setContextProperty("cPreferences", &next->preferences);
        context_->setContextProperty("gVaultModel", &next->vaults);
        context_->setContextProperty("cAutoBackupManager", &next->backups);
        context_->setContextProperty("gBackupRestoreHandler", &next->restore);
        context_->setContextProperty("gPasswordHistoryModel", &next->history);
        context_->setContextProperty("cSecurePreferences", &next->secure);
        // This pointer is static, so it has to leave the old bridge before that bridge is
        // destroyed below.
        ProtectedText::setBridge(&next->fake.bridge);
        PasswordImport::Services importing;
        importing.bridge = &next->fake.bridge;
        importing.preferences = &next->preferences;
        importing.backups = &next->backups;
        // Only the path is given here; setHelper() writes the script to it once folder_ holds this
        // folder.
        importing.helperProgram = folder->path() + "/importer_kelvra";
        importing.systemLanguage = [] { return QString("en-US"); };
        // Reads c when an import starts, not now, so the call reaches the controllers in use at
        // that time. Capturing next would not do, as it is a local that is emptied below.
        importing.announceImportStart = [this] { c->backups.backupBeforeImport(); };
        PasswordImport::setServices(importing);
        // After the swaps the locals hold the old controllers and the old folder. The controllers
        // are destroyed first, while their folder still exists; the folder is removed when the
        // function returns. On the first call both are null and nothing is destroyed.
        std::swap(c, next);
        std::swap(folder_, folder);
        next.reset();
    }

    // The answer in the core's shape: a refusal of a command handler's with its error, a
    // backup's vaults with every key that the core writes of them.
    Q_INVOKABLE void reply(const QString& typeAction, const QVariantMap& answer)
    {
        QJsonObject given = QJsonObject::fromVariantMap(answer);
        static const QStringList refusedByAHandler{"backup/restore_backup",   "backup/autobackup_all_vault",
                                                   "backup/backup_all_vault", "generator/delete_history",
                                                   "generator/get_history",   "import_export/import"};
        // Only an explicit false counts as a refusal. A missing "success" gives an undefined
        // value, which is not equal to false, so such an answer goes through unchanged.
        if (refusedByAHandler.contains(typeAction) && given.value("success") == QJsonValue(false)) {
            QJsonObject refusal = coreRefusal();
            // The test's own keys go in last and replace the defaults of coreRefusal(), so a test
            // names only what it cares about.
            for (auto it = given.begin(); it != given.end(); ++it)
                refusal.insert(it.key(), it.value());
            given = refusal;
        }
        // A restore at the welcome makes the primary vault anew and tells of it.
        if (typeAction == "/restore_backup" && given.value("success").toBool() && !given.contains("primary_vault"))
            given.insert(
                "primary_vault",
                QJsonObject{{"have_keyfile", false}, {"open", true}, {"vault_name", ""}, {"vault_uuid", "primary"}});
        // Each listed vault is rebuilt through CoreVault::backedUp(), so a test may write just a
        // few keys per vault. The array is built apart and put back, because toArray() returns a
        // copy.
        if (given.contains("backup_info")) {
            QJsonArray vaults;
            for (const QJsonValue& vault : given.value("backup_info").toArray())
                vaults.append(CoreVault::backedUp(vault.toObject()));
            given.insert("backup_info", vaults);
        }
        c->fake.core->reply(typeAction, given);
    }
    // The vault list as the core gives it; the vault model reads it at once.
    Q_INVOKABLE void setVaults(const QVariantList& rows)
    {
        reply("master/get_all_vaults",
              {{"success", true}, {"vaults", CoreVault::rows(QJsonArray::fromVariantList(rows)).toVariantList()}});
        // Has to follow the reply, since the refresh asks the core for the list that was just
        // scripted.
        c->vaults.refresh();
    }
    // Counts what the current controllers' core has recorded; commands sent before the last
    // reset() went to another fake.
    Q_INVOKABLE int sent(const QString& typeAction) const { return c->fake.core->commands(typeAction).size(); }
    Q_INVOKABLE QVariantMap lastCommand(const QString& typeAction) const
    {
        // A command that was never sent gives an empty map, on which last() would not be allowed.
        const auto commands = c->fake.core->commands(typeAction);
        return commands.isEmpty() ? QVariantMap() : commands.last().command.toVariantMap();
    }
    // Every command's "type/action" in the order the core received them.
    Q_INVOKABLE QStringList sentKeys() const
    {
        QStringList keys;
        for (const RecordedCommand& command : c->fake.core->commands())
            keys << command.key();
        return keys;
    }
    Q_INVOKABLE QString lastSecret(const QString& typeAction) const
    {
        // The word "none" tells a command that was never sent from one sent with an empty secret.
        const auto commands = c->fake.core->commands(typeAction);
        return commands.isEmpty() ? QString("none") : commands.last().secret;
    }
    Q_INVOKABLE void inject(const QString& name, const QString& type, const QVariantMap& data,
                            const QString& vault = "all")
    {
        c->fake.inject(name, type, QJsonObject::fromVariantMap(data), vault);
    }
    Q_INVOKABLE QString backupFolder() const { return c->preferences.backupFolderPath(); }
    Q_INVOKABLE bool folderExists() const { return QDir(backupFolder()).exists(); }
    Q_INVOKABLE bool makeArchive(const QString& name) const
    {
        // Creates the folder when missing, so that a test can list archives without making a
        // backup first. The file stays empty: opening it for writing is enough to create it, and
        // the destructor closes it.
        QDir().mkpath(backupFolder());
        QFile file(backupFolder() + name);
        return file.open(QIODevice::WriteOnly);
    }
    Q_INVOKABLE bool fileExists(const QString& path) const { return QFile::exists(path); }
    Q_INVOKABLE void setDialogAnswer(const QString& path) { ToolsStandIns::FilePicker::answer = path; }
    Q_INVOKABLE QStringList dialogFilters() const { return ToolsStandIns::FilePicker::lastFilters; }
    Q_INVOKABLE QString dialogDefaultName() const { return ToolsStandIns::FilePicker::lastDefaultName; }
    Q_INVOKABLE void setAutomaticBackup(bool on) { c->preferences.setEnableAutomaticBackup(on); }
    // The import helper as a shell script that the next import runs.
    Q_INVOKABLE bool setHelper(const QString& script) const
    {
        // The same path that reset() gave to the import. Truncating lets a later script replace an
        // earlier one: "exit 3" leaves a file of two lines, "#!/bin/sh" and "exit 3".
        QFile helper(folder_->path() + "/importer_kelvra");
        if (!helper.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        helper.write(("#!/bin/sh\n" + script + "\n").toUtf8());
        // Closed before it becomes executable, so that the whole script is on disk when an import
        // runs it.
        helper.close();
        return helper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Null until publish() has run, and replaced by every reset(); the invokable methods go
    // through it rather than keep pointers into it.
    std::unique_ptr<Controllers> c;
    DeviceInfo deviceInfo{KelvraStyle::styleName()};
    VersionInfo versionInfo;
    Branding branding;
    ClipboardManager clipboard{nullptr, &Clock::system()};
    // Apart from the fake in Controllers, so the worker keeps a valid bridge across resets and its
    // commands do not show up in sent(). Declared before the worker that takes its address.
    FakeBridge workerBridge;
    UtilityWorker utilityWorker{&workerBridge.bridge};

private:
    QQmlContext* context_ = nullptr;
    std::unique_ptr<QTemporaryDir> folder_;
};

// Qt Quick Test finds the slot below by its name and calls it before the test's QML is loaded, so
// its name and signature must stay as they are.
class Setup : public QObject {
    Q_OBJECT
public:
    explicit Setup(ToolsHarness* harness) : harness_(harness) {}

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // Comes first so that warnings from the steps below are collected too.
        QmlWarnings::collect(engine);
        engine->addImageProvider("fonticon", new FontIconProvider);
        harness_->publish(engine->rootContext());
        engine->rootContext()->setContextProperty("secretFieldDriver", &driver_);
        // The pages that host the backup screens read the shared screen state.
        QQmlComponent state(engine, QUrl("qrc:/qml/globals/UIState.qml"));
        QObject* uiState = state.create();
        // Without the shared state the pages could not work, so the load error is recorded as a
        // warning, which fails the run and shows the cause.
        if (!uiState) {
            QmlWarnings::add(state.errorString());
            return;
        }
        // The caller owns what create() returns; as a child of the engine it is deleted together
        // with it.
        uiState->setParent(engine);
        engine->rootContext()->setContextProperty("gUIState", uiState);
    }

private:
    ToolsHarness* harness_;
    SecretFieldDriver driver_;
};

int main(int argc, char** argv)
{
    // The configuration path is redirected before QApplication exists, so that settings read at
    // start-up come from the temporary folder and not from the user's own. Declared first, the
    // folder is also removed last.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QApplication app(argc, argv);
    // The style gets preferences of its own, because those in Controllers are replaced at each
    // reset.
    Preferences stylePreferences(settings.path());
    KelvraStyle::registerKelvraStyle(&stylePreferences);
    qmlRegisterType<KelvraEnum>("Kelvra", 1, 0, "KelvraEnum");
    // Registered under the type name that the screens use, so they get answers from
    // setDialogAnswer() instead of opening a real file dialog.
    qmlRegisterType<ToolsStandIns::FilePicker>("Kelvra", 1, 0, "FilePickerDialog");
    UnlockComponents::registerQmlTypes();
    ToolsComponents::registerQmlTypes();
    ToolsHarness harness;
    Setup setup(&harness);
    const int failed =
        quick_test_main_with_setup(argc, argv, "ui_tools_backup_screens_tests", TOOLS_SCREENS_DIR, &setup);
    // The harness dies at the end of main(), and with it the bridge and the lambdas these two
    // statics refer to, so both are cleared while it is still alive.
    ProtectedText::setBridge(nullptr);
    PasswordImport::setServices({});
    return QmlWarnings::verdict(failed);
}

#include "tst_BackupScreens.moc"
