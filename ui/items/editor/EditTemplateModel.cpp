/*
 * Loads a template from the core, lets its fields be edited as list rows, and sends it back as a
 * whole. Each showTemplatePage method sets the mode and vault, calls load, and on success calls
 * loaded, which fills rows_ from the template's "field_json". Edits then touch rows_ or template_
 * only in memory, until saveAction joins the two again and picks the add or update command by
 * mode. Commands of type "template" go through send, which addresses them to vaultUUID_.
 */
#include "items/editor/EditTemplateModel.h"

#include "items/icons/CustomIconModel.h"
#include "items/models/EditFieldsModel.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/util/UIUtils.h"

#include "utils/Random.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Going through a 64-bit number gives the same text whether the uid is held as an int, a long or a
// numeric string. A field without a uid yields "0".
QString uidText(const QVariant& field) { return QString::number(field.toMap().value("uid").toLongLong()); }

} // namespace

EditTemplateModel::EditTemplateModel(const ItemServices& services, QObject* parent)
    : ListModelBase(parent), services_(services), random_(&Kelvra::randomUInt32)
{
}

QString EditTemplateModel::pageTitle() const { return editMode_ ? tr("Edit") : tr("Add"); }

QVariant EditTemplateModel::data(const QModelIndex& index, int role) const
{
    if (role != UidRole || !isRow(index.row()))
        return {};
    return rowAt(index.row()).value("uid").toInt();
}

QHash<int, QByteArray> EditTemplateModel::roleNames() const
{
    return {{LabelRole, "label"}, {SensitiveRole, "sensitive"}, {TypeRole, "type"}, {UidRole, "uid"}};
}

QJsonObject EditTemplateModel::send(const char* action, const QJsonObject& data) const
{
    // Without a bridge the reply is empty, so "success" reads as false and both load and
    // saveAction report failure.
    if (!services_.bridge)
        return {};
    return services_.bridge->sendCommand(
        {{"type", "template"}, {"action", action}, {"data", data}, {"vault_uuid", vaultUUID_}});
}

QString EditTemplateModel::activeVaultUuid() const
{
    // Falls back to the template's vault when no callback is set or it returns an empty string.
    const QString active = services_.activeVaultUuid ? services_.activeVaultUuid() : QString();
    return active.isEmpty() ? vaultUUID_ : active;
}

bool EditTemplateModel::load(const char* action, const QJsonObject& data)
{
    const QJsonObject reply = send(action, data);
    // A failed reply leaves template_ as it was, and the callers then skip loaded, so rows_ is
    // kept too.
    if (!reply.value("success").toBool(false))
        return false;
    template_ = reply.value("template").toObject().toVariantMap();
    return true;
}

void EditTemplateModel::loaded(bool newUuid)
{
    // A new or duplicated template gets its own uuid before it can be saved, so it does not carry
    // the uuid that came with the reply.
    if (newUuid && services_.bridge)
        template_["uuid"] = generateUuid(*services_.bridge);
    rows_ = template_.value("field_json").toList();
    // A custom icon lives in the template's own vault, whatever the mode.
    setIconPath(iconImageUrlForType(template_.value("icon").toMap(), vaultUUID_));
    emit templateTitleChanged(templateTitle());
}

void EditTemplateModel::showTemplatePageForEditMode(const QString& templateUUID, const QString&,
                                                    const QString& vaultUUID)
{
    editMode_ = true;
    // Set before load, because send reads vaultUUID_ to address the command.
    vaultUUID_ = vaultUUID;
    if (load("get_template", {{"uuid", templateUUID}, {"vault_uuid", vaultUUID}}))
        loaded(false);
}

void EditTemplateModel::showTemplatePageForNewMode(const QString& categoryUUID, const QString& vaultUUID)
{
    editMode_ = false;
    vaultUUID_ = vaultUUID;
    if (!load("create_blank_template", {{"uuid", categoryUUID}, {"vault_uuid", vaultUUID}}))
        return;
    // Has to follow load, which replaces template_ as a whole and would drop the key.
    template_["cateogry_uuid"] = categoryUUID;
    loaded(true);
}

void EditTemplateModel::showTemplatePageForDuplicateMode(const QString& templateUUID, const QString&,
                                                         const QString& vaultUUID)
{
    // A duplicate is loaded like an edit but saved with "add_template", under the new uuid that
    // loaded(true) gives it.
    editMode_ = false;
    vaultUUID_ = vaultUUID;
    if (load("get_template", {{"uuid", templateUUID}, {"vault_uuid", vaultUUID}}))
        loaded(true);
}

void EditTemplateModel::setIconPath(const QString& iconPath)
{
    // Emits only on a real change, so a binding that writes the same path back does not set off
    // another round.
    if (iconPath_ == iconPath)
        return;
    iconPath_ = iconPath;
    emit iconPathChanged(iconPath);
}

