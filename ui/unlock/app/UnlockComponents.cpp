/*
 * Creates the unlock and locking objects and joins them to the application. install() registers
 * the QML types and three stage installers; the application runs the installers later.
 * createSecurePreferences has to come before createLockingComponents, which hands
 * gSecurePreferences to the objects it builds. After that, signals carry the work: the locker asks
 * the manager to lock, and the manager's lock is reported to the vault and the locker. The
 * file-level pointers are the shared state behind the public accessors.
 */
#include "unlock/app/UnlockComponents.h"

#include "unlock/app/LocationHooks.h"

#include "unlock/auth/BaseLoginAuth.h"
#include "unlock/auth/BioAuthResult.h"
#include "unlock/auth/BiometericAuth.h"
#include "unlock/auth/HelloKey.h"
#include "unlock/auth/LoginAuthManager.h"
#include "unlock/lock/AutoLocker.h"
#include "unlock/lock/ClipboardManager.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/prompt/BasePasswordAuthenticator.h"
#include "unlock/prompt/ChangePassword.h"
#include "unlock/prompt/MasterPasswordAuthenticator.h"
#include "unlock/prompt/PasswordMismatchAuthenticator.h"
#include "unlock/prompt/PinSetup.h"
#include "unlock/prompt/PromptServices.h"
#include "unlock/prompt/RestoreAuthenticator.h"
#include "unlock/prompt/UpgradePreviousAuthenticator.h"
#include "unlock/secret/PasswordValidator.h"
#include "unlock/secret/ProtectedText.h"
#include "unlock/secret/SecureInput.h"
#include "unlock/secret/SecureText.h"
#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/app/Application.h"
#include "shell/app/FilePickerDialog.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/device/DesktopUtils.h"
#include "shell/platform/DesktopManager.h"
#include "shell/platform/Hostbridge.h"
#include "shell/platform/WindowHelpers.h"
#include "shell/portable/PortableSettings.h"
#include "shell/prefs/Preferences.h"
#include "shell/util/UIUtils.h"
#include "shell/version/VersionInfo.h"
#include "shell/worker/UtilityWorker.h"

#include "sync/CloudCommandProcessor.h"

#include <QDir>
#include <QJsonDocument>
#include <QPointer>
#include <QtQml/qqml.h>

