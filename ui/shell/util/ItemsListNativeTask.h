#pragma once

#include "shell/bridge/ItemRow.h"
#include "shell/enums/KelvraEnum.h"

#include <QJsonObject>
#include <QObject>
#include <QRunnable>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class CommandProcessorUI;
class Preferences;
namespace Shell {
class CoreEntry;
}

// One item list built and sorted on the global pool. The sort type and reason
// are fixed when the task is made; its object name is the request's uuid.
class ItemsListNativeTask : public QObject, public QRunnable {
    Q_OBJECT
public:
    ItemsListNativeTask(std::shared_ptr<Shell::CoreEntry> core, const QJsonObject& command, int sortType,
                        KelvraEnum::RefreshReason reason);

    void run() override;

signals:
    void resultReady(const ItemRows& itemsList, const QVariantMap& itemCounts, const QString& requestUUID,
                     const KelvraEnum::RefreshReason reason);

private:
    std::shared_ptr<Shell::CoreEntry> core_;
    QJsonObject command_;
    int sortType_;
    KelvraEnum::RefreshReason reason_;
};

// The main list's request, sorted in the main list's order; the result comes as
// the bridge's gotListResult. The assistant's request in its own order comes as
// gotListResultForHelper. Both return at once.
void requestItemsList(CommandProcessorUI& bridge, const Preferences& preferences, const QJsonObject& command,
                      const QString& requestUuid, KelvraEnum::RefreshReason reason);
void requestItemsListForHelper(CommandProcessorUI& bridge, const Preferences& preferences, const QJsonObject& command,
                               const QString& requestUuid, KelvraEnum::RefreshReason reason);