bool EditTemplateModel::saveAction()
{
    // Order numbers are rewritten from the row positions: rows holding 3, 1, 2 after a move are
    // saved as 1, 2, 3.
    for (int i = 0; i < rows_.size(); ++i) {
        QVariantMap field = rows_.at(i).toMap();
        field["orde"] = i + 1;
        rows_[i] = field;
    }
    // Row edits do not reach template_ until here, so this must come before the template is
    // converted to JSON.
    template_["field_json"] = rows_;
    QJsonObject data = QJsonObject::fromVariantMap(template_);
    data.insert("vault_uuid", vaultUUID_);
    return send(editMode_ ? "update_template" : "add_template", data).value("success").toBool(false);
}

int EditTemplateModel::indexOfUuid(const QString& uuid) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (uidText(rows_.at(i)) == uuid)
            return i;
    return -1;
}

QVariant EditTemplateModel::getWithUUID(const QString& uuid) const
{
    const int at = indexOfUuid(uuid);
    return at < 0 ? QVariant() : rows_.at(at);
}

void EditTemplateModel::setValue(int index, const QString& value)
{
    if (!isRow(index))
        return;
    // rowAt supplies a map that is changed apart from the list, so the field must be stored back
    // to take effect.
    QVariantMap field = rowAt(index);
    field["value"] = value;
    rows_[index] = field;
}

void EditTemplateModel::setFieldData(int index, const QVariantMap& changedMeta)
{
    if (!isRow(index))
        return;
    QVariantMap field = rowAt(index);
    // A key missing from changedMeta overwrites the field's value with an empty one, so callers
    // must pass label, type and sensitive together.
    for (const char* key : {"label", "type", "sensitive"})
        field[key] = changedMeta.value(key);
    rows_[index] = field;
}

// Moves the named fields to the front in the given order. With uids 5, 7, 9 and the order 9, 5 the
// result is 9, 5, 7. An unknown uid is skipped.
void EditTemplateModel::arrangeFieldWithOrderUUIDs(const QVariantList& orderedUUIDs)
{
    QVariantList remaining = rows_;
    QVariantList arranged;
    for (int i = 0; i < rows_.size() && i < orderedUUIDs.size(); ++i) {
        const QString uid = QString::number(orderedUUIDs.at(i).toLongLong());
        for (int k = 0; k < remaining.size(); ++k) {
            if (uidText(remaining.at(k)) == uid) {
                // Taking the row out of remaining means a uid listed twice places its field only
                // once.
                arranged.append(remaining.takeAt(k));
                break;
            }
        }
    }
    arranged.append(remaining);
    rows_ = arranged;
}

void EditTemplateModel::append(QVariantMap newFieldMap)
{
    // These entries overwrite what the caller passed, and the order number is computed before the
    // row joins the list.
    newFieldMap["orde"] = getLargestOrderNumberInItem();
    newFieldMap["deleted"] = 0;
    newFieldMap["updated_at"] = QDateTime::currentSecsSinceEpoch();
    newFieldMap["sensitive"] = 0;
    // Views must be told before and after the list changes; first and last are inclusive, so the
    // same number twice means one row.
    beginInsertRows(QModelIndex(), rows_.size(), rows_.size());
    rows_.append(newFieldMap);
    endInsertRows();
}

void EditTemplateModel::remove(int index)
{
    if (!isRow(index))
        return;
    beginRemoveRows(QModelIndex(), index, index);
    rows_.removeAt(index);
    endRemoveRows();
}

int EditTemplateModel::generateCustomUIDforNewField() const
{
    // newFieldUid gets a check that tells it which uids the list already holds, along with the
    // random source to draw from.
    return newFieldUid([this](int uid) { return indexOfUuid(QString::number(uid)) >= 0; }, random_);
}

// Returns the next free order number: 4 for orders 1, 2, 3. The search starts from 1, so an empty
// list gives 2.
int EditTemplateModel::getLargestOrderNumberInItem() const
{
    qlonglong largest = 1;
    for (const QVariant& field : rows_)
        largest = std::max(largest, field.toMap().value("orde").toLongLong());
    return static_cast<int>(largest + 1);
}

void EditTemplateModel::setIconWithImage(const QString& imageFile)
{
    const QVariantMap icon{{"image", QVariantMap{{"file", imageFile}}}, {"type", 1}};
    template_["icon"] = icon;
    setIconPath(iconImageUrlForType(icon, QStringLiteral("primary")));
}

void EditTemplateModel::setIconWithCustom(const QString& uuid, const QString& vaultUUID)
{
    const QVariantMap icon{{"type", 2}, {"uuid", uuid}};
    template_["icon"] = icon;
    // The icon map keeps only the icon's uuid, not its vault, so the path is built for the
    // template's own vault, where the copy below goes.
    setIconPath(iconImageUrlForType(icon, vaultUUID_));
    // An icon chosen from another vault is copied into the template's.
    if (vaultUUID != vaultUUID_ && services_.bridge)
        copyCustomIconToVault(*services_.bridge, uuid, vaultUUID, vaultUUID_, activeVaultUuid());
}