namespace {

// These pointers do not own their objects, which are children of the application. QPointer makes
// the accessors return null before creation and again after the application has destroyed the
// object.
QPointer<SecurePreferences> gSecurePreferences;
QPointer<PrimaryVault> gPrimaryVault;
QPointer<AutoLocker> gAutoLocker;
QPointer<LoginAuthManager> gLoginAuthManager;
QPointer<ClipboardManager> gClipboardManager;
// Until the vault list is installed, the core alone hears which vault is active.
std::function<void(const QString&)> gActivateVault = [](const QString& uuid) {
    Application::commandProcessorUI()->setActiveVault(uuid);
};

// Runs after the primary vault and the manager exist, because both are handed over as pointers
// that makeLocationHooks guards.
void installLocationHooks(Preferences* preferences, PrimaryVault* primary, LoginAuthManager* manager)
{
    LocationHookServices services;
    services.choosePortableFolder = [] { return PortableSettings::instance()->chooseDataLocation(); };
    services.isFixedLocalDrive = [](const QString& path) { return isInternalFixedDrive(path); };
    // The vault list installs its activator after these hooks.
    services.activateVault = [](const QString& uuid) { gActivateVault(uuid); };
    services.openExternalUrl = [](const QString& url) { return openExternalUrl(url); };
    services.primaryVault = primary;
    services.manager = manager;
    services.bridge = Application::commandProcessorUI();
    preferences->setLocationHooks(makeLocationHooks(services));
}

// Must run before createLockingComponents and installPromptServices, which read gSecurePreferences
// while they set up their own objects.
void createSecurePreferences(Application& app)
{
    ProtectedText::setBridge(Application::commandProcessorUI());
    auto* secure = new SecurePreferences(Application::commandProcessorUI(), &app);
    // Removes the whole icon folder with everything in it, not just single files, so nothing else
    // may be kept there.
    secure->setSiteIconsCleaner([] { QDir(Application::faviconFolderPath()).removeRecursively(); });
    QObject::connect(Application::notificationManagerUI(), &NotificationManagerUI::notification, secure,
                     &SecurePreferences::handleNotification);
    QObject::connect(secure, &SecurePreferences::reloadedAfterEvent, &app, &Application::updateCoreComponents);
    QObject::connect(secure, &SecurePreferences::extensionLoggingEnabledChanged, &app,
                     &Application::handleLoggingStatusChanged);
    app.addContextObject("cSecurePreferences", secure);
    gSecurePreferences = secure;
}

// The sync engine validates a remote copy's password with the secret beside the command.
QJsonObject validateWithCloud(const QJsonObject& command, const CommandProcessorUI::Secret& secret)
{
    // Without a secret the sync engine is not asked at all, and the caller gets an empty object.
    if (!secret)
        return {};
    const std::string request = QJsonDocument(command).toJson(QJsonDocument::Compact).toStdString();
    const std::string reply =
        Kelvra::CloudCommandProcessor::getInstance().validateCloudMasterPassword(request, *secret);
    // A reply that is not a JSON object parses to an empty object, so callers see the same result
    // as for a missing secret and must treat absent fields as no success.
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
}

// Fills the shared PromptServices instance in place. It reads gSecurePreferences, so the secure
// preferences must have been created by then.
void installPromptServices(Preferences* preferences, PrimaryVault* primary)
{
    PromptServices& services = PromptServices::current();
    services.bridge = Application::commandProcessorUI();
    services.preferences = preferences;
    services.securePreferences = gSecurePreferences;
    services.primaryVault = primary;
    services.cloudWithSecret = validateWithCloud;
    services.previousDatabasePath = &VersionInfo::previousVersionDatabasePath;
}

// The bridge may be absent or not yet initialized, so those tests come before the question about
// support. BiometericAuth asks this once, in its constructor, and a later change does not alter
// the screen it has chosen.
bool hostbridgeOffersHello()
{
    Hostbridge* bridge = Hostbridge::instance();
    return bridge && bridge->isInitialized() && bridge->isWindowsHelloSupported();
}

// The screens' strength estimate reads the secrets of the unlock subsystem's items.
void installSecretReaders(Application&)
{
    // A null item gives an empty secret instead of being dereferenced. For a SecureText a new
    // SecureString is built, so the reader owns what it receives.
    Application::utilityWorker()->setSecretReaders(
        [](SecureText* text) {
            return text ? std::make_unique<Kelvra::SecureString>(text->secret()) : CommandProcessorUI::Secret();
        },
        [](SecureInput* input) { return input ? input->utf8Text() : CommandProcessorUI::Secret(); });
}

// The order follows the dependencies: clipboard, locker and vault first, then the services that
// carry the vault to the manager, then the hooks, and the connections once both ends exist. The
// application is the parent of these objects and deletes them.
void createLockingComponents(Application& app)
{
    Preferences* preferences = Application::preferences();
    auto* clipboard = new ClipboardManager(gSecurePreferences, &Clock::system(), &app);
    app.addContextObject("gClipboardManager", clipboard);
    gClipboardManager = clipboard;
    auto* desktop = new DesktopManager(&app);
    auto* locker = new AutoLocker(gSecurePreferences, desktop, &Clock::system(), systemIdleSeconds, &app);
    auto* primary = new PrimaryVault(preferences, &app);

    AuthServices services;
    services.bridge = Application::commandProcessorUI();
    services.preferences = preferences;
    services.securePreferences = gSecurePreferences;
    services.primaryVault = primary;
    services.clock = &Clock::system();
    services.capsLockOn = isCapsLockOn;
    // The preference is read on every call, so switching the sound on or off takes effect at the
    // next login attempt without rebuilding the services.
    services.playLoginSound = [preferences](bool success) {
        if (preferences->playSoundAtLogin())
            playLoginSound(success);
    };
    services.biometricAvailable = hostbridgeOffersHello;
    auto* manager = new LoginAuthManager(services, &app);
    // The manager has to exist first because it is the parent of the biometric authenticator. Both
    // receive the same services, so they act on the same vault, bridge and preferences.
    manager->setBiometricAuth(new BiometericAuth(services, Hostbridge::instance(), manager));
    // The public key and the theme are read when a request is made, not here, so a prompt follows
    // a theme changed since start.
    Hostbridge::setHelloKeyRequestSource([preferences] {
        return Hostbridge::HelloKeyRequest{HelloKey::publicKey(), preferences->useDarkTheme()};
    });
    installLocationHooks(preferences, primary, manager);
    installPromptServices(preferences, primary);

    // Every lock the manager reports reaches both the vault and the locker, whatever started it.
    // The locker does not lock by itself: it emits locknow, the manager acts, and the locker
    // learns of the result through this connection.
    QObject::connect(manager, &LoginAuthManager::locked, primary, &PrimaryVault::handlelock);
    QObject::connect(manager, &LoginAuthManager::locked, locker, &AutoLocker::handleLock);
    // A new vault causes a lock that does not come from the manager's signal, so the locker is
    // told directly.
    QObject::connect(primary, &PrimaryVault::lockAfterNewVault, locker, &AutoLocker::handleLock);
    QObject::connect(locker, &AutoLocker::locknow, manager, &LoginAuthManager::lock);
    QObject::connect(locker, &AutoLocker::systemAwake, manager, &LoginAuthManager::recheckbioauth);
    QObject::connect(primary, &PrimaryVault::stateChanged, preferences, &Preferences::handlePrimaryVaultStateChanged);
    // Runs for a picker handed to this source and ties it to the vault's state. The picker is the
    // receiver, so Qt drops the connection when the picker is destroyed.
    FilePickerDialog::setVaultStateSource([primary](FilePickerDialog* picker) {
        QObject::connect(primary, &PrimaryVault::stateChanged, picker, &FilePickerDialog::handleLock);
    });
    QObject::connect(manager, &LoginAuthManager::externalWindowOpenedChanged, &app,
                     &Application::handleLoginAuthDialogOpen);
    app.listenForSessionInterruptions(desktop);
    // The application keeps this callback, so it holds a guarded pointer and does nothing once the
    // manager is gone.
    app.setBiometricStandBy([manager = QPointer<LoginAuthManager>(manager)] {
        if (manager)
            manager->activateStandByIfItisBioAuth();
    });
    QObject::connect(&app, &Application::significantUserEvent, locker, &AutoLocker::appReceivedSignificantEvent);
    QObject::connect(&app, &Application::mainWindowVisibleChanged, locker, &AutoLocker::onMainWindowsClosed);
    // The first lock of every run: the configuration reply tells whether the vault is locked.
    QObject::connect(&app, &Application::coreConfigured, primary, [primary, locker](const QJsonObject& reply) {
        // The state must be taken from the reply before it is tested below, otherwise the test
        // would see the value from before the configuration. A reply without this field passes an
        // empty object.
        primary->updateFromStatus(reply.value("primary_vault").toObject());
        // The locker is told only when the core reports the vault as locked; for another state the
        // run starts without this first lock.
        if (primary->state() == KelvraEnum::VaultState_Locked)
            locker->appLocked();
    });

    // QML finds the objects under these exact names, so renaming one here also means changing the
    // screens that use it.
    app.addContextObject("cAutolocker", locker);
    app.addContextObject("cPrimaryVault", primary);
    app.addContextObject("cLoginAuthManager", manager);
    // Set at the end, so during the wiring above the accessors for these three still return null
    // on the first run.
    gAutoLocker = locker;
    gPrimaryVault = primary;
    gLoginAuthManager = manager;
}

} // namespace

