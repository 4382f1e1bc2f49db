/*
 * Connects the vault set-up and sync controllers to the running program. install() registers their
 * QML types at once but leaves fillServices to the AfterUtilities stage. That step copies the
 * bridge, the notifications, the preferences and the unlock side's objects into the shared
 * SetupServices record. RestoreHandler reads the record in its constructor, so it has to be filled
 * before QML creates one.
 */
#include "setup/app/SetupComponents.h"

#include "setup/restore/RestoreHandler.h"
#include "setup/services/SetupServices.h"
#include "setup/signin/CertificateFingerprint.h"
#include "setup/sync/SyncHandler.h"
#include "setup/wizard/NewVaultCreator.h"

#include "unlock/app/UnlockComponents.h"

#include "shell/app/Application.h"
#include "shell/app/LocalDataFiles.h"
#include "shell/util/UIUtils.h"

#include <QtQml/qqml.h>

namespace SetupComponents {

namespace {

void fillServices(Application& app)
{
    SetupServices& services = setupServices();
    services.bridge = Application::commandProcessorUI();
    services.notifications = Application::notificationManagerUI();
    services.preferences = Application::preferences();
    services.securePreferences = UnlockComponents::securePreferences();
    services.primaryVault = UnlockComponents::primaryVault();
    // The application is the parent and so deletes the relay. Controllers connect to this object,
    // not to Application itself.
    auto* redirects = new RedirectSource(&app);
    QObject::connect(&app, &Application::messageReceivedFromURIScheme, redirects, &RedirectSource::messageReceived);
    services.redirects = redirects;
    services.openUrl = openExternalUrl;
    services.tempFolder = tempFolderPath();
}

} // namespace

void registerQmlTypes()
{
    qmlRegisterType<NewVaultCreator>("Kelvra", 1, 0, "NewVaultCreator");
    qmlRegisterType<RestoreHandler>("Kelvra", 1, 0, "RestoreHandler");
    qmlRegisterType<SyncHandler>("Kelvra", 1, 0, "SyncHandler");
    qmlRegisterType<CertificateFingerprint>("Kelvra", 1, 0, "CertificateFingerprint");
}

void install()
{
    registerQmlTypes();
    Application::addComponentInstaller(Application::Stage::AfterUtilities, fillServices);
}

} // namespace SetupComponents
