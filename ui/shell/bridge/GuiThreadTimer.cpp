/*
 * Moves a parentless one-shot timer to the GUI thread, where it runs the callback and then deletes
 * itself.
 */
#include "shell/bridge/GuiThreadTimer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

void fireOnGuiThread(int millis, std::function<void()> emitIt, Qt::TimerType type)
{
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(type);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, emitIt = std::move(emitIt)] {
        emitIt();
        timer->deleteLater();
    });
    // A timer can only be started from its own thread, so the move comes before the queued start.
    timer->moveToThread(QCoreApplication::instance()->thread());
    QMetaObject::invokeMethod(timer, "start", Qt::QueuedConnection, Q_ARG(int, millis));
}
