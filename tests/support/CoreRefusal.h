#pragma once

#include <QJsonObject>
#include <QString>

// The refusal that every command handler of the core answers with, for a scripted core
// to refuse in the core's shape; without a message, a program shows its own.
inline QJsonObject coreRefusal(const QString& error = QString(), int code = -1)
{
    return {{"success", false}, {"error", error}, {"error_code", code}};
}
