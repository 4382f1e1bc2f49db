#include "assistant/bridge/HelperNotificationBridge.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <thread>

class HelperNotificationBridgeTest : public QObject {
    Q_OBJECT
private slots:
    // Published on the GUI thread, emitted about 200 ms later, never inside the call.
    void assistantNotificationsWait200ms()
    {
        HelperNotificationBridge bridge(false);
        QSignalSpy spy(&bridge, &HelperNotificationBridge::helperNotification);
        QElapsedTimer clock;
        clock.start();
        bridge.postHelperNotification("ask_pin_user", R"({"a":1})", "c1");
        QCOMPARE(spy.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
        QVERIFY2(clock.elapsed() >= 195, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(spy.at(0).at(0).toString(), QString("ask_pin_user"));
        QCOMPARE(QString::fromStdString(SecureJsonText::dump(spy.at(0).at(1).value<SecureJson>())),
                 QString(R"({"a":1})"));
        QCOMPARE(spy.at(0).at(2).toString(), QString("c1"));
    }

    // Published on a worker thread, received on the GUI thread.
    void eventsFromWorkersArriveOnTheGuiThread()
    {
        HelperNotificationBridge bridge(false);
        QThread* emittedOn = nullptr;
        QThread* secureOn = nullptr;
        connect(
            &bridge, &HelperNotificationBridge::helperNotification, this, [&] { emittedOn = QThread::currentThread(); },
            Qt::DirectConnection);
        connect(
            &bridge, &HelperNotificationBridge::notificationSecure, this, [&] { secureOn = QThread::currentThread(); },
            Qt::DirectConnection);
        std::thread worker([&bridge] {
            bridge.postHelperNotification("show_logins", "{}", "c1");
            bridge.postSecureEvent("token", "sync", "[1,2]", "primary");
        });
        worker.join();
        QTRY_VERIFY_WITH_TIMEOUT(emittedOn && secureOn, 5000);
        QCOMPARE(emittedOn, QCoreApplication::instance()->thread());
        QCOMPARE(secureOn, QCoreApplication::instance()->thread());
    }

    // A secure event's array stays an array; text that is not JSON is dropped, not thrown.
    void dataKinds()
    {
        HelperNotificationBridge bridge(false);
        QSignalSpy secure(&bridge, &HelperNotificationBridge::notificationSecure);
        QSignalSpy helper(&bridge, &HelperNotificationBridge::helperNotification);
        bridge.postSecureEvent("token", "sync", "[1,2]", "primary");
        bridge.postHelperNotification("broken", "{not json", "c1");
        bridge.postSecureEvent("broken", "sync", "", "primary");
        QTRY_COMPARE_WITH_TIMEOUT(secure.count(), 1, 5000);
        QTest::qWait(300);
        QCOMPARE(secure.count(), 1);
        QVERIFY(secure.at(0).at(2).value<SecureJson>().is_array());
        QCOMPARE(helper.count(), 0);
    }

    // Events still queued when the bridge goes are dropped.
    void eventsAfterTheBridgeAreDropped()
    {
        int received = 0;
        {
            HelperNotificationBridge bridge(false);
            connect(&bridge, &HelperNotificationBridge::helperNotification, this, [&] { ++received; });
            bridge.postHelperNotification("x", "{}", "c1");
        }
        QTest::qWait(300);
        QCOMPARE(received, 0);
    }
};

QTEST_GUILESS_MAIN(HelperNotificationBridgeTest)
#include "tst_HelperNotificationBridge.moc"
