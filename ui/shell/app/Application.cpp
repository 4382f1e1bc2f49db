#include "shell/app/Application.h"

#include "shell/app/CommandLine.h"
#include "shell/app/CoreConfiguration.h"
#include "shell/app/DiagnosticLog.h"
#include "shell/app/LocalDataFiles.h"
#include "shell/app/MainWindow.h"
#include "shell/app/Translations.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/device/Branding.h"
#include "shell/device/BuildSettings.h"
#include "shell/device/DesktopUtils.h"
#include "shell/device/DeviceInfo.h"
#include "shell/platform/DesktopManager.h"
#include "shell/platform/Hostbridge.h"
#include "shell/platform/SystemTray.h"
#include "shell/portable/PortableSettings.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/update/UpdatesChecker.h"
#include "shell/util/UtilsNotificationHelper.h"
#include "shell/version/VersionInfo.h"
#include "shell/worker/UtilityWorker.h"
#include "utils/AppExiting.h"

#include <QApplicationStateChangeEvent>
#include <QClipboard>
#include <QDir>
#include <QFileOpenEvent>
#include <QFontDatabase>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {

std::vector<std::pair<Application::Stage, Application::ComponentInstaller>>& installers()
{
    static std::vector<std::pair<Application::Stage, Application::ComponentInstaller>> list;
    return list;
}

// Mouse press, mouse move, key release, drag move, drop and scroll.
bool isSignificantUserEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::KeyRelease:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Scroll:
        return true;
    default:
        return false;
    }
}

} // namespace

void Application::addComponentInstaller(Stage stage, ComponentInstaller installer)
{
    installers().emplace_back(stage, std::move(installer));
}

static std::vector<Application::EngineInstaller>& engineInstallers()
{
    static std::vector<Application::EngineInstaller> list;
    return list;
}

void Application::addEngineInstaller(EngineInstaller installer) { engineInstallers().push_back(std::move(installer)); }

void Application::runInstallers(Stage stage)
{
    for (const auto& entry : installers())
        if (entry.first == stage)
            entry.second(*this);
}

void Application::addContextObject(const QString& name, QObject* object) { contextObjects_.emplace_back(name, object); }

Application::Application(int& argc, char** argv) : SingleInstanceApplication(argc, argv) {}

Application::~Application()
{
    // Teardown order, while the GUI application still exists (its input method and
    // image support end in its own destructor, before the QObject base would delete
    // the children, and in the order they were made):
    // 1. the windows, newest first: the assistant window, then the main window. Each
    //    takes its view down before its engine, while every component that their
    //    screens read through context properties is still there;
    // 2. the other components, newest first, since a component uses those made before it;
    // 3. the temporary folder.
    // The windows are made after every component but the last stage's, which only the
    // assistant window uses, so deleting the components newest first keeps this order.
    // Children that Qt gave the application (its style, its session manager) are Qt's to delete.
    const bool configured = preferences_ != nullptr;
    assistantVisible_ = nullptr;
    rearmBiometricStandBy_ = nullptr;
    for (auto component = components_.rbegin(); component != components_.rend(); ++component) {
        if (QObject* object = component->data()) {
            forget(object);
            delete object;
        }
    }
    if (configured)
        resetTempFolder();
}

void Application::forget(const QObject* component)
{
    // The static accessors answer null, not a dangling pointer, to the destructors still to run.
    const auto clear = [component](auto*& member) {
        if (member == component)
            member = nullptr;
    };
    clear(preferences_);
    clear(deviceInfo_);
    clear(commandProcessorUI_);
    clear(notificationManagerUI_);
    clear(branding_);
    clear(mainWindow_);
    clear(versionInfo_);
    clear(utilityWorker_);
    clear(utilsNotificationHelper_);
    clear(activationTimer_);
    contextObjects_.erase(std::remove_if(contextObjects_.begin(), contextObjects_.end(),
                                         [component](const auto& entry) { return entry.second == component; }),
                          contextObjects_.end());
}

Application* Application::instance() { return qobject_cast<Application*>(QCoreApplication::instance()); }

Preferences* Application::preferences() { return instance() ? instance()->preferences_ : nullptr; }

CommandProcessorUI* Application::commandProcessorUI() { return instance() ? instance()->commandProcessorUI_ : nullptr; }

NotificationManagerUI* Application::notificationManagerUI()
{
    return instance() ? instance()->notificationManagerUI_ : nullptr;
}

MainWindow* Application::mainWindow() { return instance() ? instance()->mainWindow_ : nullptr; }

VersionInfo* Application::versionInfo() { return instance() ? instance()->versionInfo_ : nullptr; }

UtilityWorker* Application::utilityWorker() { return instance() ? instance()->utilityWorker_ : nullptr; }

QString Application::faviconFolderPath()
{
    const QString folder = localDataLocation() + "fav" + QDir::separator();
    QDir().mkpath(folder);
    return folder;
}

QString Application::customIconFolderPath()
{
    return localDataLocation() + QDir::separator() + "icons" + QDir::separator();
}

