#pragma once

#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

#include <utility>

// The values of one item row. A list holds every row in memory, so each value
// is a typed member instead of a map entry of its own.
struct ItemRowFields {
    QString uuid;
    QString vaultUuid;
    QString title;
    QString category;
    QString subtitle;
    QString favUrl;
    QString url;
    // The one-time-code seed as the core's protected text, never in the clear.
    QString totp;
    QString initial;
    QVariantMap icon;
    int strength = 0;
    int attCount = 0;
    int favorite = 0;
    int metaUpdatedAt = 0;
    int fieldUpdatedAt = 0;
    int createdAt = 0;
    uint lastUsed = 0;
    int usageCount = 0;
    int wearable = 0;
    int trashed = 0;
    int archived = 0;
    int expiringIn = 0;
    bool isSimilar = false;
    // Which of the named values the row was given: its map holds only those.
    quint32 present = 0;
    // The values a row came with that have no member, or whose member holds
    // them converted: the map gives them back as they came.
    QVariantMap extra;
};

struct ItemRowData : QSharedData, ItemRowFields {
    ItemRowData() = default;
    explicit ItemRowData(ItemRowFields fields) : ItemRowFields(std::move(fields)) {}
};

// One item row of a list, as the list replies and item events carry it, with the
// keys of its map ("uuid", "vault_uuid", "fav_url", ...). Copies share their values.
class ItemRow {
public:
    ItemRow();

    // Every named value present, as a list reply gives them.
    static ItemRow listed(ItemRowFields fields);
    static ItemRow fromMap(const QVariantMap& map);
    QVariantMap toMap() const;

    const ItemRowFields* operator->() const { return d_.constData(); }
    // Sets one value by its key, as inserting it into the row's map would.
    void insert(const QString& key, const QVariant& value);

    // Equal when their maps would be.
    bool operator==(const ItemRow& other) const;
    bool operator!=(const ItemRow& other) const { return !(*this == other); }
    bool sameItem(const ItemRow& other) const;
    bool sameItem(const QString& uuid, const QString& vaultUuid) const;

private:
    explicit ItemRow(ItemRowData* data) : d_(data) {}

    QSharedDataPointer<ItemRowData> d_;
};
Q_DECLARE_TYPEINFO(ItemRow, Q_MOVABLE_TYPE);

using ItemRows = QVector<ItemRow>;
Q_DECLARE_METATYPE(ItemRows)

ItemRows itemRowsFromMaps(const QVariantList& maps);
QVariantList itemRowsToMaps(const ItemRows& rows);
