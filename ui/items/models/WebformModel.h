#pragma once

#include "items/models/ListModelBase.h"

#include <QVariantMap>

// The saved web form of the item on the page.
class WebformModel : public ListModelBase {
    Q_OBJECT
    Q_PROPERTY(QVariantMap rawWebForm READ rawWebForm WRITE setRawWebForm NOTIFY rawWebFormChanged)
public:
    explicit WebformModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantMap rawWebForm() const { return rawWebForm_; }
    void setRawWebForm(const QVariantMap& rawWebForm);
    void setFields(const QVariantList& fields) { resetRows(fields); }
    void setItemUuid(const QString& itemUuid) { itemUuid_ = itemUuid; }
    void setVaultUuid(const QString& vaultUuid) { vaultUuid_ = vaultUuid; }
    QString itemUuid() const { return itemUuid_; }
    QString vaultUuid() const { return vaultUuid_; }

signals:
    void rawWebFormChanged(QVariantMap rawWebForm);

private:
    QVariantMap rawWebForm_;
    QString itemUuid_;
    QString vaultUuid_;
};
