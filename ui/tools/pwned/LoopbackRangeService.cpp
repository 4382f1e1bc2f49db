/*
 * Hands one loopback base from the environment to both range service settings; when it is empty,
 * they stay as they are and the answer is false.
 */
#include "tools/pwned/LoopbackRangeService.h"

#include "audit/AuditConfig.h"
#include "shell/util/LoopbackBase.h"

namespace LoopbackRangeService {

bool applyFromEnvironment()
{
    const QString base = LoopbackBase::fromEnvironment("KELVRA_LOOPBACK_RANGE_SERVICE");
    if (base.isEmpty())
        return false;
    Kelvra::AuditConfig::setFirstRangeServiceBase(base.toStdString());
    Kelvra::AuditConfig::setSecondRangeServiceBase(base.toStdString());
    return true;
}

} // namespace LoopbackRangeService
