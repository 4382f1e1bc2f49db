/*
 * Builds item lists away from the caller's thread. The two request functions differ in the sort
 * preference they read and the bridge signal they answer with; both go through startListTask,
 * which creates a task, names it after the request and hands it to the global pool. run then
 * builds the list, sorts it and emits resultReady, which is forwarded to the bridge.
 */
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
    const QString action = command_.value("action").toString();
    const QJsonObject data = command_.value("data").toObject();
    const QString vault = command_.value("vault_uuid").toString();
    // The sidebar's count of a selection reads the counts only.
    if (reason_ == KelvraEnum::SidebarCountForUUID) {
        // This path skips the sort, and the reply keeps the shape of a full one, so receivers
        // handle both alike.
        const ItemsList counts = buildItemCounts(*core_, action, data, vault);
        emit resultReady(counts.itemsList, counts.itemCounts, objectName(), reason_);
        return;
    }
    ItemsList list = buildItemsList(*core_, action, data, vault);
    sortItemRows(list.itemsList, sortType_);
    emit resultReady(list.itemsList, list.itemCounts, objectName(), reason_);
}

namespace {

template <typename Signal>
void startListTask(CommandProcessorUI& bridge, int sortType, const QJsonObject& command, const QString& requestUuid,
                   KelvraEnum::RefreshReason reason, Signal signal)
{
    // The result crosses threads in a queued connection, which can carry these argument types only
    // once they are registered. Registering them again has no further effect.
    qRegisterMetaType<KelvraEnum::RefreshReason>("KelvraEnum::RefreshReason");
    qRegisterMetaType<ItemRows>();
    // The task holds a shared pointer to the core, which keeps the core alive until the task is
    // deleted.
    auto* task = new ItemsListNativeTask(bridge.core(), command, sortType, reason);
    // The name must be set before the start, since run reads it on the pool thread and the
    // receiver matches the reply by it.
    task->setObjectName(requestUuid);
    QObject::connect(task, &ItemsListNativeTask::resultReady, &bridge, signal);
    // The pool deletes the task when run returns, as is the default for a QRunnable, so the
    // pointer must not be used after this line.
    QThreadPool::globalInstance()->start(task, 0);
}

} // namespace

void requestItemsList(CommandProcessorUI& bridge, const Preferences& preferences, const QJsonObject& command,
                      const QString& requestUuid, KelvraEnum::RefreshReason reason)
{
    // The sort type is read here, on the caller's thread, so the task itself never touches the
    // preferences.
    startListTask(bridge, preferences.sortType(), command, requestUuid, reason, &CommandProcessorUI::gotListResult);
}

void requestItemsListForHelper(CommandProcessorUI& bridge, const Preferences& preferences, const QJsonObject& command,
                               const QString& requestUuid, KelvraEnum::RefreshReason reason)
{
    startListTask(bridge, preferences.helperSortType(), command, requestUuid, reason,
                  &CommandProcessorUI::gotListResultForHelper);
}
