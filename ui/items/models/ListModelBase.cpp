#include "items/models/ListModelBase.h"

ListModelBase::ListModelBase(QObject* parent) : QAbstractListModel(parent) {}

// Indexes exist only for rows that exist: a view never reads past the rows.
QModelIndex ListModelBase::index(int row, int column, const QModelIndex& parent) const
{
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex ListModelBase::parent(const QModelIndex&) const { return {}; }

// The models are flat: a row has no rows below it.
int ListModelBase::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.size(); }

int ListModelBase::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant ListModelBase::get(int index) const { return isRow(index) ? rows_.at(index) : QVariant(); }

void ListModelBase::resetRows(const QVariantList& rows)
{
    beginResetModel();
    if (!rows_.isSharedWith(rows))
        rows_ = rows;
    endResetModel();
}

QVariantMap ListModelBase::rowAt(int row) const { return isRow(row) ? rows_.at(row).toMap() : QVariantMap(); }