namespace UnlockComponents {

// The types registered with qmlRegisterType can be created in QML under the name given as the last
// argument, which is therefore part of the interface to the screens.
void registerQmlTypes()
{
    qmlRegisterType<SecureText>("Kelvra", 1, 0, "SecureText");
    qmlRegisterType<SecureInput>("Kelvra", 1, 0, "SecureInput");
    qmlRegisterType<PasswordValidator>("Kelvra", 1, 0, "PasswordValidator");
    qmlRegisterType<BasePasswordAuthenticator>("Kelvra", 1, 0, "BasePasswordAuthenticator");
    qmlRegisterType<MasterPasswordAuthenticator>("Kelvra", 1, 0, "MasterPasswordAuthenticator");
    qmlRegisterType<PasswordMismatchAuthenticator>("Kelvra", 1, 0, "PasswordMismatchAuthenticator");
    qmlRegisterType<RestoreAuthenticator>("Kelvra", 1, 0, "RestoreAuthenticator");
    qmlRegisterType<UpgradePreviousAuthenticator>("Kelvra", 1, 0, "UpgradePreviousAuthenticator");
    qmlRegisterType<ChangePassword>("Kelvra", 1, 0, "ChangePassword");
    qmlRegisterType<PinSetup>("Kelvra", 1, 0, "PinSetup");
    // These two are not created from QML but need a metatype: a queued signal copies its arguments
    // by registered type, and BioAuthResult travels that way.
    qRegisterMetaType<BaseLoginAuth*>("BaseLoginAuth*");
    qRegisterMetaType<BioAuthResult>("BioAuthResult");
}

// Nothing but the types is set up at this moment. The three functions are queued for their stages,
// and the stage with createSecurePreferences has to run ahead of the locking stage.
void install()
{
    registerQmlTypes();
    Application::addComponentInstaller(Application::Stage::AfterBridge, createSecurePreferences);
    Application::addComponentInstaller(Application::Stage::Locking, createLockingComponents);
    Application::addComponentInstaller(Application::Stage::AfterUtilities, installSecretReaders);
}

// Callers must be ready for null from these accessors, both early in the start and while the
// application is being torn down.
SecurePreferences* securePreferences() { return gSecurePreferences; }
PrimaryVault* primaryVault() { return gPrimaryVault; }
AutoLocker* autoLocker() { return gAutoLocker; }
LoginAuthManager* loginAuthManager() { return gLoginAuthManager; }
ClipboardManager* clipboardManager() { return gClipboardManager; }
// Takes effect for location hooks already installed, because their lambda looks up gActivateVault
// at the moment it runs. Pass a callable function, since that lambda calls it without testing it.
void setVaultActivator(std::function<void(const QString&)> activate) { gActivateVault = std::move(activate); }

} // namespace UnlockComponents
