/*
 * Converts between JSON text and objects for the set-up controllers, with malformed input ending
 * as empty values rather than errors.
 */
#include "setup/services/SetupJson.h"

#include "shell/device/Branding.h"
#include "shell/util/UIUtils.h"

#include <QJsonDocument>

QString compactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject jsonObjectFrom(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

QString textAt(const QJsonObject& object, const char* outer, const char* inner)
{
    return object.value(outer).toObject().value(inner).toString();
}

QJsonObject cloudClientSettings(int remoteType)
{
    // The settings are found by service name; insert then replaces any "cloud_id" they already
    // hold.
    QJsonObject settings = Branding::cloudClientInfo(cloudTypeName(remoteType));
    settings.insert("cloud_id", remoteType);
    return settings;
}
