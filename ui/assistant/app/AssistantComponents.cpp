/*
 * Creates the assistant's objects at the stages of the application's start and joins them to the
 * shell, unlock and list components. install() only registers the creating functions; the
 * application runs them later, and the order matters because the helper window takes the bridge
 * that createBridge made. The created objects are children of the application, which owns them,
 * while the pointers kept here merely observe them. Components that may be absent are looked up at
 * the time of use or tested before they are connected.
 */
#include "assistant/app/AssistantComponents.h"

#include "assistant/alerts/AlertsManager.h"
#include "assistant/app/HelperWindow.h"
#include "assistant/bridge/HelperNotificationBridge.h"
#include "assistant/browsers/BrowserModel.h"
#include "assistant/dispatch/MessagingHelper.h"
#include "assistant/extension/ExtensionHandler.h"
#include "assistant/item/Helperdetailmodel.h"
#include "assistant/list/HelperListModel.h"
#include "lists/app/ListComponents.h"
#include "lists/vaults/VaultModel.h"
#include "setup/texts/Cloudutils.h"
#include "unlock/app/UnlockComponents.h"
#include "unlock/auth/LoginAuthManager.h"
#include "unlock/lock/ClipboardManager.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/app/Application.h"
#include "shell/app/CommandBuilders.h"
#include "shell/app/MainWindow.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/Preferences.h"
#include "shell/worker/UtilityWorker.h"

#include <QPointer>

