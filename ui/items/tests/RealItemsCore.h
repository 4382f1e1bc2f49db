#pragma once

#include "items/services/ItemServices.h"

#include <QList>
#include <QPair>
#include <QQmlError>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class CommandProcessorUI;
class NotificationManagerUI;
class QObject;
class QQuickView;

// The program's own core on a vault in a temporary folder, for the item models and screens that a
// test runs over it. A test class derives from it beside QObject, so that the core outlives the
// models and windows the test makes, and every QML warning their teardown gives is still kept.
class RealItemsCore {
protected:
    RealItemsCore();
    ~RealItemsCore();

    // The bridge, its event channel and the primary vault; false with the reason in `error`.
    bool openVault(QString* error);
    // The screens' QML types, and the bridge their protected values and attachments go through.
    void registerScreens() const;
    // What the item models are made with: the bridge, its events and the vault's temporary folder.
    ItemServices services() const;
    // A window for a screen with the vault's own custom icons and `models` under their QML names;
    // every QML warning it gives goes to `warnings`.
    std::unique_ptr<QQuickView> screenView(const QList<QPair<QString, QObject*>>& models);

    QTemporaryDir root;
    std::unique_ptr<CommandProcessorUI> bridge;
    std::unique_ptr<NotificationManagerUI> events;
    QList<QQmlError> warnings;
};
