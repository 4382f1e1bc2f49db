#include "shell/bridge/NotificationManagerUI.h"

#include "utils/SecureMemory.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <thread>

namespace {

// Counts the timers whose shot is delivered on the GUI thread, and keeps those not yet deleted.
class TimerWatch : public QObject {
public:
    int fired = 0;
    QSet<QObject*> live;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched) && !live.contains(watched)) {
            live.insert(watched);
            ++fired;
            connect(watched, &QObject::destroyed, this, [this](QObject* gone) { live.remove(gone); });
        }
        return false;
    }
};

} // namespace

class NotificationManagerUITest : public QObject {
    Q_OBJECT
private slots:
    // Even on the GUI thread an event is emitted on a later pass of the event loop.
    void nothingInsideThePublishersCall()
    {
        NotificationManagerUI events;
        QSignalSpy plain(&events, &NotificationManagerUI::notification);
        QSignalSpy secure(&events, &NotificationManagerUI::notificationSecure);
        events.notify("reload", "item", "{}", "v1");
        events.notifySecure("token", "sync", "{}", "v1");
        QCOMPARE(plain.count(), 0);
        QCOMPARE(secure.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(plain.count(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(secure.count(), 1, 5000);
    }

    void workerEventsArriveOnTheGuiThread()
    {
        NotificationManagerUI events;
        QThread* plainOn = nullptr;
        QThread* secureOn = nullptr;
        connect(
            &events, &NotificationManagerUI::notification, this, [&] { plainOn = QThread::currentThread(); },
            Qt::DirectConnection);
        connect(
            &events, &NotificationManagerUI::notificationSecureData, this, [&] { secureOn = QThread::currentThread(); },
            Qt::DirectConnection);
        std::thread worker([&events] {
            events.notify("reload", "item", "{}", "v1");
            events.notifySecure("token", "sync", "{}", "v1");
        });
        worker.join();
        QTRY_VERIFY_WITH_TIMEOUT(plainOn && secureOn, 5000);
        QCOMPARE(plainOn, QCoreApplication::instance()->thread());
        QCOMPARE(secureOn, QCoreApplication::instance()->thread());
    }

    // Plain data is an object or empty; secure data keeps an array as an array.
    void dataKinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonObject>("plain");
        QTest::addColumn<QJsonValue>("secure");
        const QJsonObject one{{"a", 1}};
        QTest::newRow("object") << R"({"a":1})" << one << QJsonValue(one);
        QTest::newRow("empty object") << "{}" << QJsonObject() << QJsonValue(QJsonObject());
        QTest::newRow("no text") << "" << QJsonObject() << QJsonValue(QJsonObject());
        QTest::newRow("array") << "[1,2]" << QJsonObject() << QJsonValue(QJsonArray{1, 2});
        QTest::newRow("not JSON") << "{oops" << QJsonObject() << QJsonValue(QJsonObject());
    }

    void dataKinds()
    {
        QFETCH(QString, text);
        QFETCH(QJsonObject, plain);
        QFETCH(QJsonValue, secure);
        NotificationManagerUI events;
        QSignalSpy plainSpy(&events, &NotificationManagerUI::notification);
        QSignalSpy secureSpy(&events, &NotificationManagerUI::notificationSecureData);
        QSignalSpy secureObjects(&events, &NotificationManagerUI::notificationSecure);
        events.notify("n", "t", text, "v");
        events.notifySecure("n", "t", Kelvra::SecureString(text.toUtf8().constData()), "v");
        QTRY_COMPARE_WITH_TIMEOUT(plainSpy.count(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(secureSpy.count(), 1, 5000);
        QCOMPARE(plainSpy.at(0).at(2).toJsonObject(), plain);
        QCOMPARE(secureSpy.at(0).at(2).value<QJsonValue>(), secure);
        QCOMPARE(secureSpy.at(0).at(3).toString(), QString("v"));
        // Those who take an object get the object or an empty one.
        QCOMPARE(secureObjects.at(0).at(2).toJsonObject(), secure.toObject());
    }

    // Secure data is read before the call returns and only from the caller's
    // wiped buffer: wiping it right after the call leaves the event whole.
    void secureDataIsReadInPlace()
    {
        NotificationManagerUI events;
        QSignalSpy secure(&events, &NotificationManagerUI::notificationSecure);
        Kelvra::SecureString data(R"({"token":"s3cr3t-t0ken","n":7})");
        const char* const before = data.data();
        events.notifySecure("token", "sync", data, "v1");
        QCOMPARE(data.data(), before);
        QCOMPARE(data, Kelvra::SecureString(R"({"token":"s3cr3t-t0ken","n":7})"));
        Kelvra::secureZero(&data[0], data.size());
        data.clear();
        QTRY_COMPARE_WITH_TIMEOUT(secure.count(), 1, 5000);
        const QJsonObject delivered = secure.at(0).at(2).toJsonObject();
        QCOMPARE(delivered.value("token").toString(), QString("s3cr3t-t0ken"));
        QCOMPARE(delivered.value("n").toInt(), 7);
    }

    // Every event's timer fires once and is deleted: none is left behind.
    void manyEventsLeaveNoTimers()
    {
        TimerWatch watch;
        qApp->installEventFilter(&watch);
        NotificationManagerUI events;
        QSignalSpy plain(&events, &NotificationManagerUI::notification);
        QSignalSpy secure(&events, &NotificationManagerUI::notificationSecure);
        constexpr int kEvents = 200;
        std::thread worker([&events] {
            for (int i = 0; i < kEvents / 2; ++i)
                events.notify("reload", "item", "{}", "v1");
        });
        for (int i = 0; i < kEvents / 2; ++i)
            events.notifySecure("token", "sync", "{}", "v1");
        worker.join();
        QTRY_COMPARE_WITH_TIMEOUT(plain.count() + secure.count(), kEvents, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(watch.live.isEmpty(), 5000);
        QCOMPARE(watch.fired, kEvents);
        QTest::qWait(50);
        QCOMPARE(plain.count() + secure.count(), kEvents);
        qApp->removeEventFilter(&watch);
    }

    // Events still queued when the relay goes are dropped.
    void eventsAfterTheRelayAreDropped()
    {
        int received = 0;
        {
            NotificationManagerUI events;
            connect(&events, &NotificationManagerUI::notification, this, [&] { ++received; });
            events.notify("reload", "item", "{}", "v1");
        }
        QTest::qWait(50);
        QCOMPARE(received, 0);
    }
};

QTEST_GUILESS_MAIN(NotificationManagerUITest)
#include "tst_NotificationManagerUI.moc"
