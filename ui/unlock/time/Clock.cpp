/*
 * Hands time queries and delayed calls straight to Qt, through one shared instance built on first
 * use.
 */
#include "unlock/time/Clock.h"

#include <QTimer>

QDateTime Clock::now() const { return QDateTime::currentDateTime(); }

void Clock::singleShot(int ms, QObject* context, std::function<void()> callback)
{
    QTimer::singleShot(ms, context, std::move(callback));
}

Clock& Clock::system()
{
    static Clock clock;
    return clock;
}
