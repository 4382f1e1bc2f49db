#pragma once

#include <functional>

namespace Driver {

// Runs the application's event loop until `ready` returns true (then true) or
// `timeoutMs` has passed (then false; a negative time-out never passes). Queued
// calls, the core's delayed calls and its result deliveries run meanwhile, as
// they do in the program between a user's actions. `ready` is checked first, so
// nothing runs when it already holds, and then every few milliseconds.
bool runEventLoopUntil(const std::function<bool()>& ready, int timeoutMs);

} // namespace Driver
