#pragma once

#include "CoreShape.h"

#include <QJsonArray>
#include <QJsonObject>

// Templates as the core's template commands give them: every key that the core writes,
// the given ones in place of empty defaults.
namespace CoreTemplate {

namespace Detail {

inline QJsonObject icon(const QJsonValue& given)
{
    return CoreShape::completed({{"fav", ""}, {"image", QJsonObject{{"file", ""}}}, {"type", 1}, {"uuid", ""}},
                                given.toObject());
}

} // namespace Detail

// A template with its fields (template/get_template, template/create_blank_template).
inline QJsonObject full(const QJsonObject& given)
{
    QJsonObject made =
        CoreShape::completed({{"cateogry_uuid", ""}, {"field_json", QJsonArray()}, {"title", ""}, {"uuid", ""}}, given);
    made.insert("icon", Detail::icon(given.value("icon")));
    return made;
}

// A vault's own template as the lists give it, with its vault.
inline QJsonObject own(const QJsonObject& given)
{
    QJsonObject made = full(given);
    if (!made.contains("vault_uuid"))
        made.insert("vault_uuid", "");
    return made;
}

// A built-in template as the lists give it: without its fields.
inline QJsonObject builtIn(const QJsonObject& given)
{
    QJsonObject made = CoreShape::completed({{"cateogry_uuid", ""}, {"title", ""}, {"uuid", ""}}, given);
    made.insert("icon", Detail::icon(given.value("icon")));
    return made;
}

} // namespace CoreTemplate
