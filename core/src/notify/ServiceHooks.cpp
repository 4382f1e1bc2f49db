/*
 * Hands out one shared ServiceHooks object, created on first use and never destroyed.
 */
#include "notify/ServiceHooks.h"

#include "utils/Log.h"

namespace Kelvra {

ServiceHooks& serviceHooks()
{
    static ServiceHooks* hooks = new ServiceHooks();
    return *hooks;
}

void logMissingHook(const char* name) { KLOG(LogDebug, "ServiceHooks") << "not installed:" << name; }

} // namespace Kelvra
