#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Kelvra {

// Runs a function with one text argument after a delay, on the application thread. Callers on
// any thread schedule and cancel by key; a pending call is never moved (cancel and schedule anew).
class Timer {
public:
    using Function = std::function<void(const std::string&)>;

    static Timer& get_shared_instance();

    // Whole seconds; 0 means 100 ms. Returns the call's key (a new UUID text).
    std::string callFunctionAfter(Function function, int seconds, const std::string& argument);
    // The call will not run; an unknown or spent key does nothing.
    void invalidateCallForKey(const std::string& key);
    // Runs the call (application thread). The function runs outside the lock, so it may
    // schedule or cancel calls itself. Nothing runs once the application is quitting.
    void handleCallFunctionAfter(const std::string& key);

    // Calls scheduled and neither run nor cancelled.
    std::size_t pendingCalls() const;

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    Timer() = default;
    void startCallTimer(const std::string& key, int seconds);

    mutable std::mutex tableMutex_;
    std::unordered_map<std::string, Function> functions_;
    std::unordered_map<std::string, std::string> arguments_;
};

} // namespace Kelvra
