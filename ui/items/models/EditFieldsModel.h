#pragma once

#include "items/models/ListModelBase.h"

#include <QStringList>

#include <functional>

// The fields an item editor shows and edits, in the core's item field form;
// values stay protected text. The editor reads them back, renumbered, to save.
class EditFieldsModel : public ListModelBase {
    Q_OBJECT
public:
    // Field numbers of fields added in an editor lie in this range.
    static constexpr int kFirstNewFieldUid = 5001;
    static constexpr int kLastNewFieldUid = 9998;
    using RandomSource = std::function<quint32()>;

    explicit EditFieldsModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setFields(const QVariantList& fields)
    {
        resetRows(fields);
        keepOrderAsSaved();
    }
    // The core's change check leaves the order of the fields out: a move is told here. True
    // while the fields kept since opening (or the last save) stand in another order.
    bool hasNewOrder() const;
    void keepOrderAsSaved();
    void renumberOrder();
    // One {value: label} map per address field, in order.
    QVariantList urlFieldLabels() const;
    // Tests draw field numbers from their own source.
    void setRandomSource(RandomSource source) { random_ = std::move(source); }

signals:
    void newFieldAdded(QVariantMap fieldMap);

public:
    Q_INVOKABLE QVariant getWithUUID(const QString& uuid) const;
    Q_INVOKABLE void setValue(int index, const QString& value);
    Q_INVOKABLE void setFieldData(int index, const QVariantMap& changedMeta);
    Q_INVOKABLE void arrangeFieldWithOrderUUIDs(const QVariantList& orderedUUIDs);
    Q_INVOKABLE QVariantList items() const { return rows_; }
    Q_INVOKABLE int indexOfUuid(const QString& uuid) const;
    Q_INVOKABLE void append(const QVariantMap& newFieldMap);
    Q_INVOKABLE void appendInSection(const QVariantMap& newFieldMap, const QString& sectionUUID);
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE int generateCustomUIDforNewField() const;
    Q_INVOKABLE int getLargestOrderNumberInItem() const;

private:
    QVariantMap asNewField(QVariantMap field) const;
    void insertRow(int position, const QVariantMap& field);

    QStringList uidOrder() const;

    RandomSource random_;
    QStringList savedOrder_;
};

// A field number for a new field of an editor: drawn in 5001..9998 until it is
// not in `used`; the first free number when the source keeps failing.
int newFieldUid(const std::function<bool(int)>& used, const std::function<quint32()>& random);
