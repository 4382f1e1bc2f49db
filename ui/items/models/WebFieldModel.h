#pragma once

#include "items/models/ListModelBase.h"

#include <QVariantMap>

class CommandProcessorUI;

// The web fields of the item on the page (field numbers 4000 to 4999): their
// values edited, rows removed, and saved into the item's own vault.
class WebFieldModel : public ListModelBase {
    Q_OBJECT
public:
    // Numbered from 0, as the web-form page reads them.
    enum Role { LabelRole = 0, ValueRole, FieldUidRole };

    explicit WebFieldModel(CommandProcessorUI* bridge, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setFields(const QVariantList& fields) { resetRows(fields); }
    void setItemUuid(const QString& itemUuid) { itemUuid_ = itemUuid; }
    void setVaultUuid(const QString& vaultUuid) { vaultUuid_ = vaultUuid; }
    QString itemUuid() const { return itemUuid_; }
    QString vaultUuid() const { return vaultUuid_; }

    Q_INVOKABLE void setValue(int index, const QString& value);
    // True when the core stored the fields.
    Q_INVOKABLE bool saveAction();
    Q_INVOKABLE void remove(int index);

signals:
    void webFieldsChanged();

private:
    CommandProcessorUI* bridge_;
    QVariantMap item_;
    QString itemUuid_;
    QString vaultUuid_;
};
