#pragma once
// The application object of these tests (made on the main thread before any test), and a wait
// that keeps its event loop turning.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace KelvraTest {

// Turns the event loop until `done` or `ms` have passed; the result is `done()`.
inline bool spinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

inline void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

inline bool onApplicationThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

} // namespace KelvraTest
