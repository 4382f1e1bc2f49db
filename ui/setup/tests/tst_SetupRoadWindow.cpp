/*
 * Drives the set-up pages from outside, through keyboard and mouse input, and checks both what
 * they show and which files appear on disk. RoadWindow loads a QML host, hands it the page to show
 * and finds items by object name. A slot waits for a page to be current and at rest, acts on it,
 * then polls for the effect, because the pages and the core work on while the event loop runs. For
 * the restore the program starts itself again, and main() picks the child's test by an environment
 * variable.
 */
#include "RealCoreFixture.h"
#include "SetupQmlTypes.h"
#include "SetupWindowObjects.h"
#include "WarningWatch.h"
#include "WindowDriver.h"

#include "setup/app/SetupComponents.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/prompt/PromptServices.h"

#include "shell/app/QmlRegistration.h"
#include "shell/device/DeviceInfo.h"
#include "shell/style/KelvraStyle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlFileSelector>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

// The first-run road in real windows under X, typed and clicked with xdotool: a new user
// makes the vault, syncs it with a folder chosen in the folder dialog, then with WebDAV on a
// local Apache, and a second data folder (a second process) restores it from that account.
// Pictures of the steps go to KELVRA_SCREENSHOT_DIR (else the test's temporary folder).

namespace {

const QString kPassword = "correct horse battery";
const char kRestoreFrom[] = "KELVRA_ROAD_RESTORE_FROM";

// False when the tool cannot be started, takes longer than ten seconds or exits with an error. The
// wait does not run Qt's event loop, so the window handles the sent keys only afterwards; this is
// why the tests look for effects with the QTRY macros.
bool xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start("/usr/bin/xdotool", args);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}
// The text goes to whatever has the keyboard focus, so callers first click the field or wait until
// it has the focus. The delay between characters is 30 ms.
bool type(const QString& text) { return xdotool({"type", "--delay", "30", text}); }
bool key(const QString& name) { return xdotool({"key", name}); }

QString pictureFolder(const QString& fallback)
{
    return qEnvironmentVariableIsSet("KELVRA_SCREENSHOT_DIR") ? qEnvironmentVariable("KELVRA_SCREENSHOT_DIR")
                                                              : fallback;
}

// One window of the set-up screens over the real core.
class RoadWindow {
public:
    // Handed to the QML engine as a plain pointer, so it must outlive the engine. It is declared
    // before view, and members are destroyed in reverse order.
    DeviceInfo deviceInfo{KelvraStyle::styleName()};
    SetupWindowObjects objects;
    std::unique_ptr<QQuickView> view;

    // Builds a new view on each call, replacing the former one, and returns true only once the
    // window is on screen and has the keyboard focus. Context properties and image providers are
    // set before setSource(), because the QML looks them up while it loads.
    bool open(const QUrl& source, const RealCore& core)
    {
        view = std::make_unique<QQuickView>();
        new QQmlFileSelector(view->engine(), view->engine());
        view->engine()->rootContext()->setContextProperty("cDeviceInfo", &deviceInfo);
        // The engine takes ownership of a provider, so each of the two names gets an object of its
        // own.
        view->engine()->addImageProvider("fonticon", new SquareIcons);
        view->engine()->addImageProvider("customicon", new SquareIcons);
        if (!objects.publish(view->engine(), core))
            return false;
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(900, 640);
        view->setSource(QUrl::fromLocalFile(SETUP_QML_TEST_DIR "/RoadHost.qml"));
        if (view->status() != QQuickView::Ready) {
            for (const auto& error : view->errors())
                qWarning() << error.toString();
            return false;
        }
        view->rootObject()->setProperty("source", source);
        if (!page())
            return false;
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return false;
        view->requestActivate();
        // xdotool types into the focused window, so open() succeeds only when X has given the
        // focus to this one.
        return xdotool({"windowfocus", "--sync", QString::number(view->winId())});
    }
    // The page the window shows, below the main stack's root.
    QObject* page() const { return view->rootObject()->property("page").value<QObject*>(); }
    // Searched through the visual children too: a repeater's rows are not QObject children.
    static QQuickItem* findIn(QQuickItem* item, const QString& name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        // findChild() covers the whole QObject tree below the item, and the loop after it goes
        // down the visual tree for items that have only a visual parent there. If several items
        // share a name, the first one found is returned.
        if (auto* child = item->findChild<QQuickItem*>(name))
            return child;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findIn(child, name))
                return found;
        return nullptr;
    }
    // Searches below the given object, or the whole page when below is null. It returns null if no
    // item has the name, so a test can poll while a page is loading. The window must be open.
    QQuickItem* find(const char* name, QObject* below = nullptr) const
    {
        QObject* start = below ? below : page();
        if (auto* direct = start->findChild<QQuickItem*>(name))
            return direct;
        return findIn(qobject_cast<QQuickItem*>(start), name);
    }
    // A click in the middle of the item once it would reach the item and holds its place.
    bool click(QQuickItem* item) const { return WindowDriver(view.get()).click(item); }
    // The whole screen, so that dialogs over the window are seen too.
    bool picture(const QString& folder, const QString& name) const
    {
        QTest::qWait(400);
        QDir().mkpath(folder);
        return QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name);
    }
};

