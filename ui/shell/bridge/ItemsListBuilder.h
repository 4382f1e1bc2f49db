#pragma once

#include "shell/bridge/ItemRow.h"

#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace Shell {
class CoreEntry;
}

// An item list as the list models take it: one row per item, in the core's
// order, and the counts of the list's summary. `failed` tells a refused listing
// from an empty one.
struct ItemsList {
    ItemRows itemsList;
    QVariantMap itemCounts;
    bool failed = false;
};

// Asks the core's native list entry and turns its records into rows and counts.
// A failed listing gives no rows, every count 0 and `failed` set.
ItemsList buildItemsList(Shell::CoreEntry& core, const QString& action, const QJsonObject& data,
                         const QString& vaultUuid);

// The counts alone, for a caller that shows no rows: a large vault's rows are not made.
ItemsList buildItemCounts(Shell::CoreEntry& core, const QString& action, const QJsonObject& data,
                          const QString& vaultUuid);
