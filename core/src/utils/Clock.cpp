/*
 * Reads the system clock for timestamps, which clock adjustments can shift, and the steady clock
 * for intervals, which they cannot.
 */
#include "utils/Clock.h"

#include <chrono>

namespace Kelvra {

int64_t currentTimeSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

int64_t monotonicMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace Kelvra
