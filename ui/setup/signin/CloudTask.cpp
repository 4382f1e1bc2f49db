#include "setup/signin/CloudTask.h"

#include "setup/services/SetupServices.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

QJsonObject cloudCommandObject(const char* type, const char* action, const QJsonObject& data)
{
    return {{"type", type}, {"action", action}, {"data", data}};
}

QJsonObject sendCloudCommand(const char* type, const char* action, const QJsonObject& data)
{
    CommandProcessorUI* bridge = setupServices().bridge;
    return bridge ? bridge->sendCloudCommand(cloudCommandObject(type, action, data)) : QJsonObject();
}

void runCloudCommandOnPool(QObject* receiver, const QJsonObject& command,
                           std::function<void(const QJsonObject& reply)> done)
{
    CommandProcessorUI* bridge = setupServices().bridge;
    QPointer<QObject> target(receiver);
    QThreadPool::globalInstance()->start([bridge, command, target, done = std::move(done)] {
        const QJsonObject reply = bridge ? bridge->sendCloudCommand(command) : QJsonObject();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target.data(),
            [target, done, reply] {
                if (target)
                    done(reply);
            },
            Qt::QueuedConnection);
    });
}
