#include "shell/util/ItemsListNativeTask.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/ItemsListBuilder.h"
#include "shell/prefs/Preferences.h"
#include "shell/util/ItemRowSort.h"

#include <QThreadPool>

ItemsListNativeTask::ItemsListNativeTask(std::shared_ptr<Shell::CoreEntry> core, const QJsonObject& command,
                                         int sortType, KelvraEnum::RefreshReason reason)
    : core_(std::move(core)), command_(command), sortType_(sortType), reason_(reason)
{
}

void ItemsListNativeTask::run()
{
    ItemsList list = buildItemsList(*core_, command_.value("action").toString(), command_.value("data").toObject(),
                                    command_.value("vault_uuid").toString());
    sortItemRows(list.itemsList, sortType_);
    emit resultReady(list.itemsList, list.itemCounts, objectName(), reason_);
}

namespace {

template <typename Signal>
void startListTask(CommandProcessorUI& bridge, int sortType, const QJsonObject& command, const QString& requestUuid,
                   KelvraEnum::RefreshReason reason, Signal signal)
{
    qRegisterMetaType<KelvraEnum::RefreshReason>("KelvraEnum::RefreshReason");
    auto* task = new ItemsListNativeTask(bridge.core(), command, sortType, reason);
    task->setObjectName(requestUuid);
    QObject::connect(task, &ItemsListNativeTask::resultReady, &bridge, signal);
    QThreadPool::globalInstance()->start(task, 0);
}

} // namespace

void requestItemsList(CommandProcessorUI& bridge, const Preferences& preferences, const QJsonObject& command,
                      const QString& requestUuid, KelvraEnum::RefreshReason reason)
{
    startListTask(bridge, preferences.sortType(), command, requestUuid, reason, &CommandProcessorUI::gotListResult);
}

void requestItemsListForHelper(CommandProcessorUI& bridge, const Preferences& preferences, const QJsonObject& command,
                               const QString& requestUuid, KelvraEnum::RefreshReason reason)
{
    startListTask(bridge, preferences.helperSortType(), command, requestUuid, reason,
                  &CommandProcessorUI::gotListResultForHelper);
}
