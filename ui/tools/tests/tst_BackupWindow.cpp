/*
 * Loads the backup settings page over controllers tied to one running core, then clicks and types
 * through it by item names. The two tests run in the order they are declared and share window,
 * core and backup folder: the second needs the archives that the first leaves behind, and starts
 * on the settings page where the first ends. Messages at warning level or above gather from just
 * before the page loads until cleanup, and fail the next check that looks at them.
 */
#include "RealCore.h"
#include "WindowDriver.h"

#include "tools/app/ToolsComponents.h"
#include "tools/backup/AutoBackupManager.h"
#include "tools/backup/BackupRestoreHandler.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/lock/ClipboardManager.h"
#include "unlock/time/Clock.h"

#include "shell/app/QmlRegistration.h"
#include "shell/device/DeviceInfo.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/version/VersionInfo.h"
#include "shell/worker/UtilityWorker.h"

#include "items/icons/FontIconProvider.h"
#include <QApplication>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <QQmlEngine>
#include <QQuickView>

namespace {

// Never cleared, so a warning from one test also fails the check at the end of the next.
QStringList gWarnings;

// Replaces Qt's own output while installed: debug and info messages are dropped, and the rest is
// held back until cleanupTestCase() prints it.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        gWarnings << message;
}

} // namespace

// The backup settings in a real window under X, driven by xdotool, over the
// real core: "Back up Now" writes an archive, which is then restored from the
// list with the master password typed in, after a safety backup.
class BackupWindowTest : public QObject {
    Q_OBJECT
    RealCore core;
    // The pointers are filled in initTestCase(), as they need a core that has started. The core is
    // declared before them and so is destroyed after them, which matters because they keep raw
    // pointers to its bridge and events.
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<AutoBackupManager> backups;
    std::unique_ptr<BackupRestoreHandler> restore;
    std::unique_ptr<DeviceInfo> deviceInfo;
    VersionInfo versionInfo;
    std::unique_ptr<ClipboardManager> clipboard;
    std::unique_ptr<UtilityWorker> utilityWorker;
    std::unique_ptr<QQuickView> view;

    // Works on the view through a raw pointer, so it must be reset before the view.
    std::unique_ptr<WindowDriver> window;

    QQuickItem* find(const QString& name) const { return window->find(name); }
    bool waitFor(const QString& name) const { return window->waitFor(name); }
    bool click(const QString& name) const { return window->click(name); }
    // A QVERIFY in a helper leaves only the helper: a screenshot that cannot be kept marks the
    // test as failed, but its steps go on.
    void keep(const QString& name) const { QVERIFY(window->keep(SCREENSHOT_DIR, name)); }
    QStringList archives(const QString& type) const
    {
        // The type is the last part of the name before the suffix, so "manual" matches
        // "x-manual.kelvrabackup" but not "x-restore.kelvrabackup".
        return QDir(preferences->backupFolderPath()).entryList({"*-" + type + ".kelvrabackup"}, QDir::Files);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(core.start());
        // These two logins are the state that the restore has to bring back.
        QVERIFY(core.addLogins({"Alpha", "Beta"}));
        preferences = std::make_unique<Preferences>(core.root.path());
        preferences->setEnableAutomaticBackup(true);
        KelvraStyle::registerKelvraStyle(preferences.get());
        backups = std::make_unique<AutoBackupManager>(core.bridge.get(), core.events.get(), preferences.get(),
                                                      core.vaultRows());
        restore = std::make_unique<BackupRestoreHandler>(core.bridge.get(), core.events.get(), backups.get(), nullptr);
        deviceInfo = std::make_unique<DeviceInfo>(KelvraStyle::styleName());
        clipboard = std::make_unique<ClipboardManager>(nullptr, &Clock::system());
        utilityWorker = std::make_unique<UtilityWorker>(core.bridge.get());
        // Types have to be registered before setSource(), which resolves the page's imports.
        registerQmlTypes();
        UnlockComponents::registerQmlTypes();
        ToolsComponents::registerQmlTypes();

        view = std::make_unique<QQuickView>();
        view->engine()->addImageProvider("fonticon", new FontIconProvider);
        view->setTitle("Backup screens");
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(720, 620);
        QQmlContext* context = view->rootContext();
        // Set before the page loads, so its bindings find the names at their first evaluation; an
        // unknown name would raise a warning and fail the run.
        context->setContextProperty("cPreferences", preferences.get());
        context->setContextProperty("gVaultModel", core.vaults.get());
        context->setContextProperty("cAutoBackupManager", backups.get());
        context->setContextProperty("gBackupRestoreHandler", restore.get());
        context->setContextProperty("cDeviceInfo", deviceInfo.get());
        context->setContextProperty("cVersionInfo", &versionInfo);
        context->setContextProperty("gClipboardManager", clipboard.get());
        context->setContextProperty("gUtilityWorker", utilityWorker.get());
        // Installed just before the load, so that only messages from the page and its use are
        // counted, not those of the set-up above.
        qInstallMessageHandler(collectWarnings);
        view->setSource(QUrl::fromLocalFile(QML_DIR "/tools/backup/BackupSettings.qml"));
        // A local file is loaded within setSource(), so the status is already final here; an error
        // in the page shows as Error.
        QCOMPARE(view->status(), QQuickView::Ready);
        window = std::make_unique<WindowDriver>(view.get());
        view->setPosition(0, 0);
        view->show();
        // The clicks come from outside the program and need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY2(gWarnings.isEmpty(), qPrintable(gWarnings.join('\n')));
    }
    void cleanupTestCase()
    {
        for (const QString& warning : gWarnings)
            fprintf(stderr, "warning: %s\n", qPrintable(warning));
        // Taken down from the user to the used: the driver before its view, the view before the
        // controllers its bindings read, restore before the backups it points to, and the core
        // last.
        window.reset();
        view.reset();
        // Null puts Qt's default handler back.
        qInstallMessageHandler(nullptr);
        restore.reset();
        backups.reset();
        core.stop();
    }

