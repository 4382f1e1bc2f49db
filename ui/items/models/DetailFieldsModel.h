#pragma once

#include "items/models/ListModelBase.h"

// The rows of the item page: visible fields, section headings and separators.
// Values stay protected text. The screens read rows only through `get`, so the
// model hands out no indexes.
class DetailFieldsModel : public ListModelBase {
    Q_OBJECT
public:
    explicit DetailFieldsModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setFields(const QVariantList& fields) { resetRows(fields); }
};
