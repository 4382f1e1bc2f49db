#include "utils/Timer.h"

#include "utils/AppExiting.h"
#include "utils/Log.h"
#include "utils/Uuid.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Kelvra {
namespace {

int intervalMs(int seconds)
{
    if (seconds <= 0)
        return 100;
    return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(seconds) * 1000, INT_MAX));
}

} // namespace

Timer& Timer::get_shared_instance()
{
    // A function-local static: its first use is safe from any number of threads at once.
    static Timer& instance = []() -> Timer& {
        KLOG(LogDebug, "Timer::") << "Kelvra::Timer::get_shared_instance"
                                  << "Creating new instance";
        static Timer timer;
        return timer;
    }();
    return instance;
}

std::string Timer::callFunctionAfter(Function function, int seconds, const std::string& argument)
{
    const std::string key = newUuidString();
    {
        std::lock_guard<std::mutex> lock(tableMutex_);
        functions_[key] = std::move(function);
        arguments_[key] = argument;
    }
    startCallTimer(key, seconds);
    return key;
}

// The timer is made on the calling thread and handed to the application thread, where a queued
// start makes it fire from that thread's event loop whatever thread scheduled it.
void Timer::startCallTimer(const std::string& key, int seconds)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        KLOG(LogDebug, "Timer::") << "No application object; the call" << key << "cannot run";
        return;
    }
    const int interval = intervalMs(seconds);
    auto* timer = new QTimer(); // deletes itself after its single shot
    timer->setSingleShot(true);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, timer, [this, key, timer] {
        handleCallFunctionAfter(key);
        timer->deleteLater();
    });
    timer->moveToThread(app->thread());
    QMetaObject::invokeMethod(timer, "start", Qt::QueuedConnection, Q_ARG(int, interval));
}

void Timer::invalidateCallForKey(const std::string& key)
{
    KLOG(LogDebug, "Timer::") << "Kelvra::Timer::invalidateCallForKey" << key
                              << "Instance::" << reinterpret_cast<std::uintptr_t>(this);
    Function dropped;
    {
        std::lock_guard<std::mutex> lock(tableMutex_);
        auto it = functions_.find(key);
        if (it != functions_.end()) {
            dropped = std::move(it->second);
            functions_.erase(it);
        }
        arguments_.erase(key);
    }
    // `dropped` dies here, outside the lock, in case its captures call back into the timer.
}

void Timer::handleCallFunctionAfter(const std::string& key)
{
    Function function;
    std::string argument;
    {
        std::lock_guard<std::mutex> lock(tableMutex_);
        KLOG(LogDebug, "Timer:") << key << "handlecallfunctinoafter LINE:" << __LINE__ << functions_.size()
                                 << arguments_.size();
        auto f = functions_.find(key);
        if (f == functions_.end())
            return;
        auto a = arguments_.find(key);
        if (a == arguments_.end())
            return;
        function = f->second;
        argument = a->second;
    }
    KLOG(LogDebug, "Timer") << "Kelvra::Timer::handleCallFunctionAfter"
                            << "key:" << key << "instance:" << reinterpret_cast<std::uintptr_t>(this);
    if (!isAppExiting() && function)
        function(argument);
    decltype(functions_)::node_type spent; // destroyed after the lock is released
    {
        std::lock_guard<std::mutex> lock(tableMutex_);
        arguments_.erase(key);
        spent = functions_.extract(key);
        KLOG(LogDebug, "Timer::") << "Kelvra::Timer::handleCallFunctionAfter"
                                  << "Instance:" << reinterpret_cast<std::uintptr_t>(this)
                                  << "Map size:" << functions_.size();
    }
}

std::size_t Timer::pendingCalls() const
{
    std::lock_guard<std::mutex> lock(tableMutex_);
    return functions_.size();
}

} // namespace Kelvra