// This and nameOf() accept null. While there is no current page, nameOf(currentOf(stack)) gives an
// empty string, and a QTRY macro simply tries again.
QObject* currentOf(QObject* stack) { return stack ? stack->property("currentItem").value<QObject*>() : nullptr; }
QString nameOf(QObject* object) { return object ? object->objectName() : QString(); }

// Finds the dialog among the application's own top-level widgets, so it depends on Qt's file
// dialog being used. A hidden dialog counts as closed.
QFileDialog* openFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

// The slots share one core, one server and one window, and need their order. Folder sync needs the
// vault made before it, the WebDAV slot starts from the page the folder slot leaves, and the child
// process restores what the WebDAV slot uploaded.
class SetupRoadWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QTemporaryDir davDir;
    QTemporaryDir syncFolder;
    QTemporaryDir pictures;
    RealCore core;
    Apache apache;
    // A server with a certificate of its own, whose fingerprint the bypass box shows.
    QTemporaryDir tlsDir;
    ScriptServer tlsHost;
    RoadWindow window;

    QString folder() const { return pictureFolder(pictures.path()); }
    QQuickItem* section() const
    {
        QQuickItem* loader = window.find("sectionLoader");
        return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    }
    QObject* syncStack() const { return window.page(); }
    // While section() is null, find() gets a null start and searches the whole page instead.
    QQuickItem* sectionItem(const char* name) const { return window.find(name, section()); }

