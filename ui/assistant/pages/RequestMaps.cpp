/*
 * Turns parts of a browser request into Qt lists and maps by dumping the JSON to text and parsing
 * it again with Qt. Input of the wrong kind gives a null or empty result instead of an error.
 */
#include "assistant/pages/RequestMaps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace RequestMaps {

SecureJson member(const SecureJson& object, const char* key)
{
    if (!object.is_object())
        return SecureJson();
    const auto found = object.find(key);
    return found == object.end() ? SecureJson() : *found;
}

QVariantList toList(const SecureJson& array)
{
    if (!array.is_array())
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(SecureJsonText::dump(array))).array().toVariantList();
}

QVariantMap toMap(const SecureJson& object)
{
    if (!object.is_object())
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(SecureJsonText::dump(object))).object().toVariantMap();
}

QVariantList withUpdatedTitles(const SecureJson& items)
{
    QVariantList list;
    for (const QVariant& entry : toList(items)) {
        QVariantMap map = entry.toMap();
        // Both texts go in through one arg call, so a "%2" inside a title stays as it is. "Mail"
        // and "ann" give "Mail (ann)".
        map.insert("updatedTitle",
                   QString("%1 (%2)").arg(map.value("title").toString(), map.value("subtitle").toString()));
        list << map;
    }
    return list;
}

} // namespace RequestMaps
