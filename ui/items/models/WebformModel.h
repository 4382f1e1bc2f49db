#pragma once

#include "items/models/ListModelBase.h"

#include <QJsonObject>
#include <QVariantMap>

class CommandProcessorUI;

// The saved web form of the item on the page: one row per form field of its
// first form, mapped to one of the item's fields or, for a check box, to its
// checked state; rows can be removed and the form saved or deleted.
class WebformModel : public ListModelBase {
    Q_OBJECT
    Q_PROPERTY(QJsonObject rawWebForm READ rawWebForm WRITE setRawWebForm NOTIFY rawWebFormChanged)
public:
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole, TypeRole, ItemFieldsRole };

    explicit WebformModel(CommandProcessorUI* bridge, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows of the first form of a "get_webform" reply over the item's fields.
    void setWebForm(const QJsonObject& rawWebForm, const QVariantList& itemFields);
    QJsonObject rawWebForm() const { return rawWebForm_; }
    // Stored without announcement; it is also the form the rows' places refer to.
    void setRawWebForm(const QJsonObject& rawWebForm) { rawWebForm_ = loadedWebForm_ = rawWebForm; }
    void setFields(const QVariantList& fields) { resetRows(fields); }
    void setItemUuid(const QString& itemUuid) { itemUuid_ = itemUuid; }
    void setVaultUuid(const QString& vaultUuid) { vaultUuid_ = vaultUuid; }
    QString itemUuid() const { return itemUuid_; }
    QString vaultUuid() const { return vaultUuid_; }

    Q_INVOKABLE void remove(int index);
    // Sends an empty form; true when the core stored it.
    Q_INVOKABLE bool deleteWebformData();
    Q_INVOKABLE bool saveAction();
    Q_INVOKABLE void modifyWebFormData();

    static QString formFieldLabel(const QJsonObject& formField);
    // The item fields an input can be mapped to, in item order, each {"label", "item_field_uid"}.
    static QVariantList mappableFields(const QVariantList& itemFields);

signals:
    void webformModelChanged();
    void rawWebFormChanged();

private:
    CommandProcessorUI* bridge_;
    QJsonObject rawWebForm_;
    // The form as loaded: every pruning starts from it, so a save retried after a
    // refusal keeps the same inputs however often the form was pruned.
    QJsonObject loadedWebForm_;
    QString itemUuid_;
    QString vaultUuid_;
};
