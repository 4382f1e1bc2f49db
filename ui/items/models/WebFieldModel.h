#pragma once

#include "items/models/ListModelBase.h"

// The web fields of the item on the page (field numbers 4000 to 4999).
class WebFieldModel : public ListModelBase {
    Q_OBJECT
public:
    explicit WebFieldModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setFields(const QVariantList& fields) { resetRows(fields); }
    void setItemUuid(const QString& itemUuid) { itemUuid_ = itemUuid; }
    QString itemUuid() const { return itemUuid_; }

private:
    QString itemUuid_;
};
