/*
 * Fans events out to three separate subscriber lists. Each public add method goes through add() to
 * one list, and each notify method passes deliver() a small lambda naming the subscriber method to
 * call. deliver() works on a copy from snapshot(), so mutex_ is held only while a list is changed
 * or copied, not while a subscriber runs. This lets a subscriber register another one or publish a
 * further event from inside its callback without deadlocking.
 */
#include "notify/NotificationManager.h"

#include "notify/INMSubscriber.h"
#include "utils/Log.h"

#include <exception>

namespace Kelvra {

// C++ initialises the local static once, even when several threads make the first call together.
NotificationManager& NotificationManager::instance()
{
    // Never destroyed: workers may still publish while the process ends.
    static NotificationManager* manager = new NotificationManager();
    return *manager;
}

// Null is dropped here, so deliver() can dereference entries unchecked. Duplicates are not
// filtered: a subscriber added twice to a channel gets each of its events twice.
void NotificationManager::add(Channel channel, std::shared_ptr<INMSubscriber> subscriber)
{
    if (!subscriber)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    switch (channel) {
    case Channel::Events:
        subscribers_.push_back(std::move(subscriber));
        break;
    case Channel::Helper:
        helperSubscribers_.push_back(std::move(subscriber));
        break;
    case Channel::HelperUI:
        helperUISubscribers_.push_back(std::move(subscriber));
        break;
    }
}

// Copies the shared pointers, which keeps the subscribers alive during a delivery. If a callback
// adds a third subscriber to a list of two, the running event still goes to two and the next one
// to three.
NotificationManager::List NotificationManager::snapshot(Channel channel) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    switch (channel) {
    case Channel::Events:
        return subscribers_;
    case Channel::Helper:
        return helperSubscribers_;
    case Channel::HelperUI:
        return helperUISubscribers_;
    }
    // Reached only for a value outside the enum; it gives the function a result on every path.
    return {};
}

// The lambdas passed as call capture the publisher's arguments by reference. That works because
// deliver() finishes before the publisher returns; handing the call to another thread would leave
// those references dangling.
template <typename Call>
void NotificationManager::deliver(Channel channel, const char* entry, const std::string& name, Call call) const
{
    // The temporary copy lives until the loop ends.
    for (const auto& subscriber : snapshot(channel)) {
        // One failing receiver must neither silence the others nor reach the
        // publisher, which may be a worker thread with nobody to catch it.
        // Only the event's name is logged: the exception text may quote its data.
        try {
            call(*subscriber);
        } catch (const std::exception&) {
            KLOG(LogError, entry) << "A subscriber failed on the event" << name << "and was skipped.";
        } catch (...) {
            KLOG(LogError, entry) << "A subscriber failed on the event" << name << "and was skipped.";
        }
    }
}

// This list serves notify, notifySecure and notifyLocalVaultChanged.
void NotificationManager::addSubscriber(std::shared_ptr<INMSubscriber> subscriber)
{
    add(Channel::Events, std::move(subscriber));
}

void NotificationManager::addHelperSubscriber(std::shared_ptr<INMSubscriber> subscriber)
{
    KLOG(LogDebug, "NotificationManager") << "addHelperSubscriber ";
    add(Channel::Helper, std::move(subscriber));
}

void NotificationManager::addHelperUISubscriber(std::shared_ptr<INMSubscriber> subscriber)
{
    KLOG(LogDebug, "NotificationManager") << "addHelperUISubscriber";
    add(Channel::HelperUI, std::move(subscriber));
}

// Event data can hold item metadata, codes or captured logins: the log gets
// the name, group and vault only.
void NotificationManager::notify(const std::string& name, const std::string& type, const std::string& data,
                                 const std::string& vaultUuid)
{
    KLOG(LogDebug, "NotificationManager::notify")
        << "Name: " << name << "\tType: " << type << "\tVaultUUID: " << vaultUuid;
    deliver(Channel::Events, "NotificationManager::notify", name, [&](INMSubscriber& subscriber) {
        KLOG(LogDebug, "Notify for the subscriber : ") << name;
        // The subscriber takes vaultUuid by value, so each gets its own string; the other
        // arguments are shared references valid only during the call.
        subscriber.notify(name, type, data, vaultUuid);
    });
}

void NotificationManager::notifySecure(const std::string& name, const std::string& type, const SecureString& data,
                                       const std::string& vaultUuid)
{
    KLOG(LogDebug, "NotificationManager::notifySecure") << name << type << vaultUuid;
    deliver(Channel::Events, "NotificationManager::notifySecure", name,
            [&](INMSubscriber& subscriber) { subscriber.notifySecure(name, type, data, vaultUuid); });
}

void NotificationManager::notifyHelper(const std::string& name, const std::string& data, const std::string& clientUuid)
{
    deliver(Channel::Helper, "NotificationManager::notifyHelper", name,
            [&](INMSubscriber& subscriber) { subscriber.notifyHelper(name, data, clientUuid); });
}

// The helper channel carries one-time codes and captured logins: no data in the log.
void NotificationManager::notifyHelperUI(const std::string& name, const std::string& data,
                                         const std::string& clientUuid)
{
    KLOG(LogDebug, "NotificationManager") << "notifyHelperUI ";
    // Calls the same subscriber method as notifyHelper(); only the list differs, so a subscriber
    // registered on both cannot tell the directions apart by method.
    deliver(Channel::HelperUI, "NotificationManager::notifyHelperUI", name, [&](INMSubscriber& subscriber) {
        KLOG(LogDebug, "NotificationManager")
            << "notifyHelperUI inside loop name :" << name << "clientUUID :" << clientUuid;
        subscriber.notifyHelper(name, data, clientUuid);
    });
}

// Goes straight to deliver() instead of notify(), with fixed name, type and data, and so skips
// notify()'s log lines.
void NotificationManager::notifyLocalVaultChanged(const std::string& vaultUuid)
{
    const std::string name = "local_vault_changed";
    const std::string type = "sync";
    const std::string data = "{}";
    deliver(Channel::Events, "NotificationManager::notifyLocalVaultChanged", name,
            [&](INMSubscriber& subscriber) { subscriber.notify(name, type, data, vaultUuid); });
}

} // namespace Kelvra
