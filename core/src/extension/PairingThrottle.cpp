#include "extension/PairingThrottle.h"

namespace Kelvra {

PairingThrottle& PairingThrottle::instance()
{
    static PairingThrottle throttle;
    return throttle;
}

std::chrono::steady_clock::time_point PairingThrottle::now() const
{
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void PairingThrottle::forgetOldLocked(std::chrono::steady_clock::time_point at)
{
    while (!failures_.empty() && at - failures_.front() >= kWindow)
        failures_.pop_front();
}

bool PairingThrottle::allowsAttempt()
{
    std::lock_guard<std::mutex> lock(mutex_);
    forgetOldLocked(now());
    return failures_.size() < static_cast<size_t>(kMaxFailures);
}

void PairingThrottle::recordFailure()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = now();
    forgetOldLocked(at);
    failures_.push_back(at);
}

void PairingThrottle::reset(Clock clock)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(clock);
    failures_.clear();
}

} // namespace Kelvra
