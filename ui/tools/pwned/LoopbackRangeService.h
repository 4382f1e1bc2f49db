#pragma once

#include <QString>

// The breach checks of a program under test go to a range service on this
// machine: KELVRA_LOOPBACK_RANGE_SERVICE names its base ("http://127.0.0.1:<port>"
// and an optional path). Any other address is ignored, so the variable can never
// send hash prefixes off the machine.
namespace LoopbackRangeService {
// True when the text is such a base.
bool isLoopbackBase(const QString& base);
// Points both range services at the variable's base when it is one; true then.
bool applyFromEnvironment();
} // namespace LoopbackRangeService
