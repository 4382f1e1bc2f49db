#pragma once

#include <atomic>
#include <cstdint>

namespace Kelvra {

// Process-wide quitting flag: 0 at first use; the quit action stores 1 and nothing clears it.
// Transfers, downloads, delayed calls and result deliveries read it and stop.
std::atomic<std::uint8_t>& appExitingFlag();

inline bool isAppExiting() { return appExitingFlag().load() != 0; }

} // namespace Kelvra
