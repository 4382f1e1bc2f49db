#pragma once
// Item rows as the list models receive them, of varied titles, sites, dates and strengths; the
// same seed gives the same rows in every benchmark.
#include "shell/bridge/ItemRow.h"

#include <QRandomGenerator>
#include <QVariantMap>

namespace BenchRows {

// `listed`: each row also has its uuid, its vault and an icon, as a list model shows it.
inline ItemRows make(int count, bool listed)
{
    QRandomGenerator random(7);
    ItemRows rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const quint32 n = random.generate();
        QVariantMap row{{"title", QStringLiteral("Entry %1 Ä").arg(n % 5000)},
                        {"subtitle", QStringLiteral("user%1@example.org").arg(n % 97)},
                        {"url", QStringLiteral("https://host%1.example/login").arg(n % 800)},
                        {"initial", QString(QChar('A' + n % 26))},
                        {"created_at", int(n % 100000)},
                        {"field_updated_at", int(n % 70000)},
                        {"last_used", n % 50000u},
                        {"usage_count", int(n % 40)},
                        {"strength", int(n % 5)}};
        if (listed) {
            row.insert("uuid", QString::number(i));
            row.insert("vault_uuid", "primary");
            row.insert("icon", QVariantMap{{"type", 1}, {"image", QVariantMap{{"file", "misc/login"}}}});
        }
        rows.append(ItemRow::fromMap(row));
    }
    return rows;
}

} // namespace BenchRows
