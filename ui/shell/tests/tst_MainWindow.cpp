#include "shell/app/MainWindow.h"
#include "shell/device/Branding.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/version/VersionInfo.h"
#include "utils/AppExiting.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickImageProvider>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<Preferences> preferences_;
    Branding branding_;
    VersionInfo version_;

    std::unique_ptr<MainWindow> loadedWindow()
    {
        auto window = std::make_unique<MainWindow>(preferences_.get());
        window->rootContext()->setContextProperty("cBranding", &branding_);
        window->rootContext()->setContextProperty("cVersionInfo", &version_);
        window->loadQml();
        return window;
    }

private slots:
    void initTestCase()
    {
        preferences_ = std::make_unique<Preferences>(dir_.path());
        KelvraStyle::registerKelvraStyle(preferences_.get());
    }

    void launchScreen()
    {
        QCOMPARE(MainWindow::launchScreenIndex({"A", "B"}, "B"), 1);
        QCOMPARE(MainWindow::launchScreenIndex({"A", "B"}, "C"), 0);
        QCOMPARE(MainWindow::launchScreenIndex({}, ""), 0);
    }

    void visibleShowsAMaximisedWindowNormal()
    {
        auto window = loadedWindow();
        QQuickWindow* root = window->window();
        QVERIFY(root);
        root->showMaximized();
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
        QCOMPARE(maximized.count(), 1);
    }

    void zoomTwiceRestores()
    {
        auto window = loadedWindow();
        QQuickWindow* root = window->window();
        root->showNormal();
        window->zoomAction();
        QCOMPARE(root->visibility(), QWindow::Maximized);
        window->zoomAction();
        QCOMPARE(root->visibility(), QWindow::Windowed);
    }

    void flagsSignalOnlyOnChange()
    {
        MainWindow window(preferences_.get());
        QSignalSpy drag(&window, &MainWindow::doNotDragChanged);
        window.setDoNotDrag(true);
        window.setDoNotDrag(true);
        window.setDoNotDrag(false);
        QCOMPARE(drag.count(), 2);
    }

    void closingWithTrayOnlyHides()
    {
        preferences_->setValue("General/showInSystemTray", true);
        auto window = loadedWindow();
        QSignalSpy popups(window.get(), &MainWindow::hideAllPopupsBeforeClosing);
        window->closeAction();
        QCOMPARE(popups.count(), 1);
        QVERIFY(!window->isVisible());
        QVERIFY(!Kelvra::isAppExiting());
    }

    // Last: the shutdown sequence ends the application's event loops.
    void shutdownOnAboutToQuit()
    {
        auto window = loadedWindow();
        window->engine()->addImageProvider("favicon", new QQuickImageProvider(QQuickImageProvider::Image));
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY(Kelvra::isAppExiting());
        QVERIFY(!window->engine()->imageProvider("favicon"));
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
