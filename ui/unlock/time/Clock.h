#pragma once

#include <QDateTime>

#include <functional>

class QObject;

// The time source of the unlock and lock objects: the current local time and
// single-shot calls. Tests put a clock of their own in so that minutes of
// auto-lock and the one-second error messages pass without waiting.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const;
    // Calls `callback` once after `ms`, on `context`'s thread; dropped when
    // `context` is destroyed first.
    virtual void singleShot(int ms, QObject* context, std::function<void()> callback);

    // The process clock (real time, Qt's timers).
    static Clock& system();
};
