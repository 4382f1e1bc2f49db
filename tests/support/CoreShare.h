#pragma once

#include "CoreShape.h"

#include <QJsonArray>
#include <QJsonObject>

// The share replies as the core gives them: every key that the core writes, the given
// ones in place of empty defaults.
namespace CoreShare {

// share/share_generate; "importable" names the card file that the core writes when the
// request names an item, so it is given where the request does.
inline QJsonObject generated(const QJsonObject& given)
{
    return CoreShape::completed({{"success", true},
                                 {"title", ""},
                                 {"links", QJsonArray()},
                                 {"plain-text", ""},
                                 {"plain-attachments", QJsonArray()}},
                                given);
}

// A shared item as share/share_link and share/share_file preview it; the vault is named
// only for an item that one holds.
inline QJsonObject sharedItem(const QJsonObject& given)
{
    QJsonObject item = CoreShape::completed({{"success", true}, {"uuid", ""}, {"title", ""}, {"exists", false}}, given);
    if (item.value("exists").toBool() && !item.contains("vault_uuid"))
        item.insert("vault_uuid", "");
    return item;
}

// share/share_file: the preview of each item of the card.
inline QJsonObject sharedFile(const QJsonArray& items)
{
    QJsonArray previews;
    for (const QJsonValue& item : items)
        previews.append(sharedItem(item.toObject()));
    return {{"success", true}, {"items", previews}};
}

// A saved share key as sharing/get_shared_pwd lists it.
inline QJsonObject sharedKey(const QJsonObject& given)
{
    return CoreShape::completed({{"uuid", ""}, {"title", ""}, {"value", ""}, {"updated_at", 0}}, given);
}

} // namespace CoreShare
