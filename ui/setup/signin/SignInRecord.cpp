/*
 * Strips passwords and tokens from sign-in records before screens see them, and picks the full
 * record again when a screen hands its text back.
 */
#include "setup/signin/SignInRecord.h"

#include "setup/services/SetupJson.h"

#include <QSet>

namespace {

const QSet<QString>& secretKeys()
{
    // Keys are compared exactly, so each spelling in use needs its own entry.
    static const QSet<QString> keys{"password",      "app_password", "appPassword", "access_token",
                                    "refresh_token", "webAuthToken", "token"};
    return keys;
}

} // namespace

QJsonObject withoutSecrets(const QJsonObject& record)
{
    QJsonObject copy;
    for (auto it = record.begin(); it != record.end(); ++it) {
        if (secretKeys().contains(it.key()))
            continue;
        copy.insert(it.key(), it.value().isObject() ? QJsonValue(withoutSecrets(it.value().toObject())) : it.value());
    }
    return copy;
}

QString displayText(const QJsonObject& record) { return compactJson(withoutSecrets(record)); }

QJsonObject recordFromScreen(const QString& text, const QJsonObject& kept)
{
    const QJsonObject given = jsonObjectFrom(text);
    // With nothing kept, two absent "cloud_id" values would compare equal and the given text would
    // be lost.
    if (!kept.isEmpty() && kept.value("cloud_id") == given.value("cloud_id"))
        return kept;
    return given;
}
