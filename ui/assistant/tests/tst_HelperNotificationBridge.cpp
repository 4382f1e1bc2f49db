#include "assistant/bridge/HelperNotificationBridge.h"

#include "ChannelRecorder.h"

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
        connect(
            &bridge, &HelperNotificationBridge::helperNotification, this, [&] { emittedOn = QThread::currentThread(); },
            Qt::DirectConnection);
        std::thread worker([&bridge] { bridge.postHelperNotification("show_logins", "{}", "c1"); });
        worker.join();
        QTRY_VERIFY_WITH_TIMEOUT(emittedOn, 5000);
        QCOMPARE(emittedOn, QCoreApplication::instance()->thread());
    }

    // Text that is not JSON is dropped, not thrown; an array stays an array.
    void dataKinds()
    {
        HelperNotificationBridge bridge(false);
        QSignalSpy helper(&bridge, &HelperNotificationBridge::helperNotification);
        bridge.postHelperNotification("broken", "{not json", "c1");
        bridge.postHelperNotification("list", "[1,2]", "c1");
        QTRY_COMPARE_WITH_TIMEOUT(helper.count(), 1, 5000);
        QTest::qWait(300);
        QCOMPARE(helper.count(), 1);
        QVERIFY(helper.at(0).at(1).value<SecureJson>().is_array());
    }

    // Answers reach the channel as compact JSON with their UTF-8 unescaped; one
    // holding a text that is not UTF-8 fails and reaches nobody, rather than an altered text.
    void answersToTheChannel_data()
    {
        QTest::addColumn<QByteArray>("pin");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("heard");
        QTest::newRow("digits") << QByteArray("4711") << true << R"(pin_entered c1 {"pin":"4711"})";
        QTest::newRow("non-ASCII") << QByteArray("f\xc3\xbcnf") << true
                                   << QString::fromUtf8("pin_entered c1 {\"pin\":\"f\xc3\xbcnf\"}");
        QTest::newRow("not UTF-8") << QByteArray("47\xff\xfe") << false << "";
        QTest::newRow("cut in a character") << QByteArray("f\xc3") << false << "";
    }
    void answersToTheChannel()
    {
        QFETCH(QByteArray, pin);
        QFETCH(bool, sent);
        QFETCH(QString, heard);
        ChannelRecorder::instance().take();
        HelperNotificationBridge bridge(false);
        SecureJson data = SecureJson::object();
        data["pin"] = Kelvra::SecureString(pin.constData(), size_t(pin.size()));
        QCOMPARE(bridge.notifyHelper("pin_entered", data, "c1"), sent);
        QCOMPARE(ChannelRecorder::instance().take(), sent ? QStringList{heard} : QStringList());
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
