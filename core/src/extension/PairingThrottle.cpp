/*
 * Counts wrong pairing proofs and user prompts in two sliding windows shared by the whole process.
 * allowsAttempt only asks, so the caller must report a wrong proof through recordFailure;
 * allowsPrompt asks and counts in one step under the lock, so two threads cannot both take the
 * last place.
 */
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

// The caller must hold mutex_. Times are appended in clock order, so the oldest is in front and
// the loop can stop at the first one still inside the window; a failure at second 0 is gone at
// second 60.
void PairingThrottle::forgetOldLocked(std::chrono::steady_clock::time_point at)
{
    for (auto* times : {&failures_, &prompts_}) {
        while (!times->empty() && at - times->front() >= kWindow)
            times->pop_front();
    }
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

bool PairingThrottle::allowsPrompt()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = now();
    forgetOldLocked(at);
    if (prompts_.size() >= static_cast<size_t>(kMaxFailures))
        return false;
    prompts_.push_back(at);
    return true;
}

void PairingThrottle::reset(Clock clock)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(clock);
    failures_.clear();
    prompts_.clear();
}

} // namespace Kelvra
