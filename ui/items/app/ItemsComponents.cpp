/*
 * Plugs the item page, the item editor and the icon handling into the application. install()
 * registers the QML types and hands Application three callbacks: one creates the icon objects, one
 * creates the item models, and one adds image providers to an engine. The created objects are
 * published to QML as context objects, and three of them are also kept in guarded pointers for the
 * C++ accessors. The item models share one ItemServices bundle, which carries the command bridge,
 * the notifications and the callbacks into other components.
 */
#include "items/app/ItemsComponents.h"

#include "items/editor/EditModel.h"
#include "items/editor/EditTemplateModel.h"
#include "items/icons/AsyncImageProvider.h"
#include "items/icons/CustomIconModel.h"
#include "items/icons/CustomIconProvider.h"
#include "items/icons/FaviconHandler.h"
#include "items/icons/FontIconProvider.h"
#include "items/icons/IconModel.h"
#include "items/icons/ImageCropper.h"
#include "items/icons/SiteIconCleaner.h"
#include "items/models/DetailAttachmentsModel.h"
#include "items/models/DetailFieldsModel.h"
#include "items/models/EditAttachmentsModel.h"
#include "items/models/EditFieldsModel.h"
#include "items/models/EditTagsModel.h"
#include "items/models/FieldTypesModel.h"
#include "items/models/TemplateModel.h"
#include "items/models/WebFieldModel.h"
#include "items/models/WebformModel.h"
#include "items/page/AttachmentData.h"
#include "items/page/DetailModel.h"

#include "lists/app/ListComponents.h"
#include "lists/vaults/VaultModel.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/auth/LoginAuthManager.h"
#include "unlock/lock/ClipboardManager.h"
#include "unlock/prefs/SecurePreferences.h"

#include "shell/app/Application.h"
#include "shell/app/LocalDataFiles.h"
#include "shell/app/MainWindow.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QtQml/qqml.h>

#include <memory>

