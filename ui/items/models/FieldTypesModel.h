#pragma once

#include "items/models/ListModelBase.h"

// The field types a screen offers when the user picks the type of a field.
class FieldTypesModel : public ListModelBase {
    Q_OBJECT
    Q_PROPERTY(bool showCCTypes READ showCCTypes WRITE setShowCCTypes NOTIFY showCCTypesChanged)
public:
    explicit FieldTypesModel(QObject* parent = nullptr);

    bool showCCTypes() const { return showCCTypes_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void showCCTypesChanged(bool showCCTypes);

public slots:
    void setShowCCTypes(bool showCCTypes);

public:
    // These work on the whole table, whatever the list shows.
    Q_INVOKABLE QString typeForIndex(int index) const;
    Q_INVOKABLE int indexforType(const QString& fieldType) const;
    Q_INVOKABLE bool isTypeOnIndexShouldBeSensitive(int index) const;
    Q_INVOKABLE bool isFieldTypePassword(const QString& type) const;

private:
    bool showCCTypes_ = true;
};
