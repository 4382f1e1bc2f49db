/*
 * Filters the core's notifications down to one event, a request to open a sign-in page, and passes
 * its address to the desktop only after checking scheme and host.
 */
#include "shell/util/UtilsNotificationHelper.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QUrl>

namespace {

// The address comes from a remote server: only a web page may be opened, and
// plain http only on this machine.
bool isSafeSignInPage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == "https")
        return !url.host().isEmpty();
    if (scheme != "http")
        return false;
    const QString host = url.host();
    // QHostAddress parses numeric addresses and looks up no names, so "localhost" has to be
    // compared as text.
    return host == "localhost" || QHostAddress(host).isLoopback();
}

} // namespace

UtilsNotificationHelper::UtilsNotificationHelper(QObject* notifications, QObject* parent) : QObject(parent)
{
    // The source is known only as a QObject, so the string form of connect matches its signal at
    // run time.
    if (notifications)
        connect(notifications, SIGNAL(notification(QString, QString, QJsonObject, QString)), this,
                SLOT(handleNotification(QString, QString, QJsonObject, QString)));
}

void UtilsNotificationHelper::handleNotification(const QString& name, const QString& type,
                                                 const QJsonObject& dataObject, const QString&)
{
    if (type != "utils" || name != "nextcloud_open_url")
        return;
    const QUrl url(dataObject.value("url").toString(), QUrl::TolerantMode);
    if (isSafeSignInPage(url))
        QDesktopServices::openUrl(url);
}
