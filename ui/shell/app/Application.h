#pragma once

#include "shell/app/SingleInstance.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class Branding;
class DesktopManager;
class CommandProcessorUI;
class DeviceInfo;
class MainWindow;
class NotificationManagerUI;
class Preferences;
class QQmlContext;
class QQmlEngine;
class QTimer;
class UtilityWorker;
class UtilsNotificationHelper;
class VersionInfo;

// The program's one application object: it owns the user-interface components
// as Qt children, builds the windows, configures the core and gives static
// access to the running instance and its components.
class Application : public SingleInstanceApplication {
    Q_OBJECT
    // Reads and sets the activation flags, which have no public accessors.
    friend class ActivationTest;

public:
    // Where the subsystems above the shell add their components: right after the
    // command bridge and the event relay, and where the locking components belong.
    // AfterWindows: once the main window is made, before the core is configured.
    enum class Stage { AfterBridge, Locking, AfterUtilities, AfterWindows };
    using ComponentInstaller = std::function<void(Application& app)>;
    // Before initialise(); installers of a stage run in the order they were added.
    static void addComponentInstaller(Stage stage, ComponentInstaller installer);
    // Before initialise(): what every window's engine gets with its context properties
    // (image providers).
    using EngineInstaller = std::function<void(QQmlEngine& engine)>;
    static void addEngineInstaller(EngineInstaller installer);

    Application(int& argc, char** argv);
    ~Application() override;

    // Once, after QML registration: components, windows, core configuration.
    void initialise();

    static Application* instance();
    static Preferences* preferences();
    static CommandProcessorUI* commandProcessorUI();
    static NotificationManagerUI* notificationManagerUI();
    static MainWindow* mainWindow();
    static VersionInfo* versionInfo();
    static UtilityWorker* utilityWorker();

    static QString faviconFolderPath();
    static QString customIconFolderPath();

    // What an activation needs of the subsystems above the shell: whether the assistant
    // window is showing (unset: there is no assistant window, and an activation changes
    // nothing), and the re-arming of the biometric stand-by prompt.
    void setAssistantVisibility(std::function<bool()> visible) { assistantVisible_ = std::move(visible); }
    void setBiometricStandBy(std::function<void()> rearm) { rearmBiometricStandBy_ = std::move(rearm); }
    // A sleep, a user switch or a session lock skips the biometric prompt at the next activation.
    void listenForSessionInterruptions(DesktopManager* desktop);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // A context property of both windows' engines, set as each engine is made.
    void addContextObject(const QString& name, QObject* object);
    // The properties every window's engine gets.
    void setContextProperties(QQmlContext* context);

signals:
    // The reply of the core's configuration command at start-up.
    void coreConfigured(const QJsonObject& reply);
    // User input that counts as activity for the auto-lock.
    void significantUserEvent();
    void mainWindowVisibleChanged(bool visible);
    void internalImportStarted();
    void messageReceivedFromURIScheme(const QString& message);
    void openItemUrlForAutofill(const QVariantMap& itemMeta);

public slots:
    void updateCoreComponents();
    void handleLoggingStatusChanged(bool enabled);
    void handleMacDockIconClicked();
    void handleAppActivated();
    void handleLoginAuthDialogOpen(bool authDialogOpen);
    void handleHelloWinForceClosed();
    void handleHelloWinForcedToFront();
    void handleAppActiveTimeout();
    void handleSessionInterrupted();

private slots:
    void processMessage(const QString& message);

private:
    void createComponents();
    void runInstallers(Stage stage);
    void createMainWindow();
    void handleArguments();
    void handleFileOpen(const QString& text);
    void checkClipboardForSignIn();
    void configureCore();
    void shutDown();
    void handleApplicationStateChange(Qt::ApplicationState state);
    void stopActivationTimer();
    void hideMainWindowOnActivation();
    // Drops every pointer to a component that is about to be deleted.
    void forget(const QObject* component);

    bool hideOnNextActivation_ = false;
    bool skipBiometricOnActivation_ = false;
    bool sessionInterrupted_ = false;
    Preferences* preferences_ = nullptr;
    DeviceInfo* deviceInfo_ = nullptr;
    CommandProcessorUI* commandProcessorUI_ = nullptr;
    NotificationManagerUI* notificationManagerUI_ = nullptr;
    std::vector<std::pair<QString, QObject*>> contextObjects_;
    Branding* branding_ = nullptr;
    MainWindow* mainWindow_ = nullptr;
    VersionInfo* versionInfo_ = nullptr;
    UtilityWorker* utilityWorker_ = nullptr;
    UtilsNotificationHelper* utilsNotificationHelper_ = nullptr;
    QTimer* activationTimer_ = nullptr;
    // Every child that initialise() made, in the order made: what the destructor takes down.
    std::vector<QPointer<QObject>> components_;
    std::function<bool()> assistantVisible_;
    std::function<void()> rearmBiometricStandBy_;
};
