#pragma once

// The breach checks of a program under test go to a range service on this
// machine that KELVRA_LOOPBACK_RANGE_SERVICE names (see LoopbackBase).
namespace LoopbackRangeService {
// Points both range services at the variable's base when it is one; true then.
bool applyFromEnvironment();
} // namespace LoopbackRangeService
