#include "items/models/WebformModel.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QJsonArray>
#include <QSet>

namespace {

// Where a row came from in the form's field list: removals keep the right form fields.
const char* const kFormIndex = "form_index";

// The saved forms of a reply: a list, or one form object stored on its own. An empty
// object is no form at all.
QJsonArray formsOf(const QJsonObject& raw)
{
    const QJsonValue saved = raw.value("webform");
    if (saved.isArray())
        return saved.toArray();
    const QJsonObject single = saved.toObject();
    return single.isEmpty() ? QJsonArray() : QJsonArray{single};
}

QJsonArray firstFormFields(const QJsonObject& raw)
{
    const QJsonArray forms = formsOf(raw);
    return forms.isEmpty() ? QJsonArray() : forms.first().toObject().value("fields").toArray();
}

} // namespace

WebformModel::WebformModel(CommandProcessorUI* bridge, QObject* parent) : ListModelBase(parent), bridge_(bridge) {}

QVariantList WebformModel::mappableFields(const QVariantList& itemFields)
{
    QVariantList list;
    for (const QVariant& entry : itemFields) {
        const QVariantMap field = entry.toMap();
        const QString type = field.value("type").toString();
        // A deleted field is no longer part of the item: an input mapped to it would fill nothing.
        if (type == QLatin1String("section") || type == QLatin1String("separator") ||
            field.value("deleted").toInt() != 0)
            continue;
        list << QVariantMap{{"label", field.value("label")}, {"item_field_uid", field.value("item_field_uid").toInt()}};
    }
    return list;
}

QString WebformModel::formFieldLabel(const QJsonObject& formField)
{
    for (const char* key : {"htmlLabel", "htmlPlaceholder", "htmlName", "htmlID"})
        if (formField.contains(key))
            return formField.value(key).toString();
    return {};
}

void WebformModel::setWebForm(const QJsonObject& rawWebForm, const QVariantList& itemFields)
{
    setRawWebForm(rawWebForm);
    const QVariantList mappable = mappableFields(itemFields);
    const QJsonArray formFields = firstFormFields(rawWebForm);
    QVariantList rows;
    for (int i = 0; i < formFields.size(); ++i) {
        const QJsonObject formField = formFields.at(i).toObject();
        const bool checkbox = formField.value("kelvraType").toString() == QLatin1String("checkbox");
        QVariantMap row{{"label", formFieldLabel(formField)},
                        {"type", checkbox ? "checkbox" : "combobox"},
                        {"itemFields", checkbox ? QVariantList() : mappable},
                        {kFormIndex, i}};
        if (checkbox) {
            row.insert("value", formField.value("htmlValue").toString() == QLatin1String("on"));
        } else {
            const int uid = formField.value("item_field_uid").toInt();
            for (int m = 0; m < mappable.size(); ++m)
                if (mappable.at(m).toMap().value("item_field_uid").toInt() == uid)
                    row.insert("value", m);
        }
        rows << row;
    }
    resetRows(rows);
}

QVariant WebformModel::data(const QModelIndex& index, int role) const
{
    if (!isRow(index.row()) || index.parent().isValid())
        return {};
    const QVariantMap row = rowAt(index.row());
    switch (role) {
    case LabelRole:
        return row.value("label");
    case ValueRole:
        return row.value("value");
    case TypeRole:
        return row.value("type");
    case ItemFieldsRole:
        return row.value("itemFields");
    default:
        return {};
    }
}

QHash<int, QByteArray> WebformModel::roleNames() const
{
    return {{LabelRole, "label"}, {ValueRole, "value"}, {TypeRole, "type"}, {ItemFieldsRole, "itemFields"}};
}

void WebformModel::remove(int index)
{
    if (!isRow(index))
        return;
    beginRemoveRows(QModelIndex(), index, index);
    rows_.removeAt(index);
    endRemoveRows();
}

void WebformModel::modifyWebFormData()
{
    QJsonArray forms = formsOf(loadedWebForm_);
    if (forms.isEmpty())
        return;
    QJsonObject form = forms.first().toObject();
    const QJsonArray fields = form.value("fields").toArray();
    QJsonArray kept;
    bool byIndex = true;
    QSet<int> remaining;
    for (const QVariant& row : rows_) {
        const QVariantMap map = row.toMap();
        byIndex = byIndex && map.contains(kFormIndex);
        remaining.insert(map.value(kFormIndex).toInt());
    }
    if (byIndex) {
        // Two form fields may share a label: the row's own position decides.
        for (int k = 0; k < fields.size(); ++k)
            if (remaining.contains(k))
                kept.append(fields.at(k));
    } else {
        // Rows set from elsewhere carry no position: walk both lists backwards by label.
        int n = rows_.size() - 1;
        QJsonArray reversed;
        for (int k = fields.size() - 1; k >= 0; --k) {
            if (n >= 0 && rowAt(n).value("label").toString() == formFieldLabel(fields.at(k).toObject())) {
                reversed.append(fields.at(k));
                --n;
            }
        }
        for (int i = reversed.size() - 1; i >= 0; --i)
            kept.append(reversed.at(i));
    }
    form.insert("fields", kept);
    forms.replace(0, form);
    rawWebForm_ = loadedWebForm_;
    rawWebForm_.insert("webform", forms);
}

bool WebformModel::deleteWebformData()
{
    // A refused delete leaves the stored form in place, and so the form to save.
    const QJsonObject kept = rawWebForm_;
    rawWebForm_ = QJsonObject{{"webform", QJsonArray()}};
    if (saveAction()) {
        // Until a reload, a later Save must not bring the deleted form back.
        loadedWebForm_ = rawWebForm_;
        return true;
    }
    rawWebForm_ = kept;
    return false;
}

bool WebformModel::saveAction()
{
    const QJsonObject command{
        {"action", "update_webform"},
        {"type", "item"},
        {"data", QJsonObject{{"form_data", formsOf(rawWebForm_)}, {"uuid", itemUuid_}, {"vault_uuid", vaultUuid_}}},
        {"vault_uuid", vaultUuid_}};
    const bool success = bridge_ && bridge_->sendCommand(command).value("success").toBool();
    emit webformModelChanged();
    return success;
}
