/*
 * Turns one update check into property changes. checkUpdate resets the state, subscribes to the
 * notification source and requests the check; the answer arrives later in handleNotification,
 * which unsubscribes and fills in the outcome. The source and the requester are static and shared
 * by all instances, so they have to be set before the check that should use them.
 */
#include "shell/update/UpdatesChecker.h"

#include "updatechecker/UpdateChecker.h"

#include <QPointer>

namespace {

// A source that has been destroyed reads as null here, and listen then makes no connection.
QPointer<QObject>& notificationSource()
{
    static QPointer<QObject> source;
    return source;
}

UpdatesChecker::CheckRequester& checkRequester()
{
    static UpdatesChecker::CheckRequester requester;
    return requester;
}

} // namespace

UpdatesChecker::UpdatesChecker(QQuickItem* parent) : QQuickItem(parent) {}

void UpdatesChecker::setNotificationSource(QObject* source) { notificationSource() = source; }

void UpdatesChecker::setCheckRequester(CheckRequester requester) { checkRequester() = std::move(requester); }

void UpdatesChecker::checkUpdate()
{
    setDescription(tr("Checking for updates…"));
    setRunning(true);
    setError(false);
    setUpdateAvailable(false);
    // Subscribing comes before the request, because an answer sent during the call itself would
    // otherwise be missed.
    listen(true);
    if (checkRequester())
        checkRequester()();
    else
        Kelvra::UpdateChecker::getInstance().checkForUpdate(true);
}

void UpdatesChecker::listen(bool on)
{
    // The old connection goes first, so two checks in a row do not handle one notification twice.
    disconnect(connection_);
    connection_ = {};
    QObject* source = notificationSource();
    if (!on || !source)
        return;
    // The source is known only as a QObject, so the connection is made by signature text at run
    // time; the slot leaves out the signal's fourth argument.
    connection_ = connect(source, SIGNAL(notification(QString, QString, QJsonObject, QString)), this,
                          SLOT(handleNotification(QString, QString, QJsonObject)));
}

void UpdatesChecker::handleNotification(const QString& name, const QString& type, const QJsonObject& data)
{
    // Other notifications from the same source are ignored and leave the subscription in place.
    if (type != "alert" || name != "alert_update_manual")
        return;
    listen(false);
    setRunning(false);
    // A missing or non-boolean value counts as false, here and for "update" below.
    if (data.value("error").toBool(false)) {
        setDescription(tr("Unable to check for update."));
        setError(true);
        return;
    }
    if (data.value("update").toBool(false)) {
        // Address and checksum have no change signal of their own, so they are stored before
        // setUpdateAvailable announces the offer. This branch alone writes them; updateAvailable
        // tells whether they belong to the latest check.
        downloadUrl_ = data.value("download_url").toString();
        checksum_ = data.value("checksum").toString();
        QString version = data.value("version").toString();
        const QJsonValue code = data.value("version_code");
        // A version "4.2" with the code "17" is shown as "4.2.17"; a code sent as a number is left
        // out.
        if (code.isString())
            version += QString(".%1").arg(code.toString());
        setDescription(tr("Kelvra %1 is now available. Would you like to download it now?").arg(version));
        setUpdateAvailable(true);
        setData(data);
        return;
    }
    setDescription(tr("Your software is up to date."));
    setUpdateAvailable(false);
}

void UpdatesChecker::setDescription(const QString& description)
{
    // An unchanged value emits nothing, so bindings are not evaluated again; the other setters do
    // the same.
    if (description_ == description)
        return;
    description_ = description;
    emit descriptionChanged(description_);
}

void UpdatesChecker::setError(bool error)
{
    if (error_ == error)
        return;
    error_ = error;
    emit errorChanged(error_);
}

void UpdatesChecker::setRunning(bool running)
{
    if (running_ == running)
        return;
    running_ = running;
    emit runningChanged(running_);
}

void UpdatesChecker::setUpdateAvailable(bool updateAvailable)
{
    if (updateAvailable_ == updateAvailable)
        return;
    updateAvailable_ = updateAvailable;
    emit updateAvailableChanged(updateAvailable_);
}

void UpdatesChecker::setData(const QJsonObject& data)
{
    if (data_ == data)
        return;
    data_ = data;
    emit dataChanged(data_);
}
