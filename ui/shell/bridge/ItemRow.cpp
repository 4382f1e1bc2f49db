/*
 * Converts item rows between typed members and the maps they came from, driven by one table of
 * keys. A key's position in that table is its bit in `present`, which tells a value that was given
 * from a member still at its default. A value of another type than its member is stored twice:
 * converted in the member and untouched in `extra`. Reading a row back writes the members first
 * and `extra` over them, so a map survives the round trip. Equality and list conversion build on
 * the same table and the same two fields.
 */
#include "shell/bridge/ItemRow.h"

#include <array>

namespace {

// A named value and its member: exactly one of the member pointers is set.
struct Key {
    QString name;
    QString ItemRowFields::*text = nullptr;
    int ItemRowFields::*number = nullptr;
    uint ItemRowFields::*unsignedNumber = nullptr;
    QVariantMap ItemRowFields::*map = nullptr;
    bool ItemRowFields::*flag = nullptr;
};

Key text(const QString& name, QString ItemRowFields::*member)
{
    Key key{name};
    key.text = member;
    return key;
}

Key number(const QString& name, int ItemRowFields::*member)
{
    Key key{name};
    key.number = member;
    return key;
}

using Keys = std::array<Key, 23>;

// Built once, on first use, and shared by all rows. The order matters: "uuid" is bit 0,
// "expiring_in" bit 21 and "isSimilar" bit 22. The listed mask covers the low 22 bits, so a key
// that list replies do not give belongs after those, and moving "isSimilar" forward would mark the
// wrong values as present.
const Keys& keys()
{
    static const Keys table = [] {
        Key lastUsed{QStringLiteral("last_used")};
        lastUsed.unsignedNumber = &ItemRowFields::lastUsed;
        Key icon{QStringLiteral("icon")};
        icon.map = &ItemRowFields::icon;
        Key similar{QStringLiteral("isSimilar")};
        similar.flag = &ItemRowFields::isSimilar;
        return Keys{
            text(QStringLiteral("uuid"), &ItemRowFields::uuid),
            text(QStringLiteral("vault_uuid"), &ItemRowFields::vaultUuid),
            text(QStringLiteral("title"), &ItemRowFields::title),
            text(QStringLiteral("category"), &ItemRowFields::category),
            text(QStringLiteral("subtitle"), &ItemRowFields::subtitle),
            text(QStringLiteral("fav_url"), &ItemRowFields::favUrl),
            text(QStringLiteral("url"), &ItemRowFields::url),
            text(QStringLiteral("totp"), &ItemRowFields::totp),
            text(QStringLiteral("initial"), &ItemRowFields::initial),
            icon,
            number(QStringLiteral("strength"), &ItemRowFields::strength),
            number(QStringLiteral("att_count"), &ItemRowFields::attCount),
            number(QStringLiteral("favorite"), &ItemRowFields::favorite),
            number(QStringLiteral("meta_updated_at"), &ItemRowFields::metaUpdatedAt),
            number(QStringLiteral("field_updated_at"), &ItemRowFields::fieldUpdatedAt),
            number(QStringLiteral("created_at"), &ItemRowFields::createdAt),
            lastUsed,
            number(QStringLiteral("usage_count"), &ItemRowFields::usageCount),
            number(QStringLiteral("wearable"), &ItemRowFields::wearable),
            number(QStringLiteral("trashed"), &ItemRowFields::trashed),
            number(QStringLiteral("archived"), &ItemRowFields::archived),
            number(QStringLiteral("expiring_in"), &ItemRowFields::expiringIn),
            similar,
        };
    }();
    return table;
}

// The keys a list reply gives: all but the assistant's mark of a similar site.
constexpr quint32 kListedKeys = (1u << 22) - 1;

QVariant memberValue(const ItemRowFields& d, const Key& key)
{
    if (key.text)
        return d.*key.text;
    if (key.number)
        return d.*key.number;
    if (key.unsignedNumber)
        return d.*key.unsignedNumber;
    if (key.map)
        return d.*key.map;
    // Reached when the other four pointers are null, so a key with no member set at all would
    // dereference a null member pointer here.
    return d.*key.flag;
}

// Stores the value converted as the row's readers convert it; whether it came in
// that type tells if the map must give back the value itself.
bool storeMember(ItemRowFields& d, const Key& key, const QVariant& value)
{
    if (key.text) {
        d.*key.text = value.toString();
        return value.userType() == QMetaType::QString;
    }
    if (key.number) {
        d.*key.number = value.toInt();
        return value.userType() == QMetaType::Int;
    }
    if (key.unsignedNumber) {
        d.*key.unsignedNumber = value.toUInt();
        return value.userType() == QMetaType::UInt;
    }
    if (key.map) {
        d.*key.map = value.toMap();
        return value.userType() == QMetaType::QVariantMap;
    }
    d.*key.flag = value.toBool();
    return value.userType() == QMetaType::Bool;
}

// Shared by fromMap and insert. For example, "favorite" given as the text "1" sets bit 12, stores
// 1 in the member and keeps "1" in `extra`. A later insert of the int 1 matches the member's type
// and removes that entry.
void set(ItemRowFields& d, const QString& name, const QVariant& value)
{
    const Keys& table = keys();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].name != name)
            continue;
        // `present` has 32 bits, so the table can hold at most 32 keys.
        d.present |= 1u << i;
        if (storeMember(d, table[i], value))
            d.extra.remove(name);
        else
            d.extra.insert(name, value);
        return;
    }
    // A key outside the table has no bit and lives in `extra` alone.
    d.extra.insert(name, value);
}

} // namespace