void Application::initialise()
{
    const QObjectList before = children();
    createComponents();
    createMainWindow();
    // The assistant window is created here, after the main window, with its own engine.
    runInstallers(Stage::AfterWindows);
    for (QObject* child : children())
        if (!before.contains(child) && !qobject_cast<QStyle*>(child))
            components_.emplace_back(child);
    installEventFilter(this);
    configureCore();
    handleArguments();
    connect(this, &QCoreApplication::aboutToQuit, this, &Application::shutDown);
}

void Application::createComponents()
{
    for (const char* font : {":/qml/fonts/toolbar-font.ttf", ":/qml/fonts/category-font.ttf",
                             ":/qml/fonts/login-font.ttf", ":/qml/fonts/miscellaneous-font.ttf"})
        QFontDatabase::addApplicationFont(font);

    preferences_ = new Preferences(PortableSettings::instance()->dataPath(), this);
    connect(preferences_, &Preferences::enableBetaUpdatesChanged, this, &Application::updateCoreComponents);
    connect(preferences_, &Preferences::updateCheckEnabledChanged, this, &Application::updateCoreComponents);
    connect(preferences_, &Preferences::useDarkThemeChanged, this, [] { KelvraStyle::applyThemeChange(); });

    installTranslations(preferences_->selectedLanguage());
    KelvraStyle::registerKelvraStyle(preferences_);
    if (preferences_->appTheme() == 0) {
        QFont font = QApplication::font();
        font.setPointSize(font.pointSize() + 1);
        QApplication::setFont(font);
    }
    // The platform bridge loads here; its prompt-window signals reach the
    // assistant window once that exists.
    Hostbridge::instance();

    commandProcessorUI_ = new CommandProcessorUI(this);
    preferences_->setCommandBridge(commandProcessorUI_);
    preferences_->setAutorunHook([this](bool enable) {
        setAutostart(enable);
        if (mainWindow_)
            emit mainWindow_->openSettingsWindow();
    });
    notificationManagerUI_ = new NotificationManagerUI(commandProcessorUI_, NotificationManagerUI::kRepostMillis, this);
    UpdatesChecker::setNotificationSource(notificationManagerUI_);
    // Then SecurePreferences (whose logging switch reaches handleLoggingStatusChanged),
    // VaultModel, PassphraseModel.
    runInstallers(Stage::AfterBridge);

    deviceInfo_ = new DeviceInfo(KelvraStyle::styleName(), this);
    // Then CustomIconModel, IconModel (both without parent), ClipboardManager.
    runInstallers(Stage::Locking);
    // Then ShareImporter, ShareExporter, PrintModel, AlertsManager, ExtensionHandler,
    // AutoBackupManager.
    branding_ = new Branding(this);
    utilityWorker_ = new UtilityWorker(commandProcessorUI_, this);
    utilityWorker_->setMainWindowProvider([this] { return mainWindow_ ? mainWindow_->window() : nullptr; });
    runInstallers(Stage::AfterUtilities);
    // Then BackupRestoreHandler, PasswordHistoryModel.
    versionInfo_ = new VersionInfo(this);
    // Then FaviconHandler. The helper hears the core's "utils" events, such as the
    // Nextcloud sign-in page to open.
    utilsNotificationHelper_ = new UtilsNotificationHelper(notificationManagerUI_, this);

    connect(this, &SingleInstanceApplication::messageReceived, this, &Application::processMessage);
    connect(this, &SingleInstanceApplication::messageReceived, this, &Application::messageReceivedFromURIScheme);
}

void Application::setContextProperties(QQmlContext* context)
{
    context->setContextProperty("cApplication", this);
    context->setContextProperty("cPreferences", preferences_);
    context->setContextProperty("cDeviceInfo", deviceInfo_);
    context->setContextProperty("cBranding", branding_);
    context->setContextProperty("cMainWindow", mainWindow_);
    context->setContextProperty("cVersionInfo", versionInfo_);
    context->setContextProperty("gUtilityWorker", utilityWorker_);
    for (const auto& entry : contextObjects_)
        context->setContextProperty(entry.first, entry.second);
    if (QQmlEngine* engine = context->engine())
        for (const auto& installer : engineInstallers())
            installer(*engine);
    // The other components' properties and the "customicon", "fonticon" and
    // "favicon" image providers are added with their components.
}

void Application::createMainWindow()
{
    mainWindow_ = new MainWindow(preferences_, this);
    connect(mainWindow_, &MainWindow::visibleChanged, this, &Application::mainWindowVisibleChanged);
    setContextProperties(mainWindow_->rootContext());
    mainWindow_->loadQml();
}

void Application::configureCore()
{
    QDir().mkpath(preferences_->rootDataLocation());
    resetTempFolder();
    copyAssetArchive(*preferences_);
    const QJsonObject reply =
        commandProcessorUI_->sendCommand(coreConfigurationCommand(gatherCoreConfiguration(*preferences_)));
    emit coreConfigured(reply);
}

void Application::updateCoreComponents()
{
    commandProcessorUI_->sendCommand(
        updateConfigurationCommand(preferences_->enableBetaUpdates(), preferences_->updateCheckEnabled()));
}

