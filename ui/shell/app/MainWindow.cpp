#include "shell/app/MainWindow.h"

#include "shell/device/Branding.h"
#include "shell/device/TouchBar.h"
#include "shell/platform/SystemTray.h"
#include "shell/platform/WindowHelpers.h"
#include "shell/platform/WindowManager.h"
#include "shell/prefs/Preferences.h"
#include "utils/AppExiting.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QtQml/qqml.h>

#include <cstdio>
#include <vector>

namespace {

std::vector<MainWindow::ModelInstaller>& modelInstallers()
{
    static std::vector<MainWindow::ModelInstaller> list;
    return list;
}

} // namespace

void MainWindow::addModelInstaller(ModelInstaller installer) { modelInstallers().push_back(std::move(installer)); }

MainWindow::MainWindow(Preferences* preferences, QObject* parent)
    : QObject(parent), preferences_(preferences), engine_(std::make_unique<QQmlApplicationEngine>())
{
    engine_->addImportPath(QStringLiteral("qrc:/"));
    engine_->setOutputWarningsToStandardError(false);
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

void MainWindow::createModels()
{
    rootContext()->setContextProperty("gExePath", QCoreApplication::applicationFilePath());
    // The screens sort and filter the models' rows with this type; the detail
    // model registers "DetailFieldsModel" beside it.
    qmlRegisterType<QSortFilterProxyModel>("Kelvra", 1, 0, "QSortFilterProxyModel");
    // The list, detail, editor, template and browser models of the main window
    // are created here by their subsystems, each with this object as parent, and
    // published as "gSidebarModel", "gMainListModel", "gDetailModel",
    // "gEditModel", "gTemplateModel", "gEditTemplateModel" and "gBrowserModel".
    // The sidebar's selection reaches the main list and the detail model, the
    // main list's selection and favicon reloads the detail model, and the detail
    // model's edit request the edit model.
    for (const ModelInstaller& install : modelInstallers())
        install(*this);
}

void MainWindow::loadQml()
{
    createModels();
    touchBar_ = new TouchBar(this);
    rootContext()->setContextProperty("cTouchBar", touchBar_);
    setLaunchScreen();
    engine_->load(QUrl(QStringLiteral("qrc:/qml/Kelvra.qml")));
    QQuickWindow* root = window();
    // The root file is compiled into the program; without a window there is
    // nothing to operate, and the operations below do nothing.
    if (!root)
        return;
    root->setIcon(QIcon(Branding::resourcePath("windows/App_Portable.ico")));
    connect(touchBar_, &TouchBar::applicationDidHideNotification, this, &MainWindow::handleApplicationHidden);
    connect(touchBar_, &TouchBar::touchIDClicked, this, &MainWindow::handleTouchIDClickedFromTouchbar);
    connect(touchBar_, &TouchBar::systemThemeChanged, this, &MainWindow::handleMacSystemThemeChanged);
    setTaskbarThumbnail(root);
    connectWindow(root);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MainWindow::shutDown);
    // Whether closing the window ends the program is decided above (tray or
    // not), not by its being the last window shown.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Session events need no registration of the window here: the login
    // manager reports them for the whole session (DesktopManager).
    windowManager_ = new WindowManager(this);
    connect(windowManager_, &WindowManager::appDidChangedScreenParameters, this,
            &MainWindow::appDidChangedScreenParameters);
    connect(windowManager_, &WindowManager::windowDidChangedScreen, this, &MainWindow::appDidChangedScreenParameters);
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
    if (visible)
        raiseWindow(root);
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
    // With the tray icon showing, closing only hides the window. Without a tray a
    // hidden (or minimised, on a desktop without a task bar) window is out of reach,
    // so closing ends the program as it does with the tray setting off.
    if (!hidesToTray(preferences_))
        QCoreApplication::quit();
}

void MainWindow::handleMainWindowVisibleChanged(bool visible)
{
    if (!visible && preferences_ && !preferences_->showInSystemTray())
        QCoreApplication::quit();
    emit visibleChanged(visible);
}

void MainWindow::mergeTitlebarForSettingsWindow()
{
    if (QQuickWindow* root = window())
        settingsWindow_ = root->findChild<QObject*>(QStringLiteral("settingsWindow"));
}

// The touch bar does nothing on this platform, so these change nothing here.
void MainWindow::handlePrimaryVaultStateChanged(KelvraEnum::VaultState) {}

void MainWindow::handleActiveChanged() {}

void MainWindow::mainStackDepthChanged(int) {}

void MainWindow::handleTouchIDClickedFromTouchbar()
{
    // LoginAuthManager's biometric stand-by is armed here once it exists; the
    // touch bar never emits this on this platform.
}

void MainWindow::handleMacSystemThemeChanged(bool isDark)
{
    if (preferences_)
        preferences_->setUseDarkTheme(isDark);
    // The main list model then sets its current rows again.
}

void MainWindow::handleWindowActive()
{
    const bool isActive = isWindowActive(window());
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
