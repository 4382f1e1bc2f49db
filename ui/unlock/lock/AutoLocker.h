#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

class Clock;
class DesktopManager;
class SecurePreferences;

// Decides when the program locks by itself, and is the gate the user's own lock
// passes: one single-shot idle timer while unlocked, and the desktop session's
// events. Every lock it starts is one locknow().
class AutoLocker : public QObject {
    Q_OBJECT
public:
    // `systemIdleSeconds`: seconds since the last input to any program, 0 when unknown.
    AutoLocker(SecurePreferences* securePreferences, DesktopManager* desktopManager, Clock* clock,
               std::function<int()> systemIdleSeconds, QObject* parent = nullptr);
    ~AutoLocker() override;

    bool isAppLocked() const { return isAppLocked_; }
    // The running lock timer's interval in milliseconds; -1 without one.
    int armedMillis() const { return armedMillis_; }
    bool systemIdleMode() const { return systemIdleMode_; }

signals:
    void locknow();
    void windowSuspendingFired();
    void systemAwake();

public slots:
    void appLocked();
    void appUnlocked();
    void onMainWindowsClosed(bool _isVisible);
    void handleLock(bool isLocked);
    void appReceivedSignificantEvent();

private slots:
    void setAppLockState(bool isAppLocked);
    void onTimeout();
    void onSystemInactivityCheckboxClicked(bool _ischecked);
    void onSystemInactivityIntervalChanged(int _interval);
    void onAutoLockIntervalChanged(int _interval);

private:
    void lockStep();
    void arm(qint64 millis);
    void dropTimer();
    void connectDesktopLocks();

    SecurePreferences* securePreferences_;
    DesktopManager* desktopManager_;
    Clock* clock_;
    std::function<int()> systemIdleSeconds_;
    bool isAppLocked_ = false;
    bool systemIdleMode_ = false;
    int inactivityInterval_ = 1;
    int autolockInterval_ = 1;
    bool lockOnMainWindowClosed_ = false;
    bool lockOnSystemLock_ = false;
    bool lockOnSleep_ = false;
    bool lockOnScreensaver_ = false;
    bool lockOnFastUserSwitch_ = false;
    QDateTime lastSignificantEvent_;
    // When the program was last unlocked: the idle time counts from there until
    // the first input arrives.
    QDateTime unlockedAt_;
    int armedMillis_ = -1;
    quint64 timerGeneration_ = 0;
};
