#pragma once

namespace Driver {

// Installs stand-ins for the neighbouring services (sync, alerts, site icons,
// updates, repairs) that print each call, so a transcript shows what an unlock
// set off and in which order.
void installPrintingHooks();

} // namespace Driver
