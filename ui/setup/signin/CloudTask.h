#pragma once

#include <QJsonObject>

#include <functional>

class QObject;

// Sends one cloud command on Qt's global pool (it may wait on the network) and hands the
// reply to `done` on the application thread, where `receiver` lives; nothing is delivered once
// `receiver` is gone.
void runCloudCommandOnPool(QObject* receiver, const QJsonObject& command,
                           std::function<void(const QJsonObject& reply)> done);

// The command object of the cloud entry.
QJsonObject cloudCommandObject(const char* type, const char* action, const QJsonObject& data);

// Sends one cloud command on the calling thread; the reply, or an empty object without a core.
QJsonObject sendCloudCommand(const char* type, const char* action, const QJsonObject& data);
