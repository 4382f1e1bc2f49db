#include "items/page/DetailModel.h"

#include "items/models/WebFieldModel.h"
#include "items/models/WebformModel.h"

#include "shell/app/CommandBuilders.h"
#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CommandProcessorUI.h"

#include <QJsonArray>

namespace {

constexpr int kFirstWebFieldUid = 4000;
constexpr int kLastWebFieldUid = 4999;

// The caption of a saved input: the first of its label, placeholder, name and
// id that the record has, even when empty.
QString captionOf(const QVariantMap& record)
{
    for (const char* key : {"htmlLabel", "htmlPlaceholder", "htmlName", "htmlID"})
        if (record.contains(key))
            return record.value(key).toString();
    return {};
}

// The item fields an input can be mapped to: filled, not deleted, neither
// hidden nor an address or a section.
QVariantList mappableFields(const QVariantList& fields)
{
    QVariantList choices;
    for (const QVariant& element : fields) {
        const QVariantMap field = element.toMap();
        const QString type = field.value("type").toString();
        if (type.startsWith('.') || type == "url" || type == "section" || field.value("deleted").toInt() != 0 ||
            field.value("value").toString().isEmpty())
            continue;
        choices.append(
            QVariantMap{{"label", field.value("label")}, {"item_field_uid", field.value("item_field_uid").toInt()}});
    }
    return choices;
}

// The saved inputs of a "get_webform" reply. The core keeps the forms as they were
// captured, a list of which the first is the item's; a single form object is read too.
QVariantList savedInputs(const QJsonObject& reply)
{
    const QJsonValue saved = reply.value("webform");
    const QJsonObject form = saved.isArray() ? saved.toArray().at(0).toObject() : saved.toObject();
    return form.value("fields").toArray().toVariantList();
}

// "form_index" is the input's place in the saved form: removing a row then drops
// that very input even when two inputs share a caption.
QVariantMap webFormRow(const QVariantMap& record, const QVariantList& choices, int formIndex)
{
    if (record.value("kelvraType").toString() == "checkbox")
        return {{"label", captionOf(record)},
                {"type", "checkbox"},
                {"value", record.value("htmlValue").toString() == "on"},
                {"itemFields", QVariantList()},
                {"form_index", formIndex}};
    QVariant value;
    for (int i = 0; i < choices.size(); ++i)
        if (choices.at(i).toMap().value("item_field_uid") == record.value("item_field_uid"))
            value = i;
    return {{"label", captionOf(record)},
            {"type", "combobox"},
            {"value", value},
            {"itemFields", choices},
            {"form_index", formIndex}};
}

} // namespace

QVariantList DetailModel::fieldsForMapping(const QString& uuid, const QString& vault)
{
    const QJsonObject reply = fetchItem(uuid, vault, services_.bridge);
    if (!Shell::replySucceeded(reply))
        return {};
    item_ = reply.value("item").toObject().toVariantMap();
    webFieldsModel_->setItemUuid(uuid);
    webformModel_->setItemUuid(uuid);
    return mappableFields(item_.value("fields").toList());
}

void DetailModel::loadWebForm(const QString& uuid, const QString& vault)
{
    const QJsonObject reply =
        services_.bridge ? services_.bridge->sendCommand({{"type", "item"},
                                                          {"action", "get_webform"},
                                                          {"data", QJsonObject{{"uuid", uuid}, {"vault_uuid", vault}}},
                                                          {"vault_uuid", vault}})
                         : QJsonObject();
    if (!Shell::replySucceeded(reply)) {
        setWebformExists(false);
        return;
    }
    webformModel_->setRawWebForm(reply);
    const QVariantList records = savedInputs(reply);
    QVariantList rows;
    // One item lookup serves every input: the choices are the same for each.
    bool choicesLoaded = false;
    QVariantList choices;
    for (int index = 0; index < records.size(); ++index) {
        const QVariantMap record = records.at(index).toMap();
        if (record.value("kelvraType").toString() != "checkbox" && !choicesLoaded) {
            choices = fieldsForMapping(uuid, vault);
            choicesLoaded = true;
        }
        rows.append(webFormRow(record, choices, index));
    }
    webformModel_->setFields(rows);
    setWebformExists(true);
}

void DetailModel::refreshWebForm()
{
    const QString uuid = selectedMeta_.value("uuid").toString();
    const QString vault = selectedMeta_.value("vault_uuid").toString();
    loadWebForm(uuid, vault);
    QVariantList rows;
    const QJsonObject reply = fetchItem(uuid, vault, services_.bridge);
    if (Shell::replySucceeded(reply)) {
        item_ = reply.value("item").toObject().toVariantMap();
        webFieldsModel_->setItemUuid(uuid);
        for (const QVariant& element : item_.value("fields").toList()) {
            const QVariantMap field = element.toMap();
            const int uid = field.value("item_field_uid").toInt();
            if (uid >= kFirstWebFieldUid && uid <= kLastWebFieldUid && !field.value("deleted").toBool())
                rows.append(field);
        }
    }
    webFieldsModel_->setFields(rows);
}
