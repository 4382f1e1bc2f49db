/*
 * Names six roles for the item page's rows but answers each request with an invalid index or an
 * empty value, so rows are not reachable through index and data.
 */
#include "items/models/DetailFieldsModel.h"

DetailFieldsModel::DetailFieldsModel(QObject* parent) : ListModelBase(parent) {}

QModelIndex DetailFieldsModel::index(int, int, const QModelIndex&) const { return {}; }

QVariant DetailFieldsModel::data(const QModelIndex&, int) const { return {}; }

QHash<int, QByteArray> DetailFieldsModel::roleNames() const
{
    return {{Qt::UserRole + 1, "label"}, {Qt::UserRole + 2, "value"},     {Qt::UserRole + 3, "type"},
            {Qt::UserRole + 4, "uid"},   {Qt::UserRole + 5, "sensitive"}, {Qt::UserRole + 6, "lastUpdated"}};
}
