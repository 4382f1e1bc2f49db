/*
 * Runs the real bridge and vault in a temporary folder for tests of item models and screens.
 * openVault must come first, since the other methods hand out the bridge and events it creates.
 */
#include "RealItemsCore.h"

#include "RealVault.h"

#include "items/app/ItemsComponents.h"
#include "items/icons/CustomIconProvider.h"
#include "items/page/AttachmentData.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/secret/ProtectedText.h"

#include "shell/app/QmlRegistration.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>

// Defined here, where the bridge and event types are complete, as their unique_ptr members
// require.
RealItemsCore::RealItemsCore() = default;

RealItemsCore::~RealItemsCore() = default;

bool RealItemsCore::openVault(QString* error)
{
    bridge = std::make_unique<CommandProcessorUI>();
    // The events object holds on to the bridge's pointer; being declared after the bridge, it is
    // destroyed before it.
    events = std::make_unique<NotificationManagerUI>(bridge.get(), 0);
    return createRealVault(*bridge, root.path(), error);
}

void RealItemsCore::registerScreens() const
{
    ProtectedText::setBridge(bridge.get());
    AttachmentData::setCommandBridge(bridge.get());
    // The shell's types as the program registers them: the editor's file dialog among them.
    ::registerQmlTypes();
    UnlockComponents::registerQmlTypes();
    ItemsComponents::registerQmlTypes();
}

ItemServices RealItemsCore::services() const
{
    ItemServices services;
    services.bridge = bridge.get();
    services.events = events.get();
    services.tempFolder = root.path() + "/temp/";
    return services;
}

std::unique_ptr<QQuickView> RealItemsCore::screenView(const QList<QPair<QString, QObject*>>& models)
{
    auto view = std::make_unique<QQuickView>();
    // The engine takes ownership of the provider, hence the plain new.
    view->engine()->addImageProvider("customicon", new CustomIconProvider(bridge.get(), root.path() + "/icons/"));
    for (const auto& model : models)
        view->rootContext()->setContextProperty(model.first, model.second);
    // Connected before the caller loads a screen, so loading warnings are kept too. The view is
    // the context object, so the connection ends with it.
    QObject::connect(view->engine(), &QQmlEngine::warnings, view.get(),
                     [this](const QList<QQmlError>& list) { warnings += list; });
    return view;
}
