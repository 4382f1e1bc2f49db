/*
 * Checks how DesktopManager finds its login session over D-Bus and turns the signals of that
 * session into Qt signals. A private bus daemon, started once for the class, carries a fake login
 * service, and each test on that bus gives its manager a connection name of its own. Such a test
 * waits for sessionFound, then for the match rules to reach the bus, and only then sends signals,
 * because earlier ones could be lost. Another test starts a second daemon with the python-dbusmock
 * login manager, and the last one has no bus at all.
 */
#include "shell/platform/DesktopManager.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// A login manager on a private bus: it names the caller's session and sends
// the signals that the real one sends.
class FakeLogin : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLogin(const QDBusConnection& bus) : bus_(bus) {}

    // Builds the message by hand, so it can come from any path and interface, such as another
    // session or the standard properties interface, without an object being registered there.
    void sendSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& args)
    {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
        message.setArguments(args);
        QVERIFY(bus_.send(message));
    }

    // Whether the caller's process belongs to a session, as it does when started from the desktop.
    bool callerInSession = true;

public slots:
    // Ignores the process id: any caller is in session c1, or in none when callerInSession is
    // false.
    QDBusObjectPath GetSessionByPID(uint)
    {
        if (!callerInSession) {
            // After an error reply Qt does not send the slot's return value, so the empty path
            // below never reaches the caller.
            sendErrorReply("org.freedesktop.login1.NoSessionForPID", "PID does not belong to any known session");
            return {};
        }
        return QDBusObjectPath("/org/freedesktop/login1/session/c1");
    }
    QDBusObjectPath GetSession(const QString& id)
    {
        // Gives c7 the path ending in /c7 and auto the one ending in /_auto. The copy is needed
        // because replace() changes the string it is called on.
        return QDBusObjectPath("/org/freedesktop/login1/session/" + QString(id).replace("auto", "_auto"));
    }

private:
    QDBusConnection bus_;
};

// Match rules go to the bus without waiting for its answer, so a signal sent at once from
// another connection can overtake them; a call on the manager's connection returns only
// after the bus has taken its earlier rules.
void waitForMatchRules(const QString& address, const QString& name)
{
    // connectToBus() returns the existing connection when the name is already in use, so the name
    // must be the one given to the manager. The answer is ignored; only the blocking round trip
    // matters.
    QDBusConnection::connectToBus(address, name).interface()->isServiceRegistered("org.freedesktop.login1");
}

class DesktopManagerTest : public QObject {
    Q_OBJECT

