#include "utils/CallbackRegistry.h"

#include "utils/AppExiting.h"
#include "utils/ThreadHandler_desktop.h"
#include "utils/Uuid.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace Kelvra {

CallbackRegistry& CallbackRegistry::instance()
{
    // Never destroyed: objects that are destroyed at exit (the vaults' caches) withdraw their keys.
    static CallbackRegistry* registry = new CallbackRegistry();
    return *registry;
}

std::string CallbackRegistry::registerCallback(const void* owner, Callback callback)
{
    const std::string key = newUuidString();
    std::lock_guard<std::mutex> lock(mutex_);
    owners_[key] = owner;
    callbacks_[key] = std::move(callback);
    return key;
}

void CallbackRegistry::postResult(const std::string& key, const std::string& result)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (owners_.count(key) == 0)
            return;
        results_.emplace(key, result); // a result stored earlier stays
    }
    scheduleDelivery(key);
}

void CallbackRegistry::scheduleDelivery(const std::string& key)
{
    ThreadHandler_desktop::instance();
    QCoreApplication* app = QCoreApplication::instance();
    if (isAppExiting() || !app) {
        remove(key);
        return;
    }
    auto* timer = new QTimer(); // deletes itself after its single shot
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [this, key, timer] {
        deliver(key);
        timer->deleteLater();
    });
    timer->moveToThread(app->thread());
    QMetaObject::invokeMethod(timer, "start", Qt::QueuedConnection, Q_ARG(int, 100));
}

void CallbackRegistry::deliver(const std::string& key)
{
    std::string result;
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto owner = owners_.find(key);
        auto stored = results_.find(key);
        auto registered = callbacks_.find(key);
        if (owner == owners_.end() || stored == results_.end() || registered == callbacks_.end())
            return;
        // Taken out before the call, so a callback that runs the event loop cannot get it twice.
        result = std::move(stored->second);
        callback = std::move(registered->second);
        owners_.erase(owner);
        results_.erase(stored);
        callbacks_.erase(registered);
    }
    if (callback)
        callback(result);
}

void CallbackRegistry::remove(const std::string& key)
{
    decltype(callbacks_)::node_type dropped; // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(mutex_);
    owners_.erase(key);
    results_.erase(key);
    dropped = callbacks_.extract(key);
}

void CallbackRegistry::clearOwners()
{
    decltype(callbacks_) dropped; // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(mutex_);
    owners_.clear();
    results_.clear();
    dropped.swap(callbacks_);
}

std::size_t CallbackRegistry::registeredCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return owners_.size();
}

} // namespace Kelvra
