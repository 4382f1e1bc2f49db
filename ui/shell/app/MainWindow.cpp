#include "shell/app/MainWindow.h"

#include "shell/prefs/Preferences.h"
#include "utils/AppExiting.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>

#include <cstdio>

MainWindow::MainWindow(Preferences* preferences, QObject* parent)
    : QObject(parent), preferences_(preferences), engine_(std::make_unique<QQmlApplicationEngine>())
{
    engine_->addImportPath(QStringLiteral("qrc:/"));
}

MainWindow::~MainWindow() = default;

QQmlContext* MainWindow::rootContext() const { return engine_->rootContext(); }

QQmlApplicationEngine* MainWindow::engine() const { return engine_.get(); }

QQuickWindow* MainWindow::window() const
{
    const auto roots = engine_->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

int MainWindow::launchScreenIndex(const QStringList& screenNames, const QString& storedName)
{
    const int index = screenNames.indexOf(storedName);
    return index < 0 ? 0 : index;
}

void MainWindow::setLaunchScreen()
{
    const QString stored = QSettings().value(QStringLiteral("mainWindow/screen")).toString();
    QStringList names;
    for (const QScreen* screen : QGuiApplication::screens())
        names << screen->name();
    rootContext()->setContextProperty("cLaunchScreen", launchScreenIndex(names, stored));
    rootContext()->setContextProperty("cLastScreenName", stored);
}

void MainWindow::loadQml()
{
    rootContext()->setContextProperty("gExePath", QCoreApplication::applicationFilePath());
    setLaunchScreen();
    engine_->load(QUrl(QStringLiteral("qrc:/qml/Kelvra.qml")));
    QQuickWindow* root = window();
    if (!root)
        return;
    connectWindow(root);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MainWindow::shutDown);
    emit titleBarMerged();
}

void MainWindow::connectWindow(QQuickWindow* root)
{
    connect(root, &QWindow::visibleChanged, this, &MainWindow::visibleChanged);
    connect(root, &QWindow::activeChanged, this, &MainWindow::handleWindowActive);
    // The QML window's closing(QQuickCloseEvent*) has no C++ type to connect to.
    connect(root, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(handleWindowClosing()));
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(root, &QQuickWindow::frameSwapped, this, [this, once] {
        disconnect(*once);
        // Start-up measurements read this line (KELVRA_REPORT_FIRST_FRAME=1).
        if (qEnvironmentVariableIsSet("KELVRA_REPORT_FIRST_FRAME")) {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
        }
        emit firstFrameShown();
    });
}

bool MainWindow::isVisible() const
{
    const QQuickWindow* root = window();
    return root && root->isVisible();
}

void MainWindow::setVisible(bool visible)
{
    QQuickWindow* root = window();
    if (!root)
        return;
    if (maximized_ || root->visibility() == QWindow::Maximized)
        root->showNormal();
    if (maximized_) {
        maximized_ = false;
        emit maximizedChanged(false);
    }
    root->setVisible(visible);
    if (visible) {
        root->raise();
        root->requestActivate();
    }
}

void MainWindow::minimizeAction()
{
    if (QQuickWindow* root = window())
        root->showMinimized();
}

void MainWindow::zoomAction()
{
    QQuickWindow* root = window();
    if (!root)
        return;
    if (root->visibility() == QWindow::Maximized)
        root->showNormal();
    else
        root->showMaximized();
}

void MainWindow::closeAction()
{
    emit hideAllPopupsBeforeClosing();
    if (QQuickWindow* root = window())
        root->close();
}

void MainWindow::handleWindowClosing()
{
    // With the tray icon, closing only hides the window.
    if (preferences_ && !preferences_->showInSystemTray())
        QCoreApplication::quit();
}

void MainWindow::handleMainWindowVisibleChanged(bool visible)
{
    if (!visible && preferences_ && !preferences_->showInSystemTray())
        QCoreApplication::quit();
    emit visibleChanged(visible);
}

void MainWindow::handleWindowActive()
{
    const QQuickWindow* root = window();
    const bool isActive = root && root->isActive();
    if (isActive == active_)
        return;
    active_ = isActive;
    emit activeChanged(active_);
}

void MainWindow::setMaximized(bool maximized)
{
    if (maximized == maximized_)
        return;
    maximized_ = maximized;
    emit maximizedChanged(maximized_);
}

void MainWindow::setDoNotDrag(bool doNotDrag)
{
    if (doNotDrag == doNotDrag_)
        return;
    doNotDrag_ = doNotDrag;
    emit doNotDragChanged(doNotDrag_);
}

void MainWindow::shutDown()
{
    Kelvra::appExitingFlag().exchange(1);
    engine_->removeImageProvider(QStringLiteral("favicon"));
    if (QQuickWindow* root = window()) {
        disconnect(root, nullptr, nullptr, nullptr);
        root->close();
    }
    QCoreApplication::exit(0);
}