void Application::handleLoggingStatusChanged(bool enabled) { switchDiagnosticLogging(enabled, diagnosticsLogPath()); }

void Application::handleArguments()
{
    const CommandLineRequest request = interpretCommandLine(arguments());
    hideOnNextActivation_ = request.hideOnNextActivation;
    if (request.crash)
        std::abort(); // the crash handler, where installed, writes its dump
    // The window exists already: it is hidden now, so no later activation hides it again.
    if (hideOnNextActivation_ && mainWindow_) {
        hideOnNextActivation_ = false;
        hideMainWindowOnActivation();
    }
    if (request.hasMessage)
        emit messageReceivedFromURIScheme(request.message);
}

void Application::processMessage(const QString& message)
{
    // "showassistant" opens the assistant window once it exists; every other
    // text (the empty one of a start without arguments too) shows the main window.
    if (message.startsWith("showassistant"))
        return;
    if (mainWindow_)
        mainWindow_->setVisible(true);
}

void Application::handleFileOpen(const QString& text)
{
    const FileOpenRequest request = interpretFileOpen(text, preferences_->enableBrowserExtension());
    if (request.hideMainWindow && mainWindow_) {
        if (hidesToTray(preferences_))
            mainWindow_->setVisible(false);
        else
            mainWindow_->minimizeAction();
    }
    if (request.showAssistant)
        hideOnNextActivation_ = true;
    emit messageReceivedFromURIScheme(text);
}

void Application::checkClipboardForSignIn()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard->text();
    if (!isSignInRedirect(text, QStringLiteral(KELVRA_AUTH_HOST "/")))
        return;
    clipboard->clear();
    emit messageReceivedFromURIScheme(text);
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    // No event is consumed.
    if (isSignificantUserEvent(event->type()))
        emit significantUserEvent();
    if (event->type() == QEvent::FileOpen)
        handleFileOpen(static_cast<QFileOpenEvent*>(event)->url().toString());
    else if (watched == this && event->type() == QEvent::ApplicationStateChange)
        handleApplicationStateChange(static_cast<QApplicationStateChangeEvent*>(event)->applicationState());
    return SingleInstanceApplication::eventFilter(watched, event);
}

void Application::handleApplicationStateChange(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationInactive) {
        stopActivationTimer();
        return;
    }
    if (state != Qt::ApplicationActive)
        return;
    if (hideOnNextActivation_) {
        hideOnNextActivation_ = false;
        hideMainWindowOnActivation();
    } else {
        // Activations in quick succession restart the wait, so they count as one.
        stopActivationTimer();
        activationTimer_ = new QTimer(this);
        activationTimer_->setSingleShot(true);
        connect(activationTimer_, &QTimer::timeout, this, &Application::handleAppActiveTimeout);
        activationTimer_->start(50);
    }
    checkClipboardForSignIn();
}

void Application::stopActivationTimer()
{
    if (!activationTimer_)
        return;
    activationTimer_->stop();
    // Later, not at once: this also runs inside the timer's own timeout.
    activationTimer_->deleteLater();
    activationTimer_ = nullptr;
}

void Application::hideMainWindowOnActivation()
{
    if (!mainWindow_)
        return;
    if (hidesToTray(preferences_))
        mainWindow_->setVisible(false);
    else
        mainWindow_->minimizeAction();
}

void Application::handleMacDockIconClicked() { handleAppActivated(); }

void Application::handleAppActiveTimeout()
{
    stopActivationTimer();
    handleAppActivated();
}

void Application::handleAppActivated()
{
    if (!assistantVisible_)
        return;
    if (assistantVisible_()) {
        sessionInterrupted_ = false;
        skipBiometricOnActivation_ = false;
        return;
    }
    // A window already showing is left as it is: showing it again would un-maximise it.
    if (mainWindow_ && !mainWindow_->isVisible())
        mainWindow_->setVisible(true);
    sessionInterrupted_ = false;
    if (skipBiometricOnActivation_)
        skipBiometricOnActivation_ = false;
    else if (rearmBiometricStandBy_)
        rearmBiometricStandBy_();
}

void Application::handleSessionInterrupted()
{
    skipBiometricOnActivation_ = true;
    sessionInterrupted_ = true;
}

void Application::listenForSessionInterruptions(DesktopManager* desktop)
{
    if (!desktop)
        return;
    for (const auto notification :
         {&DesktopManager::systemSleepNotification, &DesktopManager::fastuserSwitchingNotification,
          &DesktopManager::systemLockNotification})
        connect(desktop, notification, this, &Application::handleSessionInterrupted);
}

void Application::handleLoginAuthDialogOpen(bool authDialogOpen)
{
    if (authDialogOpen)
        skipBiometricOnActivation_ = true;
}

void Application::handleHelloWinForcedToFront() { skipBiometricOnActivation_ = true; }

void Application::handleHelloWinForceClosed()
{
    // After a session interruption the next activation still skips the prompt.
    if (sessionInterrupted_)
        sessionInterrupted_ = false;
    else
        skipBiometricOnActivation_ = false;
}

void Application::shutDown() { Kelvra::appExitingFlag().store(1); }
