#include "items/models/WebformModel.h"

WebformModel::WebformModel(QObject* parent) : ListModelBase(parent) {}

QVariant WebformModel::data(const QModelIndex& index, int role) const
{
    const auto names = roleNames();
    return names.contains(role) ? rowAt(index.row()).value(QString::fromLatin1(names.value(role))) : QVariant();
}

QHash<int, QByteArray> WebformModel::roleNames() const
{
    return {{Qt::UserRole + 1, "kelvraType"},
            {Qt::UserRole + 2, "htmlLabel"},
            {Qt::UserRole + 3, "htmlName"},
            {Qt::UserRole + 4, "htmlValue"},
            {Qt::UserRole + 5, "item_field_uid"}};
}

void WebformModel::setRawWebForm(const QVariantMap& rawWebForm)
{
    if (rawWebForm_ == rawWebForm)
        return;
    rawWebForm_ = rawWebForm;
    emit rawWebFormChanged(rawWebForm_);
}
