#include "shell/device/Branding.h"

#include "shell/device/BuildSettings.h"
#include "shell/device/DesktopUtils.h"

#include <QJsonDocument>
#include <QStringList>

Branding::Branding(QObject* parent) : QObject(parent) {}

QString Branding::getAppVersion() const { return currentAppVersion(); }

QString Branding::getAppBuildNumber() const { return currentBuildNumber(); }

QString Branding::resourcePath(const QString& resource) { return QString(":/%1/%2").arg("Kelvra", resource); }

QJsonObject Branding::cloudClientInfo(const QString& service)
{
    static const QStringList known = {"dropbox", "googledrive",  "onedrive", "onedrive_business",
                                      "box",     "icloud_drive", "icloud"};
    if (!known.contains(service))
        return {};
    // The registrations are values of the build (KELVRA_CLOUD_CLIENTS, a JSON
    // object by service name); nothing of them is written into the code.
    static const QJsonObject registrations = QJsonDocument::fromJson(KELVRA_CLOUD_CLIENTS).object();
    return registrations.value(service).toObject();
}
