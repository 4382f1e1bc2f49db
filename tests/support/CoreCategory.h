#pragma once

#include "CoreShape.h"

#include <QJsonArray>
#include <QJsonObject>

// The categories as the core's template/get_categories lists them: every key that the
// core writes, the given ones in place of empty defaults.
namespace CoreCategory {

namespace Detail {

inline QJsonArray each(const QJsonArray& given, const QJsonObject& defaults)
{
    QJsonArray rows;
    for (const QJsonValue& one : given)
        rows.append(CoreShape::completed(defaults, one.toObject()));
    return rows;
}

} // namespace Detail

// A built-in category.
inline QJsonObject builtIn(const QJsonObject& given)
{
    return CoreShape::completed({{"icon", ""}, {"title", ""}, {"uuid", ""}}, given);
}

// A vault's own category, as listed and as category_added tells of a new one.
inline QJsonObject own(const QJsonObject& given)
{
    return CoreShape::completed({{"icon", ""}, {"title", ""}, {"uuid", ""}, {"vault_uuid", ""}}, given);
}

// The whole reply, with the count of the items of no category.
inline QJsonObject listed(const QJsonArray& builtIns, const QJsonArray& owns, int uncategorized = 0)
{
    QJsonArray custom;
    for (const QJsonValue& one : owns)
        custom.append(own(one.toObject()));
    return {{"success", true},
            {"categories", Detail::each(builtIns, {{"icon", ""}, {"title", ""}, {"uuid", ""}})},
            {"categories-custom", custom},
            {"uncategorize",
             QJsonObject{{"uuid", "uncategorized"}, {"icon", "1041"}, {"uncategorize_count", uncategorized}}}};
}

} // namespace CoreCategory
