#include "setup/signin/CloudTask.h"

#include "setup/services/SetupServices.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QCoreApplication>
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
    // The pool thread never reads the receiver: it may be destroyed on its own thread at any
    // moment. The reply goes to the application object, and the receiver is looked at there.
    QPointer<QObject> target(receiver);
    QObject* application = QCoreApplication::instance();
    QThreadPool::globalInstance()->start([bridge, command, target, application, done = std::move(done)] {
        const QJsonObject reply = bridge ? bridge->sendCloudCommand(command) : QJsonObject();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [target, done, reply] {
                if (target)
                    done(reply);
            },
            Qt::QueuedConnection);
    });
}
