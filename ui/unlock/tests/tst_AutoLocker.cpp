/*
 * Runs AutoLocker on a clock moved by hand and an idle reading set by hand, so that minutes of
 * waiting pass at once and every time-out falls on an exact millisecond. Settings reach it through
 * a scripted core reply that SecurePreferences loads on refresh(). A typical test loads settings,
 * calls appUnlocked() to arm the timer, advances the clock or raises a desktop event, then
 * compares armedMillis() and the number of locknow signals. Since a spy counts from its creation,
 * it is made before the step it measures.
 */
#include "FakeBridge.h"

#include "unlock/lock/AutoLocker.h"
#include "unlock/prefs/SecurePreferences.h"

#include "shell/platform/DesktopManager.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

} // namespace

class AutoLockerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeBridge> fake;
    std::unique_ptr<SecurePreferences> prefs;
    std::unique_ptr<DesktopManager> desktop;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<AutoLocker> locker;
    // Read through the lambda handed to the locker, so a new value counts from the locker's next
    // reading.
    int idleSeconds = 0;

    // The reply has to be in place before refresh(), which reads it. A second call replaces the
    // settings while the locker runs.
    void loadSettings(const QJsonObject& stored)
    {
        fake->core->reply("settings/get_security_settings", storedSettings(stored));
        prefs->refresh();
    }

