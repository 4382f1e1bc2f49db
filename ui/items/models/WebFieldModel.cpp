/*
 * Lets the web fields of one item be edited in rows_ and sends them to the core in one update
 * command. setValue and remove change the local rows, and nothing is sent until saveAction. The
 * item and vault ids have to be set before that call, as the command is built from them.
 */
#include "items/models/WebFieldModel.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QJsonArray>
#include <QJsonObject>

WebFieldModel::WebFieldModel(CommandProcessorUI* bridge, QObject* parent) : ListModelBase(parent), bridge_(bridge) {}

QVariant WebFieldModel::data(const QModelIndex& index, int role) const
{
    if (!isRow(index.row()) || index.parent().isValid())
        return {};
    const QVariantMap row = rowAt(index.row());
    switch (role) {
    case LabelRole:
        return row.value("label");
    case ValueRole:
        return row.value("value");
    case FieldUidRole:
        return row.value("item_field_uid").toInt();
    default:
        return {};
    }
}

QHash<int, QByteArray> WebFieldModel::roleNames() const
{
    return {{LabelRole, "label"}, {ValueRole, "value"}, {FieldUidRole, "item_field_uid"}};
}

void WebFieldModel::setValue(int index, const QString& value)
{
    if (!isRow(index))
        return;
    // The view keeps what the user typed; it is not told.
    QVariantMap row = rowAt(index);
    row.insert("value", value);
    rows_[index] = row;
}

void WebFieldModel::remove(int index)
{
    if (!isRow(index))
        return;
    beginRemoveRows(QModelIndex(), index, index);
    rows_.removeAt(index);
    endRemoveRows();
}

bool WebFieldModel::saveAction()
{
    // The item's own vault, whichever vault the list shows.
    item_ = {{"fields", rows_}, {"uuid", itemUuid_}, {"vault_uuid", vaultUuid_}};
    // The remaining rows go out as a full list, so a removed field is simply absent from it.
    const QJsonObject command{{"action", "update_fields_only"},
                              {"type", "item"},
                              {"data", QJsonObject{{"item", QJsonObject::fromVariantMap(item_)}}},
                              {"vault_uuid", vaultUuid_}};
    // Without a bridge the result is false. The signal below goes out after a failure too, so it
    // is no proof of a save.
    const bool success = bridge_ && bridge_->sendCommand(command).value("success").toBool();
    emit webFieldsChanged();
    return success;
}
