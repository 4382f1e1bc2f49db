#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

// Session and power events of the desktop for the auto-lock: suspend and the
// session's lock and hand-over come from the login manager over the system bus.
class DesktopManager : public QObject {
    Q_OBJECT
public:
    explicit DesktopManager(QObject* parent = nullptr);
    // The login manager on the given bus; the session is the caller's own.
    DesktopManager(const QDBusConnection& bus, QObject* parent = nullptr);

    // Whether the login manager's events can reach this process.
    bool isListening() const { return listening_; }
    QString sessionPath() const { return sessionPath_; }

signals:
    void systemLockNotification();
    void systemSleepNotification();
    void systemAwakeNotification();
    void systemScreensaverActivated();
    void fastuserSwitchingNotification();
    void applicationDidHideNotification();
    void accentColorChanged();
    // The caller's own session is known; its lock and hand-over are heard from now on.
    void sessionFound();

private slots:
    void handleSession(const QDBusObjectPath& path);
    void askForOwnSession(const QDBusError& error);
    void handlePrepareForSleep(bool start);
    void handleSessionProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    QDBusConnection bus_;
    QString sessionPath_;
    bool listening_ = false;
};
