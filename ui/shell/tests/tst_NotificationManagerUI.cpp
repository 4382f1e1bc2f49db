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

#include <atomic>
#include <cstring>
#include <malloc.h>
#include <stdexcept>
#include <thread>

extern "C" void __libc_free(void*);

namespace {

// Every block freed while a needle is set is searched for it: a copy of a
// secret text that was made and released unwiped is counted.
struct FreedCopies {
    std::atomic<const char*> needle{nullptr};
    size_t needleSize = 0;
    std::atomic<int> found{0};
};
FreedCopies g_freed;

} // namespace

extern "C" void free(void* block)
{
    const char* needle = g_freed.needle.load();
    if (block && needle) {
        const size_t size = malloc_usable_size(block);
        if (memmem(block, size, needle, g_freed.needleSize))
            ++g_freed.found;
    }
    __libc_free(block);
}

namespace {

// Counts the freed copies of `text`, as bytes or as UTF-16, while it lives.
class CopyWatch {
public:
    explicit CopyWatch(const char* text)
    {
        const size_t n = strlen(text);
        for (size_t i = 0; i < n; ++i) {
            utf16_[2 * i] = text[i];
            utf16_[2 * i + 1] = 0;
        }
        utf16Size_ = 2 * n;
        text_ = text;
        textSize_ = n;
    }
    ~CopyWatch() { g_freed.needle = nullptr; }
    // Watches for the bytes first, then for the UTF-16 text; the counts add up.
    void watchBytes()
    {
        g_freed.needleSize = textSize_;
        g_freed.needle = text_;
    }
    void watchUtf16()
    {
        g_freed.needle = nullptr;
        g_freed.needleSize = utf16Size_;
        g_freed.needle = utf16_;
    }
    int found() const { return g_freed.found.load(); }

private:
    const char* text_ = nullptr;
    size_t textSize_ = 0;
    char utf16_[256] = {};
    size_t utf16Size_ = 0;
};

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
        QTest::addColumn<bool>("secureRefused"); // the secure call throws and queues nothing
        QTest::newRow("object") << R"({"a":1})" << one << QJsonValue(one) << false;
        QTest::newRow("empty object") << "{}" << QJsonObject() << QJsonValue(QJsonObject()) << false;
        QTest::newRow("no text") << "" << QJsonObject() << QJsonValue() << true;
        QTest::newRow("array") << "[1,2]" << QJsonObject() << QJsonValue(QJsonArray{1, 2}) << false;
        QTest::newRow("not JSON") << "{oops" << QJsonObject() << QJsonValue() << true;
        QTest::newRow("cut short") << R"({"a":)" << QJsonObject() << QJsonValue() << true;
    }

    void dataKinds()
    {
        QFETCH(QString, text);
        QFETCH(QJsonObject, plain);
        QFETCH(QJsonValue, secure);
        QFETCH(bool, secureRefused);
        NotificationManagerUI events;
        QSignalSpy plainSpy(&events, &NotificationManagerUI::notification);
        QSignalSpy secureSpy(&events, &NotificationManagerUI::notificationSecureData);
        QSignalSpy secureObjects(&events, &NotificationManagerUI::notificationSecure);
        events.notify("n", "t", text, "v");
        const Kelvra::SecureString secureText(text.toUtf8().constData());
        if (secureRefused) {
            try {
                events.notifySecure("n", "t", secureText, "v");
                QFAIL("data that is not JSON was taken");
            } catch (const std::invalid_argument& error) {
                // The error names the event, never its data.
                QVERIFY(QString(error.what()).contains("secure event n"));
                if (!text.isEmpty())
                    QVERIFY(!QString(error.what()).contains(text));
            }
            QTRY_COMPARE_WITH_TIMEOUT(plainSpy.count(), 1, 5000);
            QCOMPARE(plainSpy.at(0).at(2).toJsonObject(), plain);
            QTest::qWait(20);
            QCOMPARE(secureSpy.count() + secureObjects.count(), 0);
            return;
        }
        events.notifySecure("n", "t", secureText, "v");
        QTRY_COMPARE_WITH_TIMEOUT(plainSpy.count(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(secureSpy.count(), 1, 5000);
        QCOMPARE(plainSpy.at(0).at(2).toJsonObject(), plain);
        QCOMPARE(secureSpy.at(0).at(2).value<QJsonValue>(), secure);
        QCOMPARE(secureSpy.at(0).at(3).toString(), QString("v"));
        // Those who take an object get the object or an empty one.
        QCOMPARE(secureObjects.at(0).at(2).toJsonObject(), secure.toObject());
    }

    // Secure data is read before the call returns, from the caller's buffer:
    // no copy of the text is made and released unwiped, as bytes or as UTF-16,
    // neither in the call nor in the delivery; wiping the buffer right after
    // the call leaves the event whole.
    void secureDataIsReadInPlace()
    {
        NotificationManagerUI events;
        QSignalSpy secure(&events, &NotificationManagerUI::notificationSecure);
        static const char kText[] = R"({"token":"s3cr3t-t0ken","n":7})";
        Kelvra::SecureString data(kText);
        CopyWatch watch(kText);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 0)
                watch.watchBytes();
            else
                watch.watchUtf16();
            events.notifySecure("token", "sync", data, "v1");
            QTRY_COMPARE_WITH_TIMEOUT(secure.count(), pass + 1, 5000);
        }
        QCOMPARE(watch.found(), 0);
        events.notifySecure("token", "sync", data, "v1");
        Kelvra::secureZero(&data[0], data.size());
        data.clear();
        QTRY_COMPARE_WITH_TIMEOUT(secure.count(), 3, 5000);
        const QJsonObject delivered = secure.at(2).at(2).toJsonObject();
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
