/*
 * Builds item replies by laying the given keys over defaults with CoreShape::completed, which
 * replaces a value whole and does not merge nested objects. item() therefore completes the icon,
 * the audit and each field separately, and made() starts from the result of item() and adapts it.
 * Nothing is kept between calls and the argument stays unchanged.
 */
#include "CoreItem.h"

#include "CoreShape.h"

#include <QJsonArray>

namespace CoreItem {

QJsonObject field(const QJsonObject& given)
{
    QJsonObject defaults{{"deleted", 0},
                         {"excluded", 0},
                         {"expiry", 0},
                         {"form_id", ""},
                         {"is_vault_password", false},
                         {"item_field_uid", 0},
                         {"label", ""},
                         {"orde", 0},
                         {"sensitive", 0},
                         {"type", "text"},
                         {"updated_at", 0},
                         {"value", ""},
                         {"value_updated_at", 0}};
    // This looks at the given keys, not the defaults, so a field without a type counts as text and
    // gets no strength. {"type": "password", "value": "x"} gets strength 0, the same with an empty
    // value gets none, and a given strength replaces the 0 below.
    if (given.value("type") == QLatin1String("password") && !given.value("value").toString().isEmpty())
        defaults.insert("strength", 0);
    return CoreShape::completed(defaults, given);
}

QJsonObject audit(const QJsonObject& given)
{
    return CoreShape::completed({{"breached", QJsonArray()},
                                 {"expired", QJsonArray()},
                                 {"expiring-soon", QJsonArray()},
                                 {"identical", QJsonArray()},
                                 {"isTwoFAExists", false},
                                 {"pwned", QJsonArray()},
                                 {"twoFA", QJsonArray()},
                                 {"weak", QJsonArray()}},
                                given);
}

QJsonObject item(const QJsonObject& given)
{
    QJsonObject item = CoreShape::completed({{"uuid", ""},
                                             {"vault_uuid", ""},
                                             {"title", ""},
                                             {"subtitle", ""},
                                             {"category", ""},
                                             {"template", ""},
                                             {"note", ""},
                                             {"fav_url", ""},
                                             {"favorite", 0},
                                             {"auto_submit", 0},
                                             {"wearable", 0},
                                             {"created_at", 0},
                                             {"field_updated_at", 0},
                                             {"meta_updated_at", 0}},
                                            given);
    const QJsonObject icon{{"fav", ""}, {"image", QJsonObject{{"file", ""}}}, {"type", 1}, {"uuid", ""}};
    // Three cases: a missing icon becomes the default one, an object is completed key by key, and
    // any other value, such as null, stays as given. An "image" given inside the icon replaces the
    // default image whole.
    if (!given.contains("icon"))
        item.insert("icon", icon);
    else if (given.value("icon").isObject())
        item.insert("icon", CoreShape::completed(icon, given.value("icon").toObject()));
    // A missing audit reads as an empty object here, so audit() returns its defaults. A given
    // value that is not an object is left alone, which lets a test script an odd reply.
    if (given.value("audit").isObject() || !given.contains("audit"))
        item.insert("audit", audit(given.value("audit").toObject()));
    QJsonArray fields;
    // The raw list copied by completed() is replaced by one of completed fields. Without "fields",
    // or with a value that is not an array, the loop has nothing to do and the item gets an empty
    // array. Entries that are not objects pass through unchanged.
    for (const QJsonValue& one : given.value("fields").toArray())
        fields.append(one.isObject() ? QJsonValue(field(one.toObject())) : one);
    item.insert("fields", fields);
    return item;
}

QJsonObject meta(const QJsonObject& given)
{
    QJsonObject row = CoreShape::completed({{"uuid", ""},
                                            {"vault_uuid", ""},
                                            {"title", ""},
                                            {"subtitle", ""},
                                            {"category", ""},
                                            {"archived", 0},
                                            {"favorite", 0},
                                            {"trashed", 0},
                                            {"wearable", 0},
                                            {"usage_count", 0},
                                            {"last_used", 0},
                                            {"created_at", 0},
                                            {"field_updated_at", 0},
                                            {"meta_updated_at", 0}},
                                           given);
    const QJsonObject icon{{"fav", ""}, {"image", QJsonObject{{"file", ""}}}, {"type", 1}, {"uuid", ""}};
    // Unlike in item(), an icon given as something other than an object is replaced by the
    // default, so a row's icon is always an object.
    row.insert("icon",
               given.value("icon").isObject() ? CoreShape::completed(icon, given.value("icon").toObject()) : icon);
    return row;
}

QJsonObject attachment(const QJsonObject& given)
{
    return CoreShape::completed({{"exists", true},
                                 {"item_uuid", ""},
                                 {"mime", ""},
                                 {"name", ""},
                                 {"orde", 0},
                                 {"size", 0},
                                 {"updated_at", 0},
                                 {"uuid", ""},
                                 {"vault_uuid", ""}},
                                given);
}

QJsonObject made(const QJsonObject& given)
{
    QJsonObject made = item(given);
    // Removed after item() has run, because item() adds the key by default; a given "fav_url" is
    // dropped too.
    made.remove("fav_url");
    QJsonArray fields;
    for (const QJsonValue& one : made.value("fields").toArray()) {
        QJsonObject field = one.toObject();
        // field() adds a strength only to password fields with a value, so the others get 0 here
        // and a strength already present is kept. An entry that is not an object turns into an
        // empty one and ends up holding only the strength.
        if (!field.contains("strength"))
            field.insert("strength", 0);
        fields.append(field);
    }
    made.insert("fields", fields);
    return made;
}

} // namespace CoreItem
