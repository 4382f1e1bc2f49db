#include "shell/platform/DesktopManager.h"

#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// A login manager on a private bus: it names the caller's session and sends
// the signals that the real one sends.
class FakeLogin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLogin(const QDBusConnection& bus) : bus_(bus) {}

    void sendSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& args)
    {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
        message.setArguments(args);
        QVERIFY(bus_.send(message));
    }

public slots:
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath("/org/freedesktop/login1/session/c1"); }

private:
    QDBusConnection bus_;
};

class DesktopManagerTest : public QObject {
    Q_OBJECT

    QProcess daemon_;
    QString address_;
    std::unique_ptr<FakeLogin> login_;

private slots:
    void initTestCase()
    {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        QVERIFY(daemon_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(daemon_.canReadLine(), 10000);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        QDBusConnection service = QDBusConnection::connectToBus(address_, "login");
        QVERIFY(service.isConnected());
        login_ = std::make_unique<FakeLogin>(service);
        QVERIFY(service.registerObject("/org/freedesktop/login1", login_.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService("org.freedesktop.login1"));
    }

    void cleanupTestCase()
    {
        login_.reset();
        daemon_.kill();
        daemon_.waitForFinished();
    }

    void eventsOfTheOwnSession()
    {
        DesktopManager manager(QDBusConnection::connectToBus(address_, "client"));
        QVERIFY(manager.isListening());
        QSignalSpy found(&manager, &DesktopManager::sessionFound);
        QVERIFY(found.wait(5000));
        QCOMPARE(manager.sessionPath(), QString("/org/freedesktop/login1/session/c1"));

        QSignalSpy lock(&manager, &DesktopManager::systemLockNotification);
        QSignalSpy sleep(&manager, &DesktopManager::systemSleepNotification);
        QSignalSpy awake(&manager, &DesktopManager::systemAwakeNotification);
        QSignalSpy switched(&manager, &DesktopManager::fastuserSwitchingNotification);
        const QString session = "/org/freedesktop/login1/session/c1";
        const QString manager1 = "/org/freedesktop/login1";
        login_->sendSignal("/org/freedesktop/login1/session/c2", "org.freedesktop.login1.Session", "Lock", {});
        login_->sendSignal(session, "org.freedesktop.login1.Session", "Unlock", {});
        login_->sendSignal(session, "org.freedesktop.login1.Session", "Lock", {});
        login_->sendSignal(manager1, "org.freedesktop.login1.Manager", "PrepareForSleep", {false});
        login_->sendSignal(manager1, "org.freedesktop.login1.Manager", "PrepareForSleep", {true});
        login_->sendSignal(session, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                           {"org.freedesktop.login1.Session", QVariantMap{{"Active", true}}, QStringList()});
        login_->sendSignal(session, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                           {"org.freedesktop.login1.Session", QVariantMap{{"Active", false}}, QStringList()});
        QTRY_COMPARE(switched.count(), 1);
        QCOMPARE(lock.count(), 1);
        QCOMPARE(sleep.count(), 1);
        QCOMPARE(awake.count(), 0);
    }

    void withoutABusNothingIsHeard()
    {
        DesktopManager manager(QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "none"));
        QVERIFY(!manager.isListening());
    }
};

QTEST_MAIN(DesktopManagerTest)
#include "tst_DesktopManager.moc"