private slots:
    void init()
    {
        fake = std::make_unique<FakeBridge>();
        fake->core->reply("settings/set_string_for_key", QJsonObject{{"success", true}});
        prefs = std::make_unique<SecurePreferences>(&fake->bridge);
        // A bus that is not there: the test raises the session's events itself.
        desktop = std::make_unique<DesktopManager>(QDBusConnection("kelvra-no-bus"));
        clock = std::make_unique<ManualClock>();
        idleSeconds = 0;
        locker = std::make_unique<AutoLocker>(prefs.get(), desktop.get(), clock.get(), [this] { return idleSeconds; });
    }
    void cleanup()
    {
        // The locker goes first because it holds plain pointers to the other three, and the
        // preferences go before the bridge they were built on.
        locker.reset();
        desktop.reset();
        clock.reset();
        prefs.reset();
        fake.reset();
    }

    void firstLockOfARunEmitsOnceAndDropsTheTimer()
    {
        QSignalSpy lock(locker.get(), &AutoLocker::locknow);
        locker->handleLock(false);
        QCOMPARE(locker->armedMillis(), 60000);
        locker->appLocked();
        locker->appLocked();
        QCOMPARE(lock.count(), 1);
        // -1 means that no timer is armed.
        QCOMPARE(locker->armedMillis(), -1);
        // The lock coming back through handleLock adds nothing.
        locker->handleLock(true);
        QCOMPARE(lock.count(), 1);
    }

    void systemIdleModeRearmsForTheRest()
    {
        loadSettings({{"SP_AUTO_LOCK_INACTIVITY_DESKTOP", "1"}, {"SP_IN_ACTIVITY_INTERVAL", "5"}});
        QSignalSpy lock(locker.get(), &AutoLocker::locknow);
        locker->appUnlocked();
        QCOMPARE(locker->armedMillis(), 300000);
        // 180 s idle of the 300 s allowed leaves 120 s, so the time-out re-arms for 120000 ms
        // instead of locking.
        idleSeconds = 180;
        clock->advance(300000);
        QCOMPARE(locker->armedMillis(), 120000);
        idleSeconds = 300;
        clock->advance(120000);
        QCOMPARE(lock.count(), 1);
    }

    void programIdleModeCountsFromTheLastInput()
    {
        loadSettings({{"SP_AUTO_LOCK_INACTIVITY_DESKTOP", "0"}, {"SP_AUTO_LOCK_INTERVAL", "10"}});
        QSignalSpy lock(locker.get(), &AutoLocker::locknow);
        locker->appUnlocked();
        clock->advance(1000);
        locker->appReceivedSignificantEvent();
        clock->advance(599000);
        // The timer was armed for 600 s at the unlock: 599 s after the input it re-arms for 1 s.
        QCOMPARE(locker->armedMillis(), 1000);
        QCOMPARE(lock.count(), 0);
        // Now 601 s after the unlock and 600 s after the input, which is the full ten minutes.
        clock->advance(1000);
        QCOMPARE(lock.count(), 1);
    }

    void programIdleModeLocksWithoutAnyInput()
    {
        loadSettings({{"SP_AUTO_LOCK_INACTIVITY_DESKTOP", "0"}, {"SP_AUTO_LOCK_INTERVAL", "2"}});
        QSignalSpy lock(locker.get(), &AutoLocker::locknow);
        // The unlock itself starts the count: with no input after it, 2 minutes end at 120000 ms.
        locker->appUnlocked();
        clock->advance(120000);
        QCOMPARE(lock.count(), 1);
    }

    void storedZeroIntervalsStillWaitAMinute()
    {
        loadSettings({{"SP_AUTO_LOCK_INACTIVITY_DESKTOP", "0"}, {"SP_AUTO_LOCK_INTERVAL", "0"}});
        QSignalSpy lock(locker.get(), &AutoLocker::locknow);
        locker->appUnlocked();
        // A stored 0 is raised to one minute, otherwise the program would lock as soon as it was
        // unlocked.
        QCOMPARE(locker->armedMillis(), 60000);
        clock->advance(59000);
        QCOMPARE(lock.count(), 0);
    }

    // Only the interval of the mode in use restarts the timer.
    void intervalChangeRestartsTheTimerOnlyInItsMode()
    {
        loadSettings({{"SP_AUTO_LOCK_INACTIVITY_DESKTOP", "1"}, {"SP_IN_ACTIVITY_INTERVAL", "5"}});
        locker->appUnlocked();
        // This is the program idle interval, while system idle mode is in use: the 5 minutes
        // already armed stay.
        prefs->setAutolockInterval(3);
        QCOMPARE(locker->armedMillis(), 300000);
        prefs->setInactivityInterval(7);
        QCOMPARE(locker->armedMillis(), 420000);
        QVERIFY(locker->systemIdleMode());
        // The next time-out measures system idle time again.
        idleSeconds = 0;
        // With system idle time at 0 the full 7 minutes are armed again. Program idle mode would
        // have locked here, as no input came since the unlock.
        clock->advance(420000);
        QCOMPARE(locker->armedMillis(), 420000);
    }

    // The load at the first unlock of a run announces both stored intervals after the mode;
    // the first lock still comes at the interval of the mode in use.
    void theFirstLockOfARunKeepsItsModesInterval_data()
    {
        QTest::addColumn<QString>("systemIdle");
        QTest::addColumn<int>("expectedMillis");
        QTest::newRow("program idle, 1 min; system 30") << "0" << 60000;
        QTest::newRow("system idle, 30 min; program 1") << "1" << 1800000;
    }
    void theFirstLockOfARunKeepsItsModesInterval()
    {
        QFETCH(QString, systemIdle);
        QFETCH(int, expectedMillis);
        // Unlocking before the load means that the mode and both intervals change under a timer
        // already running. Taking the other mode's interval would show at once, for example
        // 1800000 instead of 60000 in the first row.
        locker->appUnlocked();
        const QJsonObject stored{{"SP_AUTO_LOCK_INACTIVITY_DESKTOP", systemIdle},
                                 {"SP_AUTO_LOCK_INTERVAL", systemIdle == "0" ? "1" : "7"},
                                 {"SP_IN_ACTIVITY_INTERVAL", "30"}};
        loadSettings(stored);
        QCOMPARE(locker->systemIdleMode(), systemIdle == "1");
        QCOMPARE(locker->armedMillis(), expectedMillis);
    }

    // Each desktop event locks only with its setting on.
    void desktopEventsFollowTheirSettings_data()
    {
        QTest::addColumn<QString>("key");
        // The number picks the signal in the switch of the test below; 3 falls to its default
        // branch.
        QTest::addColumn<int>("event");
        QTest::newRow("session lock") << "SP_AUTO_LOCK_SYSTEM_GETS_LOCKED" << 0;
        QTest::newRow("suspend") << "SP_AUTO_LOCK_SYSTEM_SLEEP" << 1;
        QTest::newRow("user switch") << "SP_AUTO_LOCK_FAST_USER_SWITCH" << 2;
        QTest::newRow("screensaver") << "SP_AUTO_LOCK_SCREENSAVER" << 3;
    }
    void desktopEventsFollowTheirSettings()
    {
        QFETCH(QString, key);
        QFETCH(int, event);
        auto raise = [&] {
            switch (event) {
            case 0:
                emit desktop->systemLockNotification();
                break;
            case 1:
                emit desktop->systemSleepNotification();
                break;
            case 2:
                emit desktop->fastuserSwitchingNotification();
                break;
            default:
                emit desktop->systemScreensaverActivated();
                break;
            }
        };
        QSignalSpy lock(locker.get(), &AutoLocker::locknow);
        raise();
        QCOMPARE(lock.count(), 0); // locked programs hear no lock events
        loadSettings({{key, "0"}});
        locker->appUnlocked();
        raise();
        QCOMPARE(lock.count(), 0);
        // The new setting takes effect without another unlock, so the same event now locks.
        loadSettings({{key, "1"}});
        raise();
        QCOMPARE(lock.count(), 1);
    }

    void wakeUpIsHeardOnlyWhileLockedWithSleepLock()
    {
        QSignalSpy awake(locker.get(), &AutoLocker::systemAwake);
        locker->appUnlocked();
        emit desktop->systemAwakeNotification();
        QCOMPARE(awake.count(), 0);
        // The same wake-up event is passed on now only because the program has been locked in
        // between.
        locker->appLocked();
        emit desktop->systemAwakeNotification();
        QCOMPARE(awake.count(), 1);
    }

    void hidingTheMainWindowLocksOnlyWhenSet()
    {
        QSignalSpy lock(locker.get(), &AutoLocker::locknow);
        loadSettings({{"SP_AUTO_LOCK_MAIN_WINDOW_CLOSED", "0"}});
        locker->appUnlocked();
        locker->onMainWindowsClosed(false);
        QCOMPARE(lock.count(), 0);
        // Loading an empty set brings the default back, which is to lock: the 0 loaded before does
        // not linger.
        loadSettings({});
        // With the argument true nothing locks even though the setting is on; only the call with
        // false does.
        locker->onMainWindowsClosed(true);
        QCOMPARE(lock.count(), 0);
        locker->onMainWindowsClosed(false);
        QCOMPARE(lock.count(), 1);
    }
};

// Qt Test calls init() and cleanup() around each data row too, so no row sees the timer or
// settings of another.
QTEST_MAIN(AutoLockerTest)
#include "tst_AutoLocker.moc"
