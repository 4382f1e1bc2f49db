#include "items/app/ItemsComponents.h"

#include "items/editor/EditModel.h"
#include "items/editor/EditTemplateModel.h"
#include "items/icons/CustomIconModel.h"
#include "items/icons/ImageCropper.h"
#include "items/models/DetailAttachmentsModel.h"
#include "items/models/DetailFieldsModel.h"
#include "items/models/EditAttachmentsModel.h"
#include "items/models/EditFieldsModel.h"
#include "items/models/EditTagsModel.h"
#include "items/models/FieldTypesModel.h"
#include "items/models/TemplateModel.h"
#include "items/models/WebFieldModel.h"
#include "items/models/WebformModel.h"
#include "items/page/DetailModel.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/auth/LoginAuthManager.h"

#include "shell/app/Application.h"
#include "shell/app/LocalDataFiles.h"

#include <QPointer>
#include <QtQml/qqml.h>

namespace {

QPointer<DetailModel> gDetailModel;
QPointer<EditModel> gEditModel;
QPointer<CustomIconModel> gCustomIconModel;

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
    return services;
}

// The custom icons serve both windows for the whole run.
void createIconComponents(Application& app)
{
    auto* icons = new CustomIconModel(Application::commandProcessorUI(), &app);
    app.addContextObject("gCustomIconModel", icons);
    gCustomIconModel = icons;
}

void createItemModels(Application& app)
{
    const ItemServices services = programServices();
    auto* detail = new DetailModel(services, &app);
    auto* edit = new EditModel(services, &app);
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
    // The page's and the editor's child models, which the screens reach through their properties.
    qRegisterMetaType<DetailAttachmentsModel*>("DetailAttachmentsModel*");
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
}

DetailModel* detailModel() { return gDetailModel; }
EditModel* editModel() { return gEditModel; }
CustomIconModel* customIconModel() { return gCustomIconModel; }

} // namespace ItemsComponents
