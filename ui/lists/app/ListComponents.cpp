/*
 * Builds the vault, sidebar and main list models of the running program and hands them to QML.
 * install() registers the types and leaves two installers behind: one makes the vault model with
 * the application's components, the other makes the sidebar and main list models for a main
 * window. The window models receive gVault as it stands at that moment, so the vault model has to
 * be made first.
 */
#include "lists/app/ListComponents.h"

#include "lists/app/FirstListFrame.h"

#include "lists/items/ItemListModel.h"
#include "lists/items/ItemListSortProxyModel.h"
#include "lists/main/MainListModel.h"
#include "lists/sidebar/SidebarModel.h"
#include "lists/vaults/VaultModel.h"
#include "lists/vaults/Vaultproxymodel.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/app/Application.h"
#include "shell/app/MainWindow.h"

#include <QPointer>
#include <QQmlContext>
#include <QtQml/qqml.h>

namespace {

// These pointers do not own the models, which are built with the application or the window as
// parent; a QPointer turns null when its model is destroyed.
QPointer<VaultModel> gVault;
QPointer<SidebarModel> gSidebar;
QPointer<MainListModel> gMainList;
SafetyBackup gSafetyBackup;
std::function<QObject*(const char*)> gKeyfileQrModel;

// Both installers take their services from here. The struct receives the two hooks as they are at
// the time of the call, so a hook set later does not reach models already built.
ListServices programServices()
{
    ListServices services;
    services.bridge = Application::commandProcessorUI();
    services.events = Application::notificationManagerUI();
    services.preferences = Application::preferences();
    services.securePreferences = UnlockComponents::securePreferences();
    services.primaryVault = UnlockComponents::primaryVault();
    services.clock = &Clock::system();
    services.safetyBackup = gSafetyBackup;
    services.faviconFolder = &Application::faviconFolderPath;
    services.keyfileQrModel = gKeyfileQrModel;
    return services;
}

// After the locking components, whose primary vault the vault model follows.
void createVaultModel(Application& app)
{
    auto* vaults = new VaultModel(programServices(), &app);
    app.addContextObject("gVaultModel", vaults);
    gVault = vaults;
    // Another data folder makes "primary" active in the list as well as in the core.
    UnlockComponents::setVaultActivator(ListComponents::vaultActivator(vaults));
}

void createWindowModels(MainWindow& window)
{
    const ListServices services = programServices();
    auto* sidebar = new SidebarModel(services, gVault, &window);
    auto* mainList = new MainListModel(services, gVault, &window);
    // A choice in the sidebar drives the list, and the list's loading state goes back to the
    // sidebar.
    QObject::connect(sidebar, &SidebarModel::itemSelected, mainList, &MainListModel::handleSidebarSelection);
    QObject::connect(mainList, &MainListModel::loadingChanged, sidebar, &SidebarModel::handleListLoading);
    window.rootContext()->setContextProperty("gSidebarModel", sidebar);
    window.rootContext()->setContextProperty("gMainListModel", mainList);
    gSidebar = sidebar;
    gMainList = mainList;
    // The presence of the variable is what counts, so a value of 0 starts the report as well.
    if (qEnvironmentVariableIsSet("KELVRA_REPORT_FIRST_FRAME") && services.primaryVault)
        new FirstListFrame(window, *services.primaryVault, *mainList);
}

} // namespace

namespace ListComponents {

void registerQmlTypes()
{
    qmlRegisterUncreatableType<ItemListSortProxyModel>("Kelvra", 1, 0, "ItemListSortProxyModel",
                                                       "made by the list models");
    qmlRegisterUncreatableType<ItemListModel>("Kelvra", 1, 0, "ItemListModel", "made by the list models");
    qmlRegisterUncreatableType<Vaultproxymodel>("Kelvra", 1, 0, "Vaultproxymodel", "made by the vault model");
}

void install()
{
    registerQmlTypes();
    Application::addComponentInstaller(Application::Stage::Locking, createVaultModel);
    MainWindow::addModelInstaller(createWindowModels);
}

VaultModel* vaultModel() { return gVault; }
std::function<void(const QString&)> vaultActivator(VaultModel* vaults)
{
    // The returned function may outlive the list, so it holds a guarded pointer; a raw one would
    // dangle.
    QPointer<VaultModel> guarded(vaults);
    return [guarded](const QString& uuid) {
        if (guarded)
            guarded->setActiveVaultUUID(uuid);
    };
}
SidebarModel* sidebarModel() { return gSidebar; }
MainListModel* mainListModel() { return gMainList; }
void setSafetyBackup(const SafetyBackup& backup) { gSafetyBackup = backup; }
void setKeyfileQrModel(const std::function<QObject*(const char*)>& maker) { gKeyfileQrModel = maker; }

} // namespace ListComponents
