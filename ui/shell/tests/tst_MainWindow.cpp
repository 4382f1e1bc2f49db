#include "shell/app/MainWindow.h"
#include "shell/app/QmlRegistration.h"
#include "shell/device/Branding.h"
#include "shell/device/TouchBar.h"
#include "shell/platform/SystemTray.h"
#include "shell/platform/WindowManager.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/version/VersionInfo.h"
#include "utils/AppExiting.h"

#include <QEventLoop>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickImageProvider>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The code with which the application's event loop ends when the window is
// closed in it: 0 when the application quits, 5 when it keeps running. The
// window's shutdown sequence is kept out of it.
int loopCodeAfterClosing(MainWindow& window)
{
    // aboutToQuit is emitted whenever exec() ends, even through exit(5). With the window still
    // connected, its shutdown would run here and mark the program as exiting for the tests that
    // follow.
    QObject::disconnect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &window, nullptr);
    // Posted for the running loop, because a quit requested before exec() has started would have
    // no effect.
    QTimer::singleShot(0, &window, &MainWindow::closeAction);
    // If closing only hides the window, nothing else ends the loop, so this shot does after 300
    // ms. The window is its context object: when closing quits early and the window is then
    // destroyed, the pending shot cannot end a later test's loop.
    QTimer::singleShot(300, &window, [] { QCoreApplication::exit(5); });
    return QCoreApplication::exec();
}

// The root file is the checked stand-in of the main window: the shell's own screens need
// the back end of the other subsystems, which these tests of the window's C++ leave out.
class RootStandIn : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl& url, DataType type) override
    {
        if (type == QmlFile && url == QUrl("qrc:/qml/Kelvra.qml"))
            return QUrl::fromLocalFile(KELVRA_QML_DIR "/tests/StandInWindow.qml");
        return url;
    }
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Created in initTestCase() and shared by all windows. Declared after dir_, so it is destroyed
    // before the folder it was given.
    std::unique_ptr<Preferences> preferences_;
    Branding branding_;
    VersionInfo version_;
    // The engine keeps only a pointer to the interceptor, so it is a member and outlives every
    // window made in a test.
    RootStandIn rootStandIn_;

    // The interceptor and the context properties must be in place before loadQml(): the first
    // decides which root file is read, and bindings look the names up while the document is
    // created.
    std::unique_ptr<MainWindow> loadedWindow()
    {
        auto window = std::make_unique<MainWindow>(preferences_.get());
        window->engine()->setUrlInterceptor(&rootStandIn_);
        window->rootContext()->setContextProperty("cBranding", &branding_);
        window->rootContext()->setContextProperty("cVersionInfo", &version_);
        window->loadQml();
        return window;
    }

