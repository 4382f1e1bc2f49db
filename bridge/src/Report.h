#pragma once

#include "hostbridge/Hostbridge.h"

#include <string_view>

namespace Kelvra::Bridge {

// Hands a text to a result callback as a returned string; a null callback silences it.
void report(hostbridge_callback callback, int code, std::string_view text);

} // namespace Kelvra::Bridge