    QProcess daemon_;
    QString address_;
    // Created late because it needs a connection to the daemon, which does not run before
    // initTestCase.
    std::unique_ptr<FakeLogin> login_;

private slots:
    void initTestCase()
    {
        // Without forking, the daemon stays the child that kill() reaches later. It prints its
        // address to descriptor 1, its standard output, where the next lines read it.
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        QVERIFY(daemon_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(daemon_.canReadLine(), 10000);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        QDBusConnection service = QDBusConnection::connectToBus(address_, "login");
        QVERIFY(service.isConnected());
        login_ = std::make_unique<FakeLogin>(service);
        // The object is registered before the service name, so a client that sees the name can
        // call the object at once.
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
        // The spy is attached after construction, so this passes only if the manager reports its
        // session later, from the event loop, and not inside its constructor.
        QVERIFY(found.wait(5000));
        QCOMPARE(manager.sessionPath(), QString("/org/freedesktop/login1/session/c1"));
        waitForMatchRules(address_, "client");

        QSignalSpy lock(&manager, &DesktopManager::systemLockNotification);
        QSignalSpy sleep(&manager, &DesktopManager::systemSleepNotification);
        QSignalSpy awake(&manager, &DesktopManager::systemAwakeNotification);
        QSignalSpy switched(&manager, &DesktopManager::fastuserSwitchingNotification);
        const QString session = "/org/freedesktop/login1/session/c1";
        const QString manager1 = "/org/freedesktop/login1";
        // The signals that must count are mixed with ones that must not: the Lock of session c2,
        // the Unlock, a PrepareForSleep(false) with no sleep before it, and Active turning true.
        login_->sendSignal("/org/freedesktop/login1/session/c2", "org.freedesktop.login1.Session", "Lock", {});
        login_->sendSignal(session, "org.freedesktop.login1.Session", "Unlock", {});
        login_->sendSignal(session, "org.freedesktop.login1.Session", "Lock", {});
        login_->sendSignal(manager1, "org.freedesktop.login1.Manager", "PrepareForSleep", {false});
        login_->sendSignal(manager1, "org.freedesktop.login1.Manager", "PrepareForSleep", {true});
        login_->sendSignal(session, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                           {"org.freedesktop.login1.Session", QVariantMap{{"Active", true}}, QStringList()});
        login_->sendSignal(session, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                           {"org.freedesktop.login1.Session", QVariantMap{{"Active", false}}, QStringList()});
        // Active turning false was sent last, and the bus keeps the order of one sender's
        // messages. Once it is counted the earlier signals have been handled, so the lock count
        // can be compared without waiting.
        QTRY_COMPARE(switched.count(), 1);
        QCOMPARE(lock.count(), 1);
        login_->sendSignal(session, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                           {"org.freedesktop.login1.Session", QVariantMap{{"LockedHint", false}}, QStringList()});
        login_->sendSignal(session, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                           {"org.freedesktop.login1.Session", QVariantMap{{"LockedHint", true}}, QStringList()});
        // One from the Lock signal and one from LockedHint turning true; the false before it adds
        // nothing.
        QTRY_COMPARE(lock.count(), 2);
        QCOMPARE(sleep.count(), 1);
        QCOMPARE(awake.count(), 0);
    }

    // An empty id stands for an environment without XDG_SESSION_ID. The expected paths are the
    // ones FakeLogin::GetSession builds for c7 and auto.
    void outsideTheSessionTheNamedOrDisplaySessionIsUsed_data()
    {
        QTest::addColumn<QByteArray>("sessionId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("named by the environment") << QByteArray("c7") << "/org/freedesktop/login1/session/c7";
        QTest::newRow("the user's display session") << QByteArray() << "/org/freedesktop/login1/session/_auto";
    }

    void outsideTheSessionTheNamedOrDisplaySessionIsUsed()
    {
        QFETCH(QByteArray, sessionId);
        QFETCH(QString, expected);
        // qgetenv() returns a null array for an unset variable, which tells the code below whether
        // to unset it again or put the old value back.
        const QByteArray saved = qgetenv("XDG_SESSION_ID");
        sessionId.isEmpty() ? qunsetenv("XDG_SESSION_ID") : qputenv("XDG_SESSION_ID", sessionId);
        login_->callerInSession = false;
        // Each row needs its own connection name, outsidec7 and outside, since a name used before
        // would bring back the earlier connection.
        DesktopManager manager(QDBusConnection::connectToBus(address_, "outside" + QString::fromLatin1(sessionId)));
        QSignalSpy found(&manager, &DesktopManager::sessionFound);
        // Kept in a variable because a failing QVERIFY returns at once and would leave the changed
        // environment and callerInSession to the tests that follow.
        const bool heard = found.wait(5000);
        login_->callerInSession = true;
        saved.isNull() ? qunsetenv("XDG_SESSION_ID") : qputenv("XDG_SESSION_ID", saved);
        QVERIFY(heard);
        QCOMPARE(manager.sessionPath(), expected);
        waitForMatchRules(address_, "outside" + QString::fromLatin1(sessionId));

        QSignalSpy lock(&manager, &DesktopManager::systemLockNotification);
        login_->sendSignal(expected, "org.freedesktop.login1.Session", "Lock", {});
        QVERIFY(lock.wait(5000));
    }

    // The packaged login-manager mock: its session comes from the environment's session id.
    void withTheLoginManagerMock()
    {
        // The import ends with exit code 0 only if the module is there; otherwise the test is
        // skipped, not failed.
        if (!QFile::exists("/usr/bin/python3") || QProcess::execute("/usr/bin/python3", {"-c", "import dbusmock"}) != 0)
            QSKIP("python3-dbusmock is not installed");
        QProcess daemon;
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        QVERIFY(daemon.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(daemon.canReadLine(), 10000);
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        QProcess mock;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Sends the mock to this test's own daemon instead of the session bus of the user running
        // the tests.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        mock.setProcessEnvironment(environment);
        mock.start("/usr/bin/python3", {"-m", "dbusmock", "--session", "--template", "logind"});
        QVERIFY(mock.waitForStarted());
        QDBusConnection bus = QDBusConnection::connectToBus(address, "mocked");
        // A started process has not necessarily claimed its name on the bus yet, and the control
        // calls below need it.
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered("org.freedesktop.login1"), 10000);
        QDBusInterface control("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock", bus);
        // The session has to exist before the manager looks for it.
        QVERIFY(control.call("AddSession", "c9", "seat0", uint(1000), "tester", true).type() !=
                QDBusMessage::ErrorMessage);

        const QByteArray saved = qgetenv("XDG_SESSION_ID");
        qputenv("XDG_SESSION_ID", "c9");
        DesktopManager manager(bus);
        QSignalSpy found(&manager, &DesktopManager::sessionFound);
        const bool heard = found.wait(5000);
        saved.isNull() ? qunsetenv("XDG_SESSION_ID") : qputenv("XDG_SESSION_ID", saved);
        QVERIFY(heard);
        QCOMPARE(manager.sessionPath(), QString("/org/freedesktop/login1/session/c9"));

        QSignalSpy lock(&manager, &DesktopManager::systemLockNotification);
        QSignalSpy sleep(&manager, &DesktopManager::systemSleepNotification);
        QDBusInterface session("org.freedesktop.login1", manager.sessionPath(), "org.freedesktop.login1.Session", bus);
        // No wait for match rules is needed: this call uses the manager's own connection, so the
        // bus takes the rules sent earlier on it before it passes the call to the mock.
        session.call("Lock");
        QTRY_COMPARE(lock.count(), 1);
        session.call("SetLockedHint", true);
        QTRY_COMPARE(lock.count(), 2);
        // The "b" is the D-Bus type code for a boolean and describes the single argument in the
        // list.
        control.call("EmitSignal", "org.freedesktop.login1.Manager", "PrepareForSleep", "b", QVariantList{true});
        QTRY_COMPARE(sleep.count(), 1);

        mock.kill();
        mock.waitForFinished();
        daemon.kill();
        daemon.waitForFinished();
    }

    void withoutABusNothingIsHeard()
    {
        // Nothing listens at this address, so the connection is never established; the manager
        // must still be constructed normally and report that it is not listening.
        DesktopManager manager(QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "none"));
        QVERIFY(!manager.isListening());
    }
};

QTEST_MAIN(DesktopManagerTest)
#include "tst_DesktopManager.moc"
