/*
 * Runs one core command, cloud command or plain callback per task and emits just whether the reply
 * succeeded, from the pool thread, so receivers living in another thread get it queued under Qt's
 * default connection type.
 */
#include "shell/bridge/PoolTasks.h"

#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CoreCalls.h"
#include "shell/bridge/CoreEntry.h"

BackgroundTask::BackgroundTask(std::shared_ptr<Shell::CoreEntry> core, const QJsonObject& command)
    : core_(std::move(core)), command_(command)
{
}

BackgroundTask::BackgroundTask(std::function<void()> callback) : callback_(std::move(callback)) {}

void BackgroundTask::run()
{
    // A callback task has no core, so it must return before `core_` is dereferenced below.
    if (callback_) {
        try {
            callback_();
        } catch (...) {
            // A pool thread must not end in an exception; the callback owns its reporting.
        }
        return;
    }
    emit resultReady(Shell::replySucceeded(Shell::callProcess(*core_, command_)));
}

BackgroundTaskSync::BackgroundTaskSync(std::shared_ptr<Shell::CoreEntry> core, const QJsonObject& command)
    : core_(std::move(core)), command_(command)
{
}

void BackgroundTaskSync::run() { emit resultReady(Shell::replySucceeded(Shell::callCloud(*core_, command_))); }
