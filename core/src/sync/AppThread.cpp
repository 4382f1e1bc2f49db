/*
 * Compares the calling thread with the one the application object lives on, and hands work to that
 * thread's event loop only when the two differ.
 */
#include "sync/AppThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace Kelvra {

bool onAppThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void runOnAppThread(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

} // namespace Kelvra
