#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

namespace Kelvra {

// Bounds online guessing of a pairing secret across all connections: after
// kMaxFailures wrong proofs within kWindow no new pairing attempt is taken
// until the oldest of them leaves the window. The pages that connections not
// yet paired put before the user (PIN, browser and unlock questions) are
// bounded the same way.
class PairingThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr int kMaxFailures = 5;
    static constexpr std::chrono::seconds kWindow{60};

    static PairingThrottle& instance();

    bool allowsAttempt();
    void recordFailure();
    // Counts the page when it is allowed: at most kMaxFailures within kWindow.
    bool allowsPrompt();
    // Tests replace the clock and start from a clean slate.
    void reset(Clock clock = nullptr);

private:
    PairingThrottle() = default;
    void forgetOldLocked(std::chrono::steady_clock::time_point now);
    std::chrono::steady_clock::time_point now() const;

    std::mutex mutex_;
    Clock clock_;
    std::deque<std::chrono::steady_clock::time_point> failures_;
    std::deque<std::chrono::steady_clock::time_point> prompts_;
};

} // namespace Kelvra
