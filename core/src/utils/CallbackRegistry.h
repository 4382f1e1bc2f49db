#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Kelvra {

// Carries a worker's result text to a callback that runs on the application thread 100 ms after
// the result is posted. Each key delivers at most once, with the first result posted for it.
class CallbackRegistry {
public:
    using Callback = std::function<void(const std::string&)>;

    static CallbackRegistry& instance();

    // `owner` is the registering object, opaque here. Returns a new key.
    std::string registerCallback(const void* owner, Callback callback);
    // A key that is no longer registered (removed, delivered or cleared) takes no result. While
    // the application quits, or without an application object, the result can never be
    // delivered and the key is dropped.
    void postResult(const std::string& key, const std::string& result);
    void remove(const std::string& key);
    // Every registration, whoever made it: nothing registered so far is delivered any more.
    void clearOwners();
    // Runs the callback of a key with its result (application thread).
    void deliver(const std::string& key);

    // Registrations that are neither delivered, removed nor cleared.
    std::size_t registeredCount() const;

    CallbackRegistry(const CallbackRegistry&) = delete;
    CallbackRegistry& operator=(const CallbackRegistry&) = delete;

private:
    CallbackRegistry() = default;
    void scheduleDelivery(const std::string& key);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, const void*> owners_;
    std::unordered_map<std::string, std::string> results_;
    std::unordered_map<std::string, Callback> callbacks_;
};

} // namespace Kelvra
