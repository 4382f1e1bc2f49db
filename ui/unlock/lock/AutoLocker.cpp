/*
 * Decides when the unlocked program locks: after inactivity, on desktop events or when the main
 * window closes. handleLock drives it: an unlock records the time, connects the desktop signals
 * and arms the timer, while a lock drops the timer and those connections. The triggers meet in
 * lockStep, which emits locknow only if the program is not locked yet. One timer serves two modes,
 * system idle time or the program's own last event, and onTimeout either locks or arms the
 * remainder.
 */
#include "unlock/lock/AutoLocker.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/time/Clock.h"

#include "shell/platform/DesktopManager.h"

#include <algorithm>

namespace {

constexpr qint64 kMinuteMillis = 60000;

// Keeps a stored interval outside the allowed range from reaching the timer.
int boundedMinutes(int minutes)
{
    return std::clamp(minutes, SecurePreferences::kMinInterval, SecurePreferences::kMaxInterval);
}

} // namespace

AutoLocker::AutoLocker(SecurePreferences* securePreferences, DesktopManager* desktopManager, Clock* clock,
                       std::function<int()> systemIdleSeconds, QObject* parent)
    : QObject(parent), securePreferences_(securePreferences), desktopManager_(desktopManager), clock_(clock),
      systemIdleSeconds_(std::move(systemIdleSeconds))
{
    // Settings are copied here and kept current by the connections below; no timer is armed yet.
    SecurePreferences* p = securePreferences_;
    systemIdleMode_ = p->autolockOnInactivity();
    autolockInterval_ = boundedMinutes(p->autolockInterval());
    lockOnMainWindowClosed_ = p->autoLockMainWindowClosed();
    lockOnSleep_ = p->autoLockSystemSleep();
    lockOnScreensaver_ = p->autoLockScreensaver();
    lockOnFastUserSwitch_ = p->autoLockFastUserSwitch();
    lockOnSystemLock_ = p->autoLockSystemGetsLocked();
    connect(p, &SecurePreferences::autolockOnInactivityChanged, this, &AutoLocker::onSystemInactivityCheckboxClicked);
    connect(p, &SecurePreferences::inactivityIntervalChanged, this, &AutoLocker::onSystemInactivityIntervalChanged);
    connect(p, &SecurePreferences::autolockIntervalChanged, this, &AutoLocker::onAutoLockIntervalChanged);
    connect(p, &SecurePreferences::autoLockMainWindowClosedChanged, this,
            [this](bool v) { lockOnMainWindowClosed_ = v; });
    connect(p, &SecurePreferences::autoLockSystemSleepChanged, this, [this](bool v) { lockOnSleep_ = v; });
    connect(p, &SecurePreferences::autoLockScreensaverChanged, this, [this](bool v) { lockOnScreensaver_ = v; });
    connect(p, &SecurePreferences::autoLockFastUserSwitchChanged, this, [this](bool v) { lockOnFastUserSwitch_ = v; });
    connect(p, &SecurePreferences::autoLockSystemLockedChanged, this, [this](bool v) { lockOnSystemLock_ = v; });
}

AutoLocker::~AutoLocker() = default;

void AutoLocker::lockStep()
{
    // Triggers can come together, such as sleep with a system lock; the first sets the flag and
    // the rest emit nothing.
    if (isAppLocked_)
        return;
    isAppLocked_ = true;
    emit locknow();
}

void AutoLocker::arm(qint64 millis)
{
    // An earlier singleShot is not cancelled but outdated: armed as 4 and then again as 5, the
    // first callback finds 4 against 5 and returns.
    const quint64 generation = ++timerGeneration_;
    armedMillis_ = static_cast<int>(std::max<qint64>(0, millis));
    clock_->singleShot(armedMillis_, this, [this, generation] {
        if (generation != timerGeneration_)
            return;
        // Reset first, because onTimeout may arm again and its new value must stay.
        armedMillis_ = -1;
        onTimeout();
    });
}

void AutoLocker::dropTimer()
{
    ++timerGeneration_;
    armedMillis_ = -1;
}

void AutoLocker::connectDesktopLocks()
{
    if (!desktopManager_)
        return;
    // The flags are read when a signal arrives, so a changed preference applies without
    // reconnecting.
    connect(desktopManager_, &DesktopManager::systemSleepNotification, this, [this] {
        if (lockOnSleep_)
            lockStep();
    });
    connect(desktopManager_, &DesktopManager::systemScreensaverActivated, this, [this] {
        if (lockOnScreensaver_)
            lockStep();
    });
    connect(desktopManager_, &DesktopManager::fastuserSwitchingNotification, this, [this] {
        if (lockOnFastUserSwitch_)
            lockStep();
    });
    connect(desktopManager_, &DesktopManager::systemLockNotification, this, [this] {
        if (lockOnSystemLock_)
            lockStep();
    });
}

