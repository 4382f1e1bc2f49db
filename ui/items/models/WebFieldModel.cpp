#include "items/models/WebFieldModel.h"

WebFieldModel::WebFieldModel(QObject* parent) : ListModelBase(parent) {}

QVariant WebFieldModel::data(const QModelIndex& index, int role) const
{
    const auto names = roleNames();
    return names.contains(role) ? rowAt(index.row()).value(QString::fromLatin1(names.value(role))) : QVariant();
}

QHash<int, QByteArray> WebFieldModel::roleNames() const
{
    return {{Qt::UserRole + 1, "label"},
            {Qt::UserRole + 2, "value"},
            {Qt::UserRole + 3, "type"},
            {Qt::UserRole + 4, "item_field_uid"}};
}
