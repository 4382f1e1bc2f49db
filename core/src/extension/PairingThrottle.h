#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

namespace Kelvra {

// Bounds online guessing of a pairing secret across all connections: after
// kMaxFailures wrong proofs within kWindow no new pairing attempt is taken
// until the oldest of them leaves the window.
class PairingThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr int kMaxFailures = 5;
    static constexpr std::chrono::seconds kWindow{60};

    static PairingThrottle& instance();

    bool allowsAttempt();
    void recordFailure();
    // Tests replace the clock and start from a clean slate.
    void reset(Clock clock = nullptr);

private:
    PairingThrottle() = default;
    void forgetOldLocked(std::chrono::steady_clock::time_point now);
    std::chrono::steady_clock::time_point now() const;

    std::mutex mutex_;
    Clock clock_;
    std::deque<std::chrono::steady_clock::time_point> failures_;
};

} // namespace Kelvra
