#pragma once

#include <QJsonArray>
#include <QJsonObject>

// A tag as the core lists it (folder/get_folder_names, and with its path in
// folder/get_matching_tags): every key that the core writes, the given ones in place of
// empty defaults.
namespace CoreFolder {

inline QJsonObject tag(const QJsonObject& given)
{
    QJsonObject tag{{"icon", ""},      {"parent_uuid", ""}, {"title", ""},
                    {"updated_at", 0}, {"uuid", ""},        {"vault_uuid", ""}};
    for (auto it = given.begin(); it != given.end(); ++it)
        tag.insert(it.key(), it.value());
    return tag;
}

// A tag of folder/list's tree, with the tags under it.
inline QJsonObject node(const QJsonObject& given)
{
    QJsonObject node = tag(given);
    if (!node.contains("children"))
        node.insert("children", QJsonArray());
    return node;
}

inline QJsonObject matching(const QJsonObject& given)
{
    QJsonObject found = tag(given);
    if (!found.contains("path"))
        found.insert("path", found.value("title"));
    return found;
}

} // namespace CoreFolder
