/*
 * Holds the flag in a function-local static, initialised thread-safely on first use.
 */
#include "utils/AppExiting.h"

namespace Kelvra {

std::atomic<std::uint8_t>& appExitingFlag()
{
    static std::atomic<std::uint8_t> flag{0};
    return flag;
}

} // namespace Kelvra
