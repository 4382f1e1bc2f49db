#pragma once

namespace Kelvra {

// Wires the core's services into the lower layers that call them through hooks and
// listeners: the catalogue readers, the one-shot repairs, the alerts, the site-icon
// switch, the owners of configuration settings and the pwned check's vault host. Runs once; later calls do nothing.
void installCoreServices();

} // namespace Kelvra