ItemRow::ItemRow() : d_(new ItemRowData) {}

ItemRow ItemRow::listed(ItemRowFields fields)
{
    // Replaces whatever mask the caller filled in. Members left at their defaults then count as
    // given, so toMap writes an unset strength as 0 instead of leaving it out.
    fields.present = kListedKeys;
    return ItemRow(new ItemRowData(std::move(fields)));
}

ItemRow ItemRow::fromMap(const QVariantMap& map)
{
    ItemRow row;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        set(*row.d_, it.key(), it.value());
    return row;
}

QVariantMap ItemRow::toMap() const
{
    QVariantMap map;
    const Keys& table = keys();
    for (size_t i = 0; i < table.size(); ++i)
        if (d_->present & (1u << i))
            map.insert(table[i].name, memberValue(*d_, table[i]));
    // Has to follow the members: where both hold a key, the insert here overwrites the converted
    // value with the original one.
    for (auto it = d_->extra.cbegin(); it != d_->extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

bool ItemRow::operator==(const ItemRow& other) const
{
    // Copies that still share their data are equal without comparing any value.
    if (d_ == other.d_)
        return true;
    // Comparing `extra` also separates rows whose members agree only after conversion, such as
    // "favorite" given as 1 in one and as "1" in the other.
    if (d_->present != other.d_->present || d_->extra != other.d_->extra)
        return false;
    const Keys& table = keys();
    // Members without their bit are skipped, as they would not appear in either map. The masks are
    // equal by now, so testing one row's is enough.
    for (size_t i = 0; i < table.size(); ++i)
        if ((d_->present & (1u << i)) && memberValue(*d_, table[i]) != memberValue(*other.d_, table[i]))
            return false;
    return true;
}

// The non-const access to d_ detaches first, so other copies of the row keep their values.
void ItemRow::insert(const QString& key, const QVariant& value) { set(*d_, key, value); }

bool ItemRow::sameItem(const QString& uuid, const QString& vaultUuid) const
{
    // Both ids must match, so equal item uuids in two vaults are different items. Other values
    // play no part, which lets an updated row be matched to its older state.
    return d_->uuid == uuid && d_->vaultUuid == vaultUuid;
}

bool ItemRow::sameItem(const ItemRow& other) const { return sameItem(other->uuid, other->vaultUuid); }

ItemRows itemRowsFromMaps(const QVariantList& maps)
{
    ItemRows rows;
    rows.reserve(maps.size());
    // Order and length are kept: an entry that holds no map becomes a row with nothing present
    // instead of being skipped.
    for (const QVariant& map : maps)
        rows.append(ItemRow::fromMap(map.toMap()));
    return rows;
}

QVariantList itemRowsToMaps(const ItemRows& rows)
{
    QVariantList maps;
    maps.reserve(rows.size());
    for (const ItemRow& row : rows)
        maps.append(row.toMap());
    return maps;
}
