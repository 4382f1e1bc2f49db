/*
 * Serves a list of item maps to QML as a flat model. QML asks by the names from roleNames, and
 * data turns the role into a map key through keyOf. New rows replace the old ones as a whole
 * inside a model reset, after which reloadFinished tells listeners that the new rows can be read.
 */
#include "assistant/list/HelperItemRows.h"

namespace {

// ItemMetaRole has no key, since data returns the whole map for it. A new role needs a case here
// and a name in roleNames.
const char* keyOf(int role)
{
    switch (role) {
    case HelperItemRows::UuidRole:
        return "uuid";
    case HelperItemRows::VaultUuidRole:
        return "vault_uuid";
    case HelperItemRows::TitleRole:
        return "title";
    case HelperItemRows::SubtitleRole:
        return "subtitle";
    case HelperItemRows::CategoryRole:
        return "category";
    case HelperItemRows::UrlRole:
        return "url";
    case HelperItemRows::FavUrlRole:
        return "fav_url";
    case HelperItemRows::SimilarRole:
        return "isSimilar";
    default:
        return nullptr;
    }
}

} // namespace

HelperItemRows::HelperItemRows(QObject* parent) : QAbstractListModel(parent) {}

int HelperItemRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.size(); }

QVariant HelperItemRows::data(const QModelIndex& index, int role) const
{
    // Rejects rows past the end and indexes of another model, so rows_.at below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantMap row = rows_.at(index.row()).toMap();
    if (role == ItemMetaRole)
        return row;
    if (role == Qt::DisplayRole)
        return row.value("title");
    // A map without the key gives false here, not an invalid QVariant.
    if (role == SimilarRole)
        return row.value("isSimilar").toBool();
    const char* key = keyOf(role);
    return key ? row.value(key) : QVariant();
}

QHash<int, QByteArray> HelperItemRows::roleNames() const
{
    return {{UuidRole, "uuid"},         {VaultUuidRole, "vault_uuid"}, {TitleRole, "title"},
            {SubtitleRole, "subtitle"}, {CategoryRole, "category"},    {UrlRole, "url"},
            {FavUrlRole, "fav_url"},    {SimilarRole, "isSimilar"},    {ItemMetaRole, "itemMeta"}};
}

void HelperItemRows::setItems(const QVariantList& items)
{
    beginResetModel();
    rows_ = items;
    endResetModel();
    emit reloadFinished();
}

// A row outside the list, such as -1, gives an empty map.
QVariantMap HelperItemRows::rowAt(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_.at(row).toMap() : QVariantMap();
}
