#pragma once

#include "shell/app/SingleInstance.h"

#include <QString>

class Branding;
class CommandProcessorUI;
class DeviceInfo;
class MainWindow;
class Preferences;
class QQmlContext;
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
    Application(int& argc, char** argv);
    ~Application() override;

    // Once, after QML registration: components, windows, core configuration.
    void initialise();

    static Application* instance();
    static Preferences* preferences();
    static CommandProcessorUI* commandProcessorUI();
    static MainWindow* mainWindow();
    static VersionInfo* versionInfo();
    static UtilityWorker* utilityWorker();

    static QString faviconFolderPath();
    static QString customIconFolderPath();

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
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

private slots:
    void processMessage(const QString& message);

private:
    void createComponents();
    void setContextProperties(QQmlContext* context);
    void createMainWindow();
    void configureCore();
    void shutDown();
    void handleApplicationStateChange(Qt::ApplicationState state);
    void stopActivationTimer();
    void hideMainWindowOnActivation();

    bool hideOnNextActivation_ = false;
    bool skipBiometricOnActivation_ = false;
    bool sessionInterrupted_ = false;
    Preferences* preferences_ = nullptr;
    DeviceInfo* deviceInfo_ = nullptr;
    CommandProcessorUI* commandProcessorUI_ = nullptr;
    Branding* branding_ = nullptr;
    MainWindow* mainWindow_ = nullptr;
    VersionInfo* versionInfo_ = nullptr;
    UtilityWorker* utilityWorker_ = nullptr;
    UtilsNotificationHelper* utilsNotificationHelper_ = nullptr;
    QTimer* activationTimer_ = nullptr;
};
