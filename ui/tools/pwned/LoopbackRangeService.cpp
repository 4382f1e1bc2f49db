#include "tools/pwned/LoopbackRangeService.h"

#include "audit/AuditConfig.h"

#include <QRegularExpression>

namespace LoopbackRangeService {

bool isLoopbackBase(const QString& base)
{
    static const QRegularExpression loopback(
        QStringLiteral("^http://127\\.0\\.0\\.1:[0-9]{1,5}(/[A-Za-z0-9_./-]*[A-Za-z0-9_-])?$"));
    return loopback.match(base).hasMatch();
}

bool applyFromEnvironment()
{
    const QString base = qEnvironmentVariable("KELVRA_LOOPBACK_RANGE_SERVICE");
    if (!isLoopbackBase(base))
        return false;
    Kelvra::AuditConfig::setFirstRangeServiceBase(base.toStdString());
    Kelvra::AuditConfig::setSecondRangeServiceBase(base.toStdString());
    return true;
}

} // namespace LoopbackRangeService
