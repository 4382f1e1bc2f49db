#pragma once

#include <cstdint>

namespace Kelvra {

// Whole seconds since 1970-01-01 00:00 UTC from the system clock.
int64_t currentTimeSeconds();

// Milliseconds of a monotonic clock; only differences between two readings mean anything.
int64_t monotonicMilliseconds();

} // namespace Kelvra
