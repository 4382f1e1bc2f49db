// The unlock page in a real window under Xvfb, driven from outside with
// xdotool, over the real core on a vault in a temporary folder: a wrong
// password shows the error, the right one opens the vaults. The screenshots
// of both states are written beside the test for review.
#include "CoreConfigCommand.h"
#include "ScreenHarness.h"
#include "SettingsStandIns.h"
#include "WindowDriver.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/auth/LoginAuthManager.h"
#include "unlock/lock/ClipboardManager.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/secret/ProtectedText.h"
#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/device/DeviceInfo.h"
#include "shell/device/TouchBar.h"
#include "shell/enums/KelvraEnum.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/version/VersionInfo.h"
#include "shell/worker/UtilityWorker.h"

#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqml.h>
#include <QtTest>

namespace {

// console.warn and console.error of the screens come as messages, not as engine warnings.
QStringList* gScriptWarnings = nullptr;
// Holds what qInstallMessageHandler returned in initTestCase, so that recordScriptWarnings can
// pass messages on and cleanupTestCase can put the handler back.
QtMessageHandler gPreviousHandler = nullptr;

// A message handler is a plain function pointer with no room for an object, which is why the list
// it fills is reached through gScriptWarnings. Messages outside the "qml" and "js" categories are
// passed on without being recorded.
void recordScriptWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The category pointer can be null; the empty QByteArray then simply matches neither name.
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
    if (gScriptWarnings && type >= QtWarningMsg && (category == "qml" || category == "js"))
        *gScriptWarnings << message;
    if (gPreviousHandler)
        gPreviousHandler(type, context, message);
}

} // namespace

// Qt Test runs initTestCase, the test slot and cleanupTestCase in that order on one object, so the
// test starts from the window and the locked vault that setup leaves behind.
class UnlockWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    // Members are destroyed in reverse order: the objects below that were given a raw pointer to
    // the bridge go before it, and the temporary folder above goes last.
    std::unique_ptr<CommandProcessorUI> bridge;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<SecurePreferences> secure;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<LoginAuthManager> manager;
    std::unique_ptr<DeviceInfo> deviceInfo;
    std::unique_ptr<UtilityWorker> worker;
    std::unique_ptr<ClipboardManager> clipboard;
    VersionInfo versionInfo;
    TouchBar touchBar;
    UnlockVaultList vaults;
    std::unique_ptr<QQuickView> view;
    // Any warning of the screens fails the run.
    QStringList qmlWarnings;

    QJsonObject master(const char* action, const QJsonObject& data = {})
    {
        return bridge->sendCommand({{"type", "master"}, {"action", action}, {"data", data}});
    }
    // Asks the core itself rather than the screens, so the test can check that what the window
    // shows agrees with what the core allows.
    bool vaultsOpen() { return master("get_all_vaults").value("success").toBool(); }

    // Searches the whole object tree by objectName and gives null when nothing matches, so waits
    // for items that may not exist yet test the pointer first.
    QQuickItem* find(const char* name) const { return view->rootObject()->findChild<QQuickItem*>(name); }

    void screenshot(const QString& name) { QVERIFY(WindowDriver(view.get()).keep(UNLOCK_SCREENSHOT_DIR, name, 200)); }

    void createVault()
    {
        const QString path = root.path() + "/";
        QVERIFY(configureCore(*bridge, path).value("success").toBool());
        // Must stay equal to the text typed in the second attempt of the test. It travels as a
        // separate secret argument, not inside the JSON.
        CommandProcessorUI::Secret password = Kelvra::makeSecureString("correct horse");
        const QJsonObject created = bridge->sendCommandWithSecret({{"type", "master"},
                                                                   {"action", "create"},
                                                                   {"vault_uuid", "primary"},
                                                                   {"data", QJsonObject{{"vault_name", "Main"}}}},
                                                                  password);
        QVERIFY2(created.value("success").toBool(), qPrintable(QJsonDocument(created).toJson()));
        // PrimaryVault starts at Ready, so a status that says open changes no state here and sends
        // no lockAfterNewVault.
        primary->updateFromStatus(created.value("primary_vault").toObject());
    }

