#pragma once

namespace Kelvra {

// Installs the core's own one-shot repairs and the identical-password rebuild
// as the service hooks that the open and unlock sequences call.
void installRepairHooks();

} // namespace Kelvra