namespace {

// These pointers do not own anything. The objects are children of the Application, and QPointer
// turns null when they are destroyed, so the accessors below cannot hand out a dangling pointer.
QPointer<DetailModel> gDetailModel;
QPointer<EditModel> gEditModel;
QPointer<CustomIconModel> gCustomIconModel;

// The plain members are read once, during this call, so the models keep whatever the components
// returned at that moment. The lambdas look up their target each time they run and therefore
// follow a component that appears or goes away later.
ItemServices programServices()
{
    ItemServices services;
    services.bridge = Application::commandProcessorUI();
    services.events = Application::notificationManagerUI();
    services.primaryVault = UnlockComponents::primaryVault();
    services.securePreferences = UnlockComponents::securePreferences();
    services.tempFolder = tempFolderPath();
    services.preferences = Application::preferences();
    services.openForAutofill = [](const QVariantMap& itemMeta) {
        if (Application* app = Application::instance())
            emit app->openItemUrlForAutofill(itemMeta);
    };
    // An empty result means that no vault model exists; EditModel::activeVaultUuid() then falls
    // back to the vault of the item being edited.
    services.activeVaultUuid = [] {
        VaultModel* vaults = ListComponents::vaultModel();
        return vaults ? vaults->activeVaultUUID() : QString();
    };
    services.copyText = [](const QString& text) {
        if (ClipboardManager* clipboard = UnlockComponents::clipboardManager())
            clipboard->copyTextToClipboard(text, false);
    };
    return services;
}

// The custom icons serve both windows for the whole run.
void createIconComponents(Application& app)
{
    auto* icons = new CustomIconModel(Application::commandProcessorUI(), &app);
    app.addContextObject("gCustomIconModel", icons);
    gCustomIconModel = icons;
    // Without a parent: the picker's catalogue lives until the process ends.
    static std::unique_ptr<IconModel> catalogue = std::make_unique<IconModel>();
    app.addContextObject("gIconModel", catalogue.get());
    // QML creates AttachmentData objects itself through their default constructor, so the bridge
    // cannot be passed to each one and is set once for the class.
    AttachmentData::setCommandBridge(Application::commandProcessorUI());
    app.addContextObject("cFaviconHandler", new FaviconHandler(Application::commandProcessorUI(),
                                                               Application::notificationManagerUI(), &app));
    // Switching site icons off also stops the main window's downloads that have not started.
    if (SecurePreferences* secure = UnlockComponents::securePreferences())
        secure->setSiteIconsCleaner([] {
            // The window is looked up when the cleaner runs, not when it is installed. Without a
            // main window the cleaner still gets the folder and receives a null engine.
            MainWindow* window = Application::mainWindow();
            clearSiteIcons(Application::faviconFolderPath(), window ? window->engine() : nullptr);
        });
}

// Each window's engine owns its own icon providers.
void addImageProviders(QQmlEngine& engine)
{
    if (!engine.imageProvider("customicon"))
        engine.addImageProvider("customicon", new CustomIconProvider(Application::commandProcessorUI(),
                                                                     Application::customIconFolderPath()));
    if (!engine.imageProvider("fonticon"))
        engine.addImageProvider("fonticon", new FontIconProvider);
    if (!engine.imageProvider("favicon"))
        engine.addImageProvider("favicon", new AsyncImageProvider(Application::faviconFolderPath()));
}

// Builds the models around one shared services bundle. The signals are connected before the models
// are published, so a QML screen cannot reach a detail page whose edit request leads nowhere.
void createItemModels(Application& app)
{
    const ItemServices services = programServices();
    auto* detail = new DetailModel(services, &app);
    auto* edit = new EditModel(services, &app);
    // The edit request of the detail page carries the item and vault uuids straight into the
    // editor, which then loads the stored item itself.
    QObject::connect(detail, &DetailModel::showEditPage, edit, &EditModel::showEditPageWithUUID);
    if (LoginAuthManager* manager = UnlockComponents::loginAuthManager())
        QObject::connect(manager, &LoginAuthManager::locked, detail, &DetailModel::handleAppLockState);
    app.addContextObject("gTemplateModel", new TemplateModel(services, &app));
    app.addContextObject("gEditTemplateModel", new EditTemplateModel(services, &app));
    app.addContextObject("gDetailModel", detail);
    app.addContextObject("gEditModel", edit);
    gDetailModel = detail;
    gEditModel = edit;
}

} // namespace

namespace ItemsComponents {

void registerQmlTypes()
{
    qmlRegisterType<DetailFieldsModel>("Kelvra", 1, 0, "DetailFieldsModel");
    qmlRegisterType<ImageCropper>("Kelvra", 1, 0, "ImageCropper");
    qmlRegisterType<AttachmentData>("Kelvra", 1, 0, "AttachmentData");
    // The page's and the editor's child models, which the screens reach through their properties.
    qRegisterMetaType<DetailAttachmentsModel*>("DetailAttachmentsModel*");
    // These types are handed out as pointers by C++ properties and are not created in QML. The
    // registered name has to match the spelling in the property declaration, such as
    // EditFieldsModel* for EditModel's fieldsModel.
    qRegisterMetaType<FieldTypesModel*>("FieldTypesModel*");
    qRegisterMetaType<WebformModel*>("WebformModel*");
    qRegisterMetaType<WebFieldModel*>("WebFieldModel*");
    qRegisterMetaType<EditFieldsModel*>("EditFieldsModel*");
    qRegisterMetaType<EditAttachmentsModel*>("EditAttachmentsModel*");
    qRegisterMetaType<EditTagsModel*>("EditTagsModel*");
}

void install()
{
    registerQmlTypes();
    Application::addComponentInstaller(Application::Stage::Locking, createIconComponents);
    Application::addComponentInstaller(Application::Stage::AfterUtilities, createItemModels);
    Application::addEngineInstaller(addImageProviders);
}

DetailModel* detailModel() { return gDetailModel; }
EditModel* editModel() { return gEditModel; }
CustomIconModel* customIconModel() { return gCustomIconModel; }

} // namespace ItemsComponents