private slots:
    void initTestCase()
    {
        // xdotool sends its keys through the X server, so a platform such as offscreen would never
        // receive them.
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        bridge = std::make_unique<CommandProcessorUI>();
        ProtectedText::setBridge(bridge.get());
        preferences = std::make_unique<Preferences>(root.path());
        // Types have to be registered before QML that names them is loaded. Screens that ask for
        // FilePickerDialog get ScriptedFilePicker.
        KelvraStyle::registerKelvraStyle(preferences.get());
        qmlRegisterType<KelvraEnum>("Kelvra", 1, 0, "KelvraEnum");
        qmlRegisterType<ScriptedFilePicker>("Kelvra", 1, 0, "FilePickerDialog");
        UnlockComponents::registerQmlTypes();
        secure = std::make_unique<SecurePreferences>(bridge.get());
        primary = std::make_unique<PrimaryVault>(preferences.get());
        createVault();
        secure->refresh();
        AuthServices services;
        services.bridge = bridge.get();
        services.preferences = preferences.get();
        services.securePreferences = secure.get();
        services.primaryVault = primary.get();
        services.clock = &Clock::system();
        manager = std::make_unique<LoginAuthManager>(services);
        // Connected before the lock() call below, so that a locked signal sent by it already moves
        // primary off Ready. Left at Ready, the test's later wait for VaultState_Ready would pass
        // at once, without an unlock.
        connect(manager.get(), &LoginAuthManager::locked, primary.get(), &PrimaryVault::handlelock);
        deviceInfo = std::make_unique<DeviceInfo>(KelvraStyle::styleName());
        worker = std::make_unique<UtilityWorker>(bridge.get());
        clipboard = std::make_unique<ClipboardManager>(secure.get(), &Clock::system());
        manager->lock();
        QVERIFY(!vaultsOpen());

        view = std::make_unique<QQuickView>();
        view->setTitle("Kelvra unlock window test");
        QQmlEngine* engine = view->engine();
        // The list is set before the handler is installed, and both before any QML loads, so that
        // warnings raised while loading count too.
        gScriptWarnings = &qmlWarnings;
        gPreviousHandler = qInstallMessageHandler(recordScriptWarnings);
        connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors)
                qmlWarnings << error.toString();
        });
        // The engine takes ownership of the provider, so nothing here deletes it.
        engine->addImageProvider("fonticon", new SquareIcons);
        QQmlContext* context = engine->rootContext();
        // Bindings look these names up as the QML loads, so they are set before either QML file is
        // created; a missing one would raise a ReferenceError warning and fail the run. The
        // context does not own the objects, so they must outlive the view.
        context->setContextProperty("cLoginAuthManager", manager.get());
        context->setContextProperty("cPrimaryVault", primary.get());
        context->setContextProperty("cPreferences", preferences.get());
        context->setContextProperty("cDeviceInfo", deviceInfo.get());
        context->setContextProperty("cVersionInfo", &versionInfo);
        context->setContextProperty("cTouchBar", &touchBar);
        context->setContextProperty("gUtilityWorker", worker.get());
        context->setContextProperty("gClipboardManager", clipboard.get());
        context->setContextProperty("gVaultModel", &vaults);
        QQmlComponent state(engine, QUrl("qrc:/qml/globals/UIState.qml"));
        QObject* uiState = state.create();
        QVERIFY2(uiState, qPrintable(state.errorString()));
        // create() leaves the object to its caller; with the engine as parent it is deleted
        // together with the view's engine.
        uiState->setParent(engine);
        context->setContextProperty("gUIState", uiState);
        view->setSource(QUrl("qrc:/unlockwindow/UnlockWindow.qml"));
        QVERIFY2(view->status() == QQuickView::Ready,
                 qPrintable(view->errors().isEmpty() ? QString() : view->errors().first().toString()));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // Typed keys go to whichever item has the focus, so setup ends only once the password
        // field has it.
        QTRY_VERIFY(find("passwordField") && find("passwordField")->hasActiveFocus());
    }
    void cleanupTestCase()
    {
        // The view goes first, while the objects its bindings use still exist and the handler is
        // still installed, so that warnings raised during teardown also reach the check at the
        // end.
        view.reset();
        ProtectedText::setBridge(nullptr);
        qInstallMessageHandler(gPreviousHandler);
        gScriptWarnings = nullptr;
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    void wrongThenRightPasswordTypedFromOutside()
    {
        QVERIFY(WindowDriver::xdotool({"type", "--delay", "40", "wrong"}));
        QVERIFY(WindowDriver::xdotool({"key", "Return"}));
        // The window lives on this same thread, so the wait has to keep the event loop turning for
        // the keys to be handled and the error to appear.
        QTRY_VERIFY_WITH_TIMEOUT(find("errorLabel") && find("errorLabel")->isVisible(), 20000);
        QCOMPARE(find("errorLabel")->property("text").toString(), QString("Incorrect Master Password."));
        QVERIFY(!find("passwordField")->isVisible());
        QVERIFY(!find("unlockButton")->isVisible());
        screenshot("unlock-wrong-password");
        QVERIFY(!vaultsOpen());

        // After one second the field is back, empty and focused.
        QTRY_VERIFY_WITH_TIMEOUT(find("passwordField")->isVisible(), 3000);
        QCOMPARE(find("passwordField")->property("text").toString(), QString());
        find("passwordField")->forceActiveFocus();
        screenshot("unlock-locked");
        // Backspace, then Ctrl+Z puts back what it took, not its stand-ins.
        QVERIFY(WindowDriver::xdotool({"type", "--delay", "40", "correct horse"}));
        // "correct horse" has 13 characters; four Backspaces leave "correct h", and the single
        // undo must bring back "orse". Otherwise Return would submit something other than the
        // password from createVault and the wait for Ready would time out.
        QVERIFY(WindowDriver::xdotool({"key", "--delay", "40", "BackSpace", "BackSpace", "BackSpace", "BackSpace"}));
        QVERIFY(WindowDriver::xdotool({"key", "ctrl+z"}));
        QVERIFY(WindowDriver::xdotool({"key", "Return"}));
        QTRY_COMPARE_WITH_TIMEOUT(primary->state(), KelvraEnum::VaultState_Ready, 30000);
        QVERIFY(vaultsOpen());
        // The page slides out and leaves the stack to the main page.
        QObject* stack = view->rootObject()->property("pageStack").value<QObject*>();
        QTRY_COMPARE_WITH_TIMEOUT(stack->property("depth").toInt(), 1, 5000);
        screenshot("unlock-opened");
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    // Set before the application and the test objects exist, so that settings looked up through
    // this variable land in the temporary folder. That folder is declared first and so outlives
    // both.
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QApplication app(argc, argv);
    UnlockWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_UnlockWindow.moc"