private slots:
    // The screens showed no warning on the way.
    void cleanup()
    {
        const QStringList warnings = WarningWatch::take();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void initTestCase()
    {
        WarningWatch::start();
        // A skip in initTestCase() skips all the slots, so the child process is not started
        // either. The variable itself has to say "xcb"; an unset one skips the test even under X.
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb" || !QFile::exists("/usr/bin/xdotool"))
            QSKIP("needs an X display and xdotool");
        QVERIFY(core.start(root.path() + "/"));
        QVERIFY(apache.start(davDir.path()));
    }

    void newUserMakesTheVault()
    {
        QVERIFY(window.open(QUrl("qrc:/qml/components/setup/FirstSetupPage.qml"), core));
        QTRY_VERIFY(window.find("createNewButton") && window.find("createNewButton")->hasActiveFocus());
        QVERIFY(key("Return"));
        QObject* stack = window.find("setupStack");
        QTRY_COMPARE(nameOf(currentOf(stack)), QString("NewVaultPage"));
        QTRY_VERIFY(currentOf(stack)->property("passwordField").value<QQuickItem*>()->hasActiveFocus());
        QVERIFY(type(kPassword));
        QVERIFY(key("Return"));
        QObject* creator = currentOf(stack)->property("creator").value<QObject*>();
        QTRY_COMPARE(creator->property("pageNumber").toInt(), 1);
        QVERIFY(type(kPassword));
        // Through a plain QObject pointer there is no C++ member to name, so the signal is given
        // as a string. The spy has to exist before the key press that finishes the set-up.
        QSignalSpy done(window.page(), SIGNAL(setupDone(bool, bool)));
        QVERIFY(key("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, 60000);
        QCOMPARE(done.first(), (QList<QVariant>{true, false}));
        QCOMPARE(core.primary->state(), KelvraEnum::VaultState_Ready);
    }

    // "Set up Sync", "Folder Sync", the folder typed into the folder dialog.
    void folderSyncThroughTheDialog()
    {
        QVERIFY(window.open(QUrl::fromLocalFile(SETUP_QML_TEST_DIR "/SyncSectionHost.qml"), core));
        QTRY_VERIFY(section() && sectionItem("setupSyncButton") && sectionItem("setupSyncButton")->isVisible());
        QVERIFY(window.picture(folder(), "road-1-sync-off.png"));
        QVERIFY(window.click(sectionItem("setupSyncButton")));
        QTRY_COMPARE(nameOf(currentOf(syncStack())), QString("SetupSyncPage"));
        // Waits until the stack has finished changing pages, so that the click below meets a page
        // at rest.
        QTRY_VERIFY(!syncStack()->property("busy").toBool());
        QVERIFY(window.picture(folder(), "road-2-services.png"));
        // The dialog runs its own loop under the click, so it is answered from a timer there.
        bool answered = false;
        QTimer answer;
        answer.setInterval(200);
        // A tick does nothing until the dialog is visible. The lambda holds the slot's locals by
        // reference, and they outlive the timer: it is a local too, declared after answered and so
        // destroyed before it.
        connect(&answer, &QTimer::timeout, this, [&] {
            if (answered || !openFileDialog())
                return;
            // Marked and stopped before the wait below, which runs the event loop: another tick in
            // there would type the path a second time.
            answered = true;
            answer.stop();
            QTest::qWait(300);
            type(syncFolder.path());
            window.picture(folder(), "road-3-folder-dialog.png");
            key("Return");
        });
        answer.start();
        QVERIFY(window.click(window.find("syncRow_8", currentOf(syncStack()))));
        QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!openFileDialog(), 10000);
        QTRY_COMPARE(nameOf(currentOf(syncStack())), QString("syncSectionPage"));
        QTRY_COMPARE(sectionItem("accountText")->property("text").toString(), syncFolder.path());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(syncFolder.path() + "/Kelvra/vault.kelvradbsync"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(sectionItem("lastSyncText") && sectionItem("lastSyncText")->isVisible(), 30000);
        QVERIFY(window.picture(folder(), "road-4-folder-synced.png"));
    }

    // Disconnected again, then WebDAV: a wrong password shows the form's error, the right one
    // syncs the vault to the server.
    void webdavSyncThroughTheForm()
    {
        QTRY_VERIFY(sectionItem("disconnectButton") && sectionItem("disconnectButton")->isVisible());
        QVERIFY(window.click(sectionItem("disconnectButton")));
        QTRY_COMPARE(nameOf(currentOf(syncStack())), QString("SyncDisconnectPage"));
        QTRY_VERIFY(!syncStack()->property("busy").toBool());
        // The section page has a button of this name as well, so the search starts at the page on
        // top.
        QVERIFY(window.click(window.find("disconnectButton", currentOf(syncStack()))));
        QTRY_COMPARE(nameOf(currentOf(syncStack())), QString("syncSectionPage"));
        QTRY_VERIFY(!syncStack()->property("busy").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(sectionItem("setupSyncButton")->isVisible(), 20000);
        QVERIFY(window.picture(folder(), "road-4a-disconnected.png"));

        QVERIFY(window.click(sectionItem("setupSyncButton")));
        QTRY_COMPARE(nameOf(currentOf(syncStack())), QString("SetupSyncPage"));
        QTRY_VERIFY(!syncStack()->property("busy").toBool());
        QVERIFY(window.click(window.find("syncRow_9", currentOf(syncStack()))));
        QTRY_COMPARE(nameOf(currentOf(syncStack())), QString("WebdavSetupPage"));
        QTRY_VERIFY(!syncStack()->property("busy").toBool());
        // The same form stays current through the refusal and the certificate steps, so this
        // pointer serves until the sign-in succeeds and the form is left.
        QObject* form = currentOf(syncStack());
        QVERIFY(window.click(window.find("urlField", form)));
        QVERIFY(type(apache.url()));
        QVERIFY(window.click(window.find("usernameField", form)));
        QVERIFY(type("u"));
        QVERIFY(window.click(window.find("passwordField", form)));
        QVERIFY(type("wrong"));
        QVERIFY(key("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(
            window.find("errorLine", form)->property("text").toString(),
            QString("Could not connect to specified WebDAV folder. Check your username and password."), 30000);
        QVERIFY(window.picture(folder(), "road-5-webdav-refused.png"));

        // Bypassing the certificate check shows which certificate would be trusted.
        QVERIFY(tlsHost.start("wlan_host.py", {"--dir", tlsDir.path()}));
        const auto certificates = QSslCertificate::fromPath(tlsDir.path() + "/host.crt");
        QCOMPARE(certificates.size(), 1);
        QStringList pairs;
        // Writes each of the 32 digest bytes as two capital hex digits, so 0x0a becomes "0A";
        // joined with colons that makes 95 characters. The cast to quint8 keeps a byte such as
        // 0xf3 from being read as a negative number where char is signed.
        for (char byte : certificates.first().digest(QCryptographicHash::Sha256))
            pairs << QString("%1").arg(quint8(byte), 2, 16, QChar('0')).toUpper();
        // The field still holds its former text, which is selected and deleted first. The && chain
        // stops at the first step that fails.
        const auto replaceText = [&](const char* field, const QString& text) {
            return window.click(window.find(field, form)) && key("ctrl+a") && key("BackSpace") && type(text);
        };
        QVERIFY(
            replaceText("urlField", QString("https://127.0.0.1:%1/dav/").arg(tlsHost.ready().value("port").toInt())));
        QVERIFY(window.click(window.find("bypassCheck", form)));
        QTRY_COMPARE_WITH_TIMEOUT(window.find("certificateNote", form)->property("fingerprint").toString(),
                                  pairs.join(':'), 20000);
        QVERIFY(window.find("certificateNote", form)
                    ->property("text")
                    .toString()
                    .startsWith("Certificate SHA-256: " + pairs.join(':') + "\nPublic key SHA-256: "));
        QVERIFY(window.picture(folder(), "road-5a-webdav-certificate.png"));
        // Takes the bypass back, so the sign-in that follows is made with the box unticked.
        QVERIFY(window.click(window.find("bypassCheck", form)));
        QTRY_VERIFY(!window.find("certificateNote", form)->isVisible());
        QVERIFY(replaceText("urlField", apache.url()));

        // The user name is still "u" from the first try; only the password "wrong" has to be
        // replaced.
        QVERIFY(window.click(window.find("passwordField", form)));
        QVERIFY(key("ctrl+a"));
        QVERIFY(key("BackSpace"));
        QVERIFY(type("p"));
        QVERIFY(key("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(currentOf(syncStack())), QString("syncSectionPage"), 30000);
        QTRY_COMPARE(sectionItem("accountText")->property("text").toString(), "u (" + apache.url() + ")");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(apache.folder() + "Kelvra/vault.kelvradbsync"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(sectionItem("lastSyncText") && sectionItem("lastSyncText")->isVisible(), 60000);
        QVERIFY(window.picture(folder(), "road-6-webdav-synced.png"));
    }

    void secondDataFolderRestoresFromTheAccount()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kRestoreFrom, apache.url());
        // Passes on the folder in use, even when it is this test's temporary one. The child's
        // pictures, from road-7 on, then lie beside those taken here, up to road-6.
        environment.insert("KELVRA_SCREENSHOT_DIR", folder());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(170000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitCode() == 0, output.constData());
    }

    void cleanupTestCase() { window.view.reset(); }
};

// The second process: a fresh data folder whose first start restores from the WebDAV account.
class RestoreRoadTest : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QTemporaryDir pictures;
    RealCore core;
    RoadWindow window;

    QString folder() const { return pictureFolder(pictures.path()); }
    QObject* stack() const { return window.find("setupStack"); }
    QObject* current() const { return currentOf(stack()); }
    // A QTRY macro returns only from the function it stands in. On a timeout the slot is marked as
    // failed, but its code goes on after the call.
    void settled() { QTRY_VERIFY_WITH_TIMEOUT(!stack()->property("busy").toBool(), 30000); }

private slots:
    // The screens showed no warning on the way.
    void cleanup()
    {
        const QStringList warnings = WarningWatch::take();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void initTestCase()
    {
        // X and xdotool are not checked again, since the parent starts this process only after its
        // own check.
        WarningWatch::start();
        QVERIFY(core.start(root.path() + "/"));
        // The unlock prompt of the restore reaches the core through this shared object, so it is
        // filled before the window opens. The pointers own nothing, and cleanupTestCase() clears
        // them while the core still exists.
        PromptServices& prompts = PromptServices::current();
        prompts.bridge = core.bridge.get();
        prompts.preferences = core.preferences.get();
        prompts.securePreferences = core.secure.get();
        prompts.primaryVault = core.primary.get();
        QVERIFY(window.open(QUrl("qrc:/qml/components/setup/FirstSetupPage.qml"), core));
    }

    void restoreFromWebdav()
    {
        QTRY_VERIFY(window.find("restoreRow_9") && window.find("restoreRow_9")->isVisible());
        QVERIFY(window.click(window.find("restoreRow_9")));
        // The form follows the restore page on a timer of its own: generous on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(current()), QString("WebdavSetupPage"), 30000);
        settled();
        QObject* form = current();
        QVERIFY(window.click(window.find("urlField", form)));
        QVERIFY(type(qEnvironmentVariable(kRestoreFrom)));
        QVERIFY(window.click(window.find("usernameField", form)));
        QVERIFY(type("u"));
        QVERIFY(window.click(window.find("passwordField", form)));
        QVERIFY(type("p"));
        QVERIFY(window.picture(folder(), "road-7-restore-account.png"));
        QVERIFY(key("Return"));

        QTRY_COMPARE_WITH_TIMEOUT(nameOf(current()), QString("restoreAuthenticatorPage"), 60000);
        settled();
        QObject* prompt = current();
        QQuickItem* field = window.find("promptPassword", prompt);
        QVERIFY(window.click(field));
        QVERIFY(type("not the password"));
        QVERIFY(key("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.find("promptError", prompt)->property("text").toString().isEmpty(), 60000);
        QVERIFY(window.picture(folder(), "road-8-restore-wrong-password.png"));
        // The refusal must leave the same page object on top, since the field found earlier is
        // used again below.
        QCOMPARE(current(), prompt);
        QVERIFY(window.click(field));
        QVERIFY(key("ctrl+a"));
        QVERIFY(key("BackSpace"));
        QVERIFY(type(kPassword));
        QVERIFY(key("Return"));

        QTRY_COMPARE_WITH_TIMEOUT(nameOf(current()), QString("RestoreCloud"), 60000);
        QObject* restore = current();
        QTRY_VERIFY_WITH_TIMEOUT(window.find("doneButton", restore)->isVisible(), 30000);
        QCOMPARE(window.find("restoreStatus", restore)->property("text").toString(),
                 QString("Your data has been restored successfully."));
        QCOMPARE(core.primary->state(), KelvraEnum::VaultState_Ready);
        QVERIFY(window.picture(folder(), "road-9-restored.png"));

        QSignalSpy done(window.page(), SIGNAL(setupDone(bool, bool)));
        QVERIFY(window.click(window.find("doneButton", restore)));
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.first(), (QList<QVariant>{true, true}));
        // "Sync" was left on: the restored vault syncs with the same account.
        const QJsonObject status = core.bridge->sendCloudCommand(
            {{"type", "sync"}, {"action", "get_sync"}, {"data", QJsonObject{{"vault_uuid", "primary"}}}});
        // The reply gives the ID of the service here, not a plain flag. toInt() makes 0 of a
        // missing value or a bool, so a 9 shows both that sync is on and that it uses WebDAV.
        QCOMPARE(status.value("sync_enabled").toInt(), 9);
    }

    void cleanupTestCase()
    {
        window.view.reset();
        PromptServices::current() = PromptServices();
    }
};

int main(int argc, char** argv)
{
    // A configuration folder of its own keeps the user's settings apart from the test. This
    // variable and the next are set before QApplication is made, because the platform theme is
    // chosen while it starts.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    // Qt's own file dialog, the same on every desktop.
    qputenv("QT_QPA_PLATFORMTHEME", "generic");
    // The folder dialog is a widget, which QGuiApplication could not show.
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Preferences preferences(dir.path());
    // The types are registered before an engine loads QML that uses them. preferences is declared
    // ahead of the test objects and so outlives their windows.
    KelvraStyle::registerKelvraStyle(&preferences);
    registerQmlTypes();
    UnlockComponents::registerQmlTypes();
    SetupComponents::registerQmlTypes();
    if (qEnvironmentVariableIsSet(kRestoreFrom)) {
        RestoreRoadTest child;
        return QTest::qExec(&child, argc, argv);
    }
    SetupRoadWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SetupRoadWindow.moc"
