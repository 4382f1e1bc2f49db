#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace Shell {
class CoreEntry;
}

// An item list as the list models take it: one row map per item, in the core's
// order, and the counts of the list's summary.
struct ItemsList {
    QVariantList itemsList;
    QVariantMap itemCounts;
};

// Asks the core's native list entry and turns its records into rows and counts.
// A failed listing gives no rows and every count 0.
ItemsList buildItemsList(Shell::CoreEntry& core, const QString& action, const QJsonObject& data,
                         const QString& vaultUuid);