void AutoLocker::appUnlocked()
{
    isAppLocked_ = false;
    unlockedAt_ = clock_->now();
    // Removes the awake connection made by appLocked, and any earlier lock connections that would
    // otherwise double.
    if (desktopManager_)
        desktopManager_->disconnect(this);
    connectDesktopLocks();
    onSystemInactivityCheckboxClicked(securePreferences_->autolockOnInactivity());
}

void AutoLocker::appLocked()
{
    // Announces a lock that began elsewhere; for one that lockStep began, the flag is already set
    // and nothing is emitted.
    lockStep();
    dropTimer();
    if (!desktopManager_)
        return;
    desktopManager_->disconnect(this);
    if (lockOnSleep_)
        connect(desktopManager_, &DesktopManager::systemAwakeNotification, this, &AutoLocker::systemAwake);
}

void AutoLocker::handleLock(bool isLocked)
{
    if (isLocked)
        appLocked();
    else
        appUnlocked();
}

void AutoLocker::setAppLockState(bool isAppLocked)
{
    if (isAppLocked == isAppLocked_)
        return;
    isAppLocked_ = isAppLocked;
    if (isAppLocked_)
        emit locknow();
}

void AutoLocker::onMainWindowsClosed(bool _isVisible)
{
    if (lockOnMainWindowClosed_ && !_isVisible)
        lockStep();
}

// Only notes the time; the running timer is left alone and onTimeout works out what remains.
void AutoLocker::appReceivedSignificantEvent() { lastSignificantEvent_ = clock_->now(); }

void AutoLocker::onSystemInactivityCheckboxClicked(bool _ischecked)
{
    // A mode change starts a full interval in the new mode, read afresh from the preferences; 5
    // minutes arm 300000 ms.
    dropTimer();
    int minutes = 0;
    if (_ischecked) {
        inactivityInterval_ = boundedMinutes(securePreferences_->inactivityInterval());
        minutes = inactivityInterval_;
    } else {
        autolockInterval_ = boundedMinutes(securePreferences_->autolockInterval());
        minutes = autolockInterval_;
    }
    systemIdleMode_ = _ischecked;
    arm(minutes * kMinuteMillis);
}

// Only the interval of the mode in use restarts the timer: the load at the first unlock
// announces both intervals, and the other mode's would set the first lock's time.
void AutoLocker::onSystemInactivityIntervalChanged(int _interval)
{
    inactivityInterval_ = boundedMinutes(_interval);
    // armedMillis_ is -1 when no timer is armed; the new interval is then stored but starts
    // nothing.
    if (armedMillis_ >= 0 && systemIdleMode_)
        arm(inactivityInterval_ * kMinuteMillis);
}

void AutoLocker::onAutoLockIntervalChanged(int _interval)
{
    autolockInterval_ = boundedMinutes(_interval);
    if (armedMillis_ >= 0 && !systemIdleMode_)
        arm(autolockInterval_ * kMinuteMillis);
}

void AutoLocker::onTimeout()
{
    if (systemIdleMode_) {
        // A missing callback or a negative reading counts as no idle time, which arms the whole
        // limit again.
        const qint64 idle = qint64(std::max(0, systemIdleSeconds_ ? systemIdleSeconds_() : 0)) * 1000;
        const qint64 limit = inactivityInterval_ * kMinuteMillis;
        // With a limit of 5 minutes, 300000 ms, and 120 s idle, the timer is armed for another
        // 180000 ms.
        if (idle < limit)
            arm(limit - idle);
        else
            lockStep();
        return;
    }
    // Without any counted input the idle time runs from the unlock, so a program
    // left alone right after unlocking still locks.
    const QDateTime since =
        lastSignificantEvent_.isValid() && lastSignificantEvent_ > unlockedAt_ ? lastSignificantEvent_ : unlockedAt_;
    // Counted in seconds: for 10 minutes the limit is 600, and an event 240 s ago arms 360 * 1000
    // ms. Without a valid start time nothing has elapsed.
    const qint64 elapsed = since.isValid() ? since.secsTo(clock_->now()) : 0;
    const qint64 limit = qint64(autolockInterval_) * 60;
    if (elapsed < limit)
        arm((limit - elapsed) * 1000);
    else
        lockStep();
}
