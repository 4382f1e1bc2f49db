#pragma once

#include <QAbstractListModel>
#include <QVariantList>

// The behaviour the item screens' list models share: one column of rows that are
// string-keyed maps, read by the screens through `get`.
class ListModelBase : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ListModelBase(QObject* parent = nullptr);

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;

    // A copy of the row; invalid outside the rows.
    Q_INVOKABLE QVariant get(int index) const;

    const QVariantList& rows() const { return rows_; }

protected:
    // A full reset, signalled even when the same list is set again.
    void resetRows(const QVariantList& rows);
    bool isRow(int row) const { return row >= 0 && row < rows_.size(); }
    QVariantMap rowAt(int row) const;

    QVariantList rows_;
};