    void backupIsMadeAndRestoredThroughTheScreens()
    {
        QVERIFY(waitFor("previousBackupsButton"));
        keep("backup-1-settings");
        QVERIFY(click("previousBackupsButton"));
        QVERIFY(waitFor("backUpNowButton"));
        QVERIFY(click("backUpNowButton"));
        QVERIFY(waitFor("restoreArchiveButton"));
        // The button being enabled again is taken as the end of the backup. The real core writes
        // the archive, so the wait is 30 seconds instead of the usual five.
        QTRY_VERIFY_WITH_TIMEOUT(find("backUpNowButton")->isEnabled(), 30000);
        QCOMPARE(archives("manual").size(), 1);
        keep("backup-2-previous-backups");

        // Data added after the backup is gone once the backup is restored.
        QVERIFY(core.addLogins({"Gamma"}));
        QTest::qWait(1100);
        QVERIFY(click("restoreArchiveButton"));
        QVERIFY(waitFor("restoreContinueButton"));
        // The button can be shown before it may be used, and a click on a disabled button would be
        // lost.
        QTRY_VERIFY(find("restoreContinueButton")->isEnabled());
        keep("backup-3-archive");
        QVERIFY(click("restoreContinueButton"));
        QVERIFY(waitFor("passwordField"));
        // Typed keys go to the window that has the focus, so the window takes it before the field
        // is clicked.
        QVERIFY(window->focus());
        QVERIFY(click("passwordField"));
        QVERIFY(window->type(RealCore::kPassword));
        keep("backup-4-password");
        QVERIFY(click("restoreButton"));
        QVERIFY(waitFor("restoredLabel"));
        keep("backup-5-restored");
        // Exactly one safety copy; the manual archive is not counted, as archives() picks by type.
        QCOMPARE(archives("restore").size(), 1);
        // The missing "Gamma" shows that the restore replaced the vault's content and did not
        // merge the archive into it.
        QCOMPARE(core.titles(), (QStringList{"Alpha", "Beta"}));
        // Once the restore is done, the same button leads back to the settings page, where the
        // next test begins.
        QVERIFY(click("restoreButton"));
        QVERIFY(waitFor("backupSwitches"));
        QVERIFY2(gWarnings.isEmpty(), qPrintable(gWarnings.join('\n')));
    }

    // Goes the same way as the test before up to the password. Which archive gets clicked does not
    // matter, since the password is wrong for each.
    void wrongPasswordIsShown()
    {
        QVERIFY(click("previousBackupsButton"));
        QVERIFY(waitFor("restoreArchiveButton"));
        QVERIFY(click("restoreArchiveButton"));
        QVERIFY(waitFor("restoreContinueButton"));
        QTRY_VERIFY(find("restoreContinueButton")->isEnabled());
        QVERIFY(click("restoreContinueButton"));
        QVERIFY(waitFor("passwordField"));
        QVERIFY(click("passwordField"));
        QVERIFY(window->type("wrong password"));
        QVERIFY(click("restoreButton"));
        QVERIFY(waitFor("failureLabel"));
        // The exact text is compared because a label that merely appears could also report some
        // other failure.
        QCOMPARE(find("failureLabel")->property("text").toString(), QString("Incorrect Password."));
        keep("backup-6-wrong-password");
        QVERIFY2(gWarnings.isEmpty(), qPrintable(gWarnings.join('\n')));
    }
};

QTEST_MAIN(BackupWindowTest)
#include "tst_BackupWindow.moc"
