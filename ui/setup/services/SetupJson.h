#pragma once

#include <QJsonObject>
#include <QString>

// The small JSON and property chores that the set-up controllers share.

// Stores `value` in `member`; true when it changed (a property's change signal is then due).
template <typename T>
bool storeIfChanged(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

QString compactJson(const QJsonObject& object);
// The object in a JSON text; empty for text that is not a JSON object.
QJsonObject jsonObjectFrom(const QString& text);
// The text at object[outer][inner]; empty when either is missing.
QString textAt(const QJsonObject& object, const char* outer, const char* inner);
// The program's client settings of a cloud service, with its "cloud_id".
QJsonObject cloudClientSettings(int remoteType);
