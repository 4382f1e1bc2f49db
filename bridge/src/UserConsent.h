#pragma once

#include "hostbridge/Hostbridge.h"

namespace Kelvra::Bridge {

// The consent prompt against the user's consent key: signs with the key when it opens, makes
// it (replacing any earlier one) when it does not, and reports the outcome once: 1 with
// "Result_Unlocked" or "Result_Cancelled", 2 with "Result_Error". Blocks; run it on a worker.
void runUserConsent(hostbridge_callback callback);

} // namespace Kelvra::Bridge
