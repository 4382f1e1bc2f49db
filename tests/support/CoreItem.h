#pragma once

#include <QJsonObject>

// An item as the core's item/get_item gives it: every key that the core writes, the
// given ones in place of empty defaults. Its fields and its audit are completed alike,
// so that a scripted core answers in the core's shape what its test does not read.
namespace CoreItem {

QJsonObject item(const QJsonObject& given);

// An item's row as the core's item events carry it (item_added, item_pwned, and each
// of a trashed list's item_meta_list).
QJsonObject meta(const QJsonObject& given);

// An attachment of an item, as attachment/get_for_item lists it: a file that is there.
QJsonObject attachment(const QJsonObject& given);

// An item as item/create_item and item/duplicate_item give it: without the site's
// icon address, and with the strength of every field.
QJsonObject made(const QJsonObject& given);

// A field of an item; a password field with a value carries its strength.
QJsonObject field(const QJsonObject& given);

// The audit of an item, with no findings where none are given.
QJsonObject audit(const QJsonObject& given);

} // namespace CoreItem
