#pragma once

#include "CoreShape.h"

#include <QJsonArray>
#include <QJsonObject>

// The counts as the core's item/all_count and item/search_count give them: every count
// the core writes and every category, tag and audit period the request asks for, the
// given counts in place of zeros.
namespace CoreCounts {

namespace Detail {

inline QJsonObject zeros(const QJsonValue& names)
{
    QJsonObject counts;
    for (const QJsonValue& name : names.toArray())
        counts.insert(name.toString(), 0);
    return counts;
}

} // namespace Detail

inline QJsonObject counted(const QJsonObject& command, const QJsonObject& given)
{
    const QJsonObject asked = command.value("data").toObject();
    const QJsonObject periods = asked.value("audit").toObject();
    const bool all = command.value("action") == QLatin1String("all_count");
    QJsonObject audit{{"breached", 0}, {"excluded", 0}, {"expired", 0}, {"identical", 0},
                      {"pwned", 0},    {"twoFA", 0},    {"weak", 0}};
    // The periods are counted only where the request asks for them.
    for (const char* periodsOf : {"expiring", "olderthan"})
        if (periods.contains(periodsOf))
            audit.insert(periodsOf, Detail::zeros(periods.value(periodsOf)));
    QJsonObject counts{{"success", true},
                       {"allitems", 0},
                       {"archived", 0},
                       {"attachment_items", 0},
                       {"favorites", 0},
                       {"totp", 0},
                       {"trash", 0},
                       {"uncategorize_count", 0},
                       {"categories", Detail::zeros(asked.value("categories"))},
                       {"folders", Detail::zeros(asked.value("folders"))}};
    if (all) {
        audit.insert("expiring-soon", 0);
        counts.insert("total", 0);
        counts.insert("wearable", 0);
    }
    counts.insert("audit", audit);
    return CoreShape::over(counts, given);
}

} // namespace CoreCounts