private slots:
    // Order matters here: the scene graph backend has to be chosen before the first QQuickWindow
    // exists, and the QML types and the style have to be registered before any document is loaded.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The program renders in software; so do these windows.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        // QSettings objects built without arguments derive their storage from these two names, so
        // the screen name written below lands in the test's own settings.
        QCoreApplication::setOrganizationName("KelvraTest");
        QCoreApplication::setApplicationName("MainWindowTest");
        preferences_ = std::make_unique<Preferences>(dir_.path());
        registerQmlTypes();
        KelvraStyle::registerKelvraStyle(preferences_.get());
    }

    void launchScreen()
    {
        // A known name gives its position, so "B" in {"A", "B"} is 1. An unknown name and an empty
        // list both fall back to 0.
        QCOMPARE(MainWindow::launchScreenIndex({"A", "B"}, "B"), 1);
        QCOMPARE(MainWindow::launchScreenIndex({"A", "B"}, "C"), 0);
        QCOMPARE(MainWindow::launchScreenIndex({}, ""), 0);
    }

    void aDetachedScreenGivesTheFirstAndKeepsItsName()
    {
        QSettings().setValue("mainWindow/screen", "HDMI-9-gone");
        auto window = loadedWindow();
        QCOMPARE(window->rootContext()->contextProperty("cLaunchScreen").toInt(), 0);
        QCOMPARE(window->rootContext()->contextProperty("cLastScreenName").toString(), QString("HDMI-9-gone"));
        // The key outlives this test, so it is removed to keep later windows from starting with
        // the missing screen.
        QSettings().remove("mainWindow/screen");
    }

    void loadedWindowHasItsIconTouchBarAndManager()
    {
        auto window = loadedWindow();
        QVERIFY(!window->window()->icon().isNull());
        QCOMPARE(window->rootContext()->contextProperty("cTouchBar").value<QObject*>(), window->touchBar());
        QVERIFY(window->touchBar());
        QVERIFY(window->windowManager());
        QCOMPARE(window->windowManager()->parent(), window.get());

        // Two different signals of the window manager are passed on as the same signal of the
        // window, so one of each makes 2.
        QSignalSpy screens(window.get(), &MainWindow::appDidChangedScreenParameters);
        emit window->windowManager()->windowDidChangedScreen();
        emit window->windowManager()->appDidChangedScreenParameters();
        QCOMPARE(screens.count(), 2);

        // Writing the touch bar's state keeps nothing and says nothing.
        QSignalSpy state(window->touchBar(), &TouchBar::currentStateChanged);
        window->touchBar()->setProperty("currentState", 3);
        QCOMPARE(state.count(), 0);
    }

    void settingsWindowIsFoundAmongTheChildren()
    {
        auto window = loadedWindow();
        window->mergeTitlebarForSettingsWindow();
        QVERIFY(!window->settingsWindow());
        // The settings object sits two levels down, window to holder to settings, so the lookup
        // must search by object name through all descendants and not just the direct children.
        auto* holder = new QObject(window->window());
        auto* settings = new QObject(holder);
        settings->setObjectName("settingsWindow");
        window->mergeTitlebarForSettingsWindow();
        QCOMPARE(window->settingsWindow(), settings);
    }

    void activeFollowsTheWindow()
    {
        auto window = loadedWindow();
        // The spy starts before the window is shown, so the counts of 1 and then 2 prove one
        // signal for each real change, with none repeated.
        QSignalSpy active(window.get(), &MainWindow::activeChanged);
        window->setVisible(true);
        QTRY_VERIFY(window->active());
        QCOMPARE(active.count(), 1);
        QWindow other;
        other.show();
        other.requestActivate();
        QTRY_VERIFY(!window->active());
        QCOMPARE(active.count(), 2);
    }

    void visibleShowsAMaximisedWindowNormal()
    {
        auto window = loadedWindow();
        QQuickWindow* root = window->window();
        QVERIFY(root);
        root->showMaximized();
        // The window object keeps its own maximised flag beside the state of the QQuickWindow, so
        // both are set. The spy comes afterwards and sees only the reset that showing causes.
        window->setMaximized(true);
        QSignalSpy maximized(window.get(), &MainWindow::maximizedChanged);
        window->setVisible(true);
        QCOMPARE(maximized.count(), 1);
        QCOMPARE(maximized.at(0).at(0).toBool(), false);
        QVERIFY(root->visibility() != QWindow::Maximized);
        QVERIFY(window->isVisible());

        QSignalSpy visible(window.get(), &MainWindow::visibleChanged);
        window->setVisible(false);
        QVERIFY(!window->isVisible());
        QCOMPARE(visible.count(), 1);
        // Still 1: hiding the window does not announce the maximised state again.
        QCOMPARE(maximized.count(), 1);
    }

    void zoomTwiceRestores()
    {
        auto window = loadedWindow();
        QQuickWindow* root = window->window();
        // Starts from a known windowed state, since zoomAction() toggles: the first call
        // maximises, the second restores.
        root->showNormal();
        window->zoomAction();
        QCOMPARE(root->visibility(), QWindow::Maximized);
        window->zoomAction();
        QCOMPARE(root->visibility(), QWindow::Windowed);
    }

    void flagsSignalOnlyOnChange()
    {
        // No QML is loaded: the flag works on a bare MainWindow. Setting true, true, false from an
        // initial false gives two changes.
        MainWindow window(preferences_.get());
        QSignalSpy drag(&window, &MainWindow::doNotDragChanged);
        window.setDoNotDrag(true);
        window.setDoNotDrag(true);
        window.setDoNotDrag(false);
        QCOMPARE(drag.count(), 2);
    }

    void closingWithTrayOnlyHides()
    {
        preferences_->setShowInSystemTray(true);
        // Forces the answer to whether the desktop has a tray, so the result does not depend on
        // the machine. Only the preference, the desktop tray and a visible icon together let
        // closing hide the window.
        SystemTray::setAvailabilityForTesting(true);
        SystemTray tray(preferences_.get());
        tray.setVisible(true);
        auto window = loadedWindow();
        window->setVisible(true);
        QSignalSpy popups(window.get(), &MainWindow::hideAllPopupsBeforeClosing);
        QCOMPARE(loopCodeAfterClosing(*window), 5);
        QCOMPARE(popups.count(), 1);
        QVERIFY(!window->isVisible());
        QVERIFY(!Kelvra::isAppExiting());
    }

    // A desktop without a tray (or without our icon in it) would keep a hidden or
    // minimised window out of reach: closing ends the program as with the setting off.
    void closingWithoutATrayHostQuits()
    {
        preferences_->setShowInSystemTray(true);
        // Two ways to have no icon: a desktop without a tray, and one with a tray in which this
        // test creates no SystemTray.
        for (const bool desktopHasTray : {false, true}) {
            SystemTray::setAvailabilityForTesting(desktopHasTray);
            auto window = loadedWindow();
            window->setVisible(true);
            QCOMPARE(loopCodeAfterClosing(*window), 0);
        }
        // Drops the forced answer so that it does not carry over into later tests.
        SystemTray::setAvailabilityForTesting(std::nullopt);
    }

    void closingWithoutTrayQuits()
    {
        preferences_->setShowInSystemTray(false);
        auto window = loadedWindow();
        window->setVisible(true);
        QCOMPARE(loopCodeAfterClosing(*window), 0);
    }

    // Last: closing without the tray quits, and the shutdown sequence runs on
    // aboutToQuit, after the event loop has ended.
    void closingWithoutTrayQuitsAndShutsDown()
    {
        preferences_->setShowInSystemTray(false);
        auto window = loadedWindow();
        // The engine owns the provider. Its absence after the loop shows that the shutdown
        // sequence removed it.
        window->engine()->addImageProvider("favicon", new QQuickImageProvider(QQuickImageProvider::Image));
        window->setVisible(true);
        // loopCodeAfterClosing() is not used, because it would cut the connection to aboutToQuit
        // that is under test here.
        QTimer::singleShot(0, window.get(), &MainWindow::closeAction);
        // A failure to quit ends the loop with another code.
        QTimer::singleShot(10000, [] { QCoreApplication::exit(3); });
        QCOMPARE(QCoreApplication::exec(), 0);
        // The exiting state is global to the process and closingWithTrayOnlyHides() expects it to
        // be unset, which is why this test cannot run earlier.
        QVERIFY(Kelvra::isAppExiting());
        QVERIFY(!window->engine()->imageProvider("favicon"));
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
