/*
 * Answers questions about one item's audit map, taking the first entry of a finding's list where
 * details are needed.
 */
#include "items/page/ItemAudit.h"

namespace {

// In order of importance.
const char* const kFindingKeys[] = {"pwned", "breached", "weak", "identical", "expired", "expiring-soon", "twoFA"};

} // namespace

QVariantMap ItemAudit::first(const QString& key) const
{
    const QVariantList list = audit_.value(key).toList();
    return list.isEmpty() ? QVariantMap() : list.first().toMap();
}

int ItemAudit::remainingDays(qint64 nowSecs) const
{
    const qint64 expiry = first("expiring-soon").value("expiry_date").toLongLong();
    // With 86400 seconds left this gives 1, with 86401 it gives 2. Call it only with an
    // "expiring-soon" finding; otherwise the expiry reads as 0.
    return static_cast<int>((expiry - 1 - nowSecs) / 86400 + 1);
}

int ItemAudit::alertPriority() const
{
    int priority = 1;
    for (const char* key : kFindingKeys) {
        if (hasFindings(key))
            return priority;
        ++priority;
    }
    return priority;
}
