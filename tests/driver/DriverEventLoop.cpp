/*
 * Waits for a condition on the calling thread by running a fresh nested Qt event loop for each
 * short slice and testing the condition between slices.
 */
#include "DriverEventLoop.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace Driver {

namespace {
// Short enough that a wait ends soon after its condition holds.
constexpr int kCheckEveryMs = 10;
} // namespace

bool runEventLoopUntil(const std::function<bool()>& ready, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        int slice = kCheckEveryMs;
        if (timeoutMs >= 0) {
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0)
                return false;
            // The last slice shrinks to the time left: of 25 ms with 21 gone, 4.
            slice = static_cast<int>(std::min<qint64>(left, kCheckEveryMs));
        }
        QEventLoop loop;
        QTimer::singleShot(slice, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace Driver
