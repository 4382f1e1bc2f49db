#pragma once

#include <QJsonObject>

// The scripted cores answer in the core's shape: its defaults, with what a test gives in their place.
namespace CoreShape {

// The given keys in place of the defaults'.
inline QJsonObject completed(QJsonObject defaults, const QJsonObject& given)
{
    for (auto it = given.begin(); it != given.end(); ++it)
        defaults.insert(it.key(), it.value());
    return defaults;
}

// The same, and one level further down where both hold an object under a key.
inline QJsonObject over(QJsonObject defaults, const QJsonObject& given)
{
    for (auto it = given.begin(); it != given.end(); ++it)
        defaults.insert(it.key(), it.value().isObject() && defaults.value(it.key()).isObject()
                                      ? over(defaults.value(it.key()).toObject(), it.value().toObject())
                                      : it.value());
    return defaults;
}

} // namespace CoreShape
