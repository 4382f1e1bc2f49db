#include "shell/platform/DesktopManager.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

} // namespace

DesktopManager::DesktopManager(QObject* parent) : DesktopManager(QDBusConnection::systemBus(), parent) {}

DesktopManager::DesktopManager(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus)
{
    if (!bus_.isConnected())
        return;
    listening_ = bus_.connect(service, managerPath, managerInterface, "PrepareForSleep", this,
                              SLOT(handlePrepareForSleep(bool)));
    QDBusMessage call = QDBusMessage::createMethodCall(service, managerPath, managerInterface, "GetSessionByPID");
    call << static_cast<quint32>(QCoreApplication::applicationPid());
    bus_.callWithCallback(call, this, SLOT(handleSession(QDBusObjectPath)), SLOT(askForOwnSession(QDBusError)), 5000);
}

void DesktopManager::askForOwnSession(const QDBusError&)
{
    // A process started outside the session (a user service, say) has no session of its
    // own; the one it was started for is named by the environment, else the user's display session.
    QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (id.isEmpty())
        id = QStringLiteral("auto");
    QDBusMessage call = QDBusMessage::createMethodCall(service, managerPath, managerInterface, "GetSession");
    call << id;
    bus_.callWithCallback(call, this, SLOT(handleSession(QDBusObjectPath)), 5000);
}

void DesktopManager::handleSession(const QDBusObjectPath& path)
{
    sessionPath_ = path.path();
    // Only this session's events: other users' sessions lock on the same bus.
    bus_.connect(service, sessionPath_, sessionInterface, "Lock", this, SIGNAL(systemLockNotification()));
    bus_.connect(service, sessionPath_, "org.freedesktop.DBus.Properties", "PropertiesChanged", this,
                 SLOT(handleSessionProperties(QString, QVariantMap, QStringList)));
    emit sessionFound();
}

void DesktopManager::handlePrepareForSleep(bool start)
{
    // Resuming says nothing: the lock on suspend already happened.
    if (start)
        emit systemSleepNotification();
}

void DesktopManager::handleSessionProperties(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    if (interface != sessionInterface)
        return;
    // The session leaving the seat's foreground is another user taking over.
    if (changed.contains("Active") && !changed.value("Active").toBool())
        emit fastuserSwitchingNotification();
    // Screen lockers that lock on their own only set the hint; no Lock signal is sent.
    if (changed.value("LockedHint").toBool())
        emit systemLockNotification();
}
