#pragma once

#include <QtCore/qnamespace.h>

#include <functional>

// Runs `emitIt` once on the GUI thread after `millis`, from any thread, through a
// timer of its own that then goes. The start is queued even from the GUI thread,
// so nothing runs inside the caller's call.
void fireOnGuiThread(int millis, std::function<void()> emitIt, Qt::TimerType type = Qt::CoarseTimer);