namespace {

// QPointer turns null when its object is destroyed, so the accessors and callbacks below do not
// return a dangling pointer during shutdown.
QPointer<HelperNotificationBridge> gBridge;
QPointer<ExtensionHandler> gExtensionHandler;
QPointer<HelperWindow> gHelperWindow;

void createBridge(Application& app) { gBridge = new HelperNotificationBridge(true, &app); }

// The handler listens for URI messages from the start, but its enabled state is applied later, at
// coreConfigured.
void createExtensionHandler(Application& app)
{
    auto* handler = new ExtensionHandler(Application::preferences(), &app);
    QObject::connect(&app, &Application::messageReceivedFromURIScheme, handler,
                     &ExtensionHandler::handleMessageReceivedFromURIScheme);
    // The channel starts once the core is configured.
    QObject::connect(&app, &Application::coreConfigured, handler, [handler] {
        // The preference is read when the signal arrives, not when the connection is made, so it
        // is the value valid at that moment.
        handler->handleExtensionEnabledChanged(Application::preferences()->enableBrowserExtension());
    });
    app.addContextObject("gExtensionHandler", handler);
    gExtensionHandler = handler;
}

// Collects what HelperWindow needs from other components. The pointers bridge, notifications and
// clipboard are read now, so those objects must already exist; the callbacks look their component
// up on every call and fall back to an empty or neutral answer.
HelperWindow::Services helperServices()
{
    HelperWindow::Services services;
    services.bridge = Application::commandProcessorUI();
    services.notifications = gBridge;
    // An empty object stands for a client that cannot be looked up because there is no handler.
    services.clientInfo = [](const QString& client) {
        return gExtensionHandler ? gExtensionHandler->getClientInfo(client) : QJsonObject();
    };
    // Without a vault the state is VaultState_None.
    services.primaryVaultState = [] {
        PrimaryVault* vault = UnlockComponents::primaryVault();
        return vault ? vault->state() : KelvraEnum::VaultState_None;
    };
    services.activeVault = [] {
        VaultModel* vaults = ListComponents::vaultModel();
        return vaults ? vaults->activeVaultUUID() : QString();
    };
    // Without the secure preferences the answer is false, the same as when the option is off.
    services.matchHostname = [] {
        SecurePreferences* secure = UnlockComponents::securePreferences();
        return secure && secure->matchHostnameOnAutofill();
    };
    services.recordRecent = [](const QString& item, const QString& vault) { addRecentItem(item, vault); };
    services.siteOf = [](const QString& url) {
        UtilityWorker* worker = Application::utilityWorker();
        return worker ? worker->stringToDomain(url) : QString();
    };
    services.excludeSite = [](const QString& site) {
        if (SecurePreferences* secure = UnlockComponents::securePreferences())
            secure->addDomaintoAutoSaveExclusionList(site);
    };
    services.clipboard = UnlockComponents::clipboardManager();
    return services;
}

// The main window's alerts and its list of known browsers.
void createAlertsAndBrowsers(Application& app)
{
    // Both objects become context properties, under the names that the screens use for them.
    AlertsManager::Services services;
    services.bridge = Application::commandProcessorUI();
    services.events = Application::notificationManagerUI();
    services.preferences = Application::preferences();
    services.syncErrorText = [](int code, int remote, const QString& vault) {
        return Cloudutils::syncErrorText(code, remote, vault);
    };
    auto* alerts = new AlertsManager(std::move(services), &app);
    app.addContextObject("gAlertsManager", alerts);
    app.addContextObject("gBrowserModel", new BrowserModel(Application::commandProcessorUI(), &app));
}

// Builds the window first and connects it afterwards: messaging(), listModel() and detailModel()
// hand out objects that exist only once initialize() has run.
void createHelperWindow(Application& app)
{
    auto* window = new HelperWindow(Application::preferences(), &app);
    // Has to come before initialize(), which loads the page: the names the page uses must be in
    // the context by then.
    app.setContextProperties(window->rootContext());
    window->initialize(helperServices());
    gHelperWindow = window;
    // The guarded pointer makes the answer false once the window is gone, as the application may
    // keep this callback longer.
    app.setAssistantVisibility(
        [window = QPointer<HelperWindow>(window)] { return window && window->isWindowVisible(); });

    // The main window is looked up at each signal, so a request without one is ignored.
    QObject::connect(window, &HelperWindow::showKelvra, &app, [](bool visible) {
        if (Application::mainWindow())
            Application::mainWindow()->setVisible(visible);
    });
    // Works in both directions: progress of an external sign-in changes how the window behaves,
    // and the window's appearance gives the sign-in the chance to start its standby method.
    if (LoginAuthManager* auth = UnlockComponents::loginAuthManager()) {
        QObject::connect(auth, &LoginAuthManager::externalWindowOpenedChanged, window,
                         &HelperWindow::handleExternalAuthProgress);
        QObject::connect(window, &HelperWindow::aboutToShow, auth, &LoginAuthManager::activateStandByIfItisBioAuth);
    }
    if (PrimaryVault* vault = UnlockComponents::primaryVault())
        QObject::connect(vault, &PrimaryVault::stateChanged, window->messaging(),
                         &MessagingHelper::handlePrimaryVaultStateChanged);
    // The list and the detail page both receive every notification and have to pick out their own.
    QObject::connect(Application::notificationManagerUI(), &NotificationManagerUI::notification, window->listModel(),
                     &HelperListModel::handleNotification);
    QObject::connect(Application::notificationManagerUI(), &NotificationManagerUI::notification, window->detailModel(),
                     &Helperdetailmodel::handleNotification);
    if (VaultModel* vaults = ListComponents::vaultModel())
        QObject::connect(vaults, &VaultModel::activeVaultUUIDChanged, window->listModel(),
                         &HelperListModel::handleActiveVaultChanged);
    QObject::connect(&app, &Application::openItemUrlForAutofill, window->messaging(),
                     &MessagingHelper::handleOpenItemUrlForAutofill);
    // A second start's message reaches this signal too (the application forwards it), so one
    // connection opens the assistant once for either.
    QObject::connect(&app, &Application::messageReceivedFromURIScheme, window, &HelperWindow::handleOpenRequest);
}

} // namespace

namespace AssistantComponents {

// The bridge has the earliest stage and the window the latest, because helperServices() reads
// gBridge by value. Moving the window ahead of the bridge would leave it with a null one for good.
void install()
{
    Application::addComponentInstaller(Application::Stage::AfterBridge, createBridge);
    Application::addComponentInstaller(Application::Stage::AfterUtilities, createExtensionHandler);
    Application::addComponentInstaller(Application::Stage::AfterUtilities, createAlertsAndBrowsers);
    Application::addComponentInstaller(Application::Stage::AfterWindows, createHelperWindow);
}

HelperNotificationBridge* notificationBridge() { return gBridge; }
ExtensionHandler* extensionHandler() { return gExtensionHandler; }
HelperWindow* helperWindow() { return gHelperWindow; }

} // namespace AssistantComponents
