/*
 * Loads an item into two editing models, one for its fields and one for its tags, and turns them
 * back into a core command for the change check and the save. Field edits stay in the field model
 * until gatherFields writes them into the item map, which has to happen before itemCommand builds
 * a command from that map. Held-back fields travel beside the editor from loading to saving, and
 * the update flag set at loading decides which command the save sends.
 */
#include "assistant/item/HelperEditModel.h"

#include "items/models/EditFieldsModel.h"
#include "items/models/EditTagsModel.h"
#include "shell/app/CommandBuilders.h"
#include "shell/app/MatchingTags.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/util/UIUtils.h"

#include <QJsonArray>
#include <QJsonObject>

HelperEditModel::HelperEditModel(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    qRegisterMetaType<EditFieldsModel*>();
    qRegisterMetaType<EditTagsModel*>();
    // Both models are children of this object and are deleted with it.
    fields_ = new EditFieldsModel(this);
    tags_ = new EditTagsModel(this);
}

// Both ends of the uid range count: a "username" field with uid 3999 is edited, one with uid 4000
// is held back. A ".desktop" type escapes the first test but not the uid test, and a field without
// a uid reads as 0, outside the range.
bool HelperEditModel::heldBack(const QVariantMap& field)
{
    const QString type = field.value("type").toString();
    const int uid = field.value("item_field_uid").toInt();
    return (type.startsWith('.') && !type.startsWith(QLatin1String(".desktop"))) ||
           (uid >= kFirstWebFieldUid && uid <= kLastWebFieldUid);
}

void HelperEditModel::showEditPageWithUUID(const QString& uuid, const QString& vaultUUID)
{
    setIsUpdate(true);
    if (uuid.isEmpty())
        return;
    const QJsonObject reply = fetchItem(uuid, vaultUUID, services_.bridge);
    if (!reply.value("success").toBool()) {
        item_.clear();
        return;
    }
    item_ = reply.value("item").toObject().toVariantMap();
    // Without this, the fields held back for the previous item would be saved into this one.
    heldBack_.clear();
    setItemCategoryUUID(item_.value("category").toString());
    QVariantList shown;
    // The held-back test comes before the deleted test, so a deleted field of a hidden type is
    // still kept for the save.
    for (const QVariant& entry : item_.value("fields").toList()) {
        const QVariantMap field = entry.toMap();
        if (heldBack(field))
            heldBack_ << field;
        else if (field.value("deleted").toInt() == 0)
            shown << field;
    }
    fields_->setFields(shown);
    // Uses the parameter because itemVaultUUID_ still names the previous item's vault until the
    // setter below runs.
    setItemIconPath(iconImageUrl(item_.value("icon").toMap(), vaultUUID));
    announce();
    setitemVaultUUID(vaultUUID);
    setErrorText(QString());
    loadTags(uuid, vaultUUID);
    emit reload();
}

void HelperEditModel::showEditPageWithTemplate(const QString& templateType, const QString& vaultUUID,
                                               const QString& tagUUID, const QString& tagVaultUUID)
{
    setIsUpdate(false);
    const QJsonObject reply = createItem(templateType, vaultUUID, services_.bridge);
    if (!reply.value("success").toBool())
        return;
    item_ = reply.value("item").toObject().toVariantMap();
    // A template's fields all go to the editor, so nothing is held back; leftovers of an item
    // edited earlier must not reach the new one.
    heldBack_.clear();
    fields_->setFields(item_.value("fields").toList());
    setitemVaultUUID(vaultUUID);
    setItemCategoryUUID(item_.value("category").toString());
    setErrorText(QString());
    loadTags(item_.value("uuid").toString(), vaultUUID);
    // A preset tag needs both its own uuid and its vault's. The core is asked for its full name,
    // and the name is appended after loadTags has set the item's own tags. If the lookup fails,
    // the item opens without the preset.
    if (!tagUUID.isEmpty() && !tagVaultUUID.isEmpty() && services_.bridge) {
        const QJsonObject command{{"type", "folder"},
                                  {"action", "get_full_name_for_tag"},
                                  {"data", QJsonObject{{"uuid", tagUUID}, {"vault_uuid", tagVaultUUID}}},
                                  {"vault_uuid", services_.activeVault ? services_.activeVault() : QString()}};
        const QJsonObject name = services_.bridge->sendCommand(command);
        if (name.value("success").toBool())
            tags_->append(name.value("name").toString());
    }
    setItemIconPath(iconImageUrl(item_.value("icon").toMap(), vaultUUID));
    announce();
    emit reload();
}

// Title, note and note type are read from item_ and have no setter that signals a load, so this
// must run after item_ is replaced.
void HelperEditModel::announce()
{
    emit itemTitleChanged(itemTitle());
    emit itemNoteChanged(itemNote());
    emit itemIsOfNoteTypeChanged(isItemOfNoteType());
}

void HelperEditModel::loadTags(const QString& uuid, const QString& vaultUuid)
{
    // A failed reply sets an empty list, so the previous item's tags do not stay in the editor.
    const QJsonObject reply = fetchFolderNames(uuid, vaultUuid, services_.bridge);
    tags_->setTagPaths(reply.value("success").toBool() ? reply.value("foldernames").toArray().toVariantList()
                                                       : QVariantList());
}

// The insert replaces the old "fields" entry instead of adding to it, so a change check followed
// by a save does not double the held-back fields: three edited and two held back give five each
// time.
void HelperEditModel::gatherFields()
{
    fields_->renumberOrder();
    item_.insert("fields", fields_->items() + heldBack_);
}

QJsonObject HelperEditModel::itemCommand(const char* action) const
{
    return {{"type", "item"},
            {"action", action},
            {"data", QJsonObject{{"item", QJsonObject::fromVariantMap(item_)},
                                 {"tags", QJsonArray::fromVariantList(tags_->tagPathLists())}}},
            {"vault_uuid", itemVaultUUID_}};
}

// A tag change answers at once without the core. Otherwise the core compares the gathered item
// with what it has; without a bridge the answer is false.
bool HelperEditModel::checkIfAnyUpdate()
{
    if (tags_->tagsChanged())
        return true;
    gatherFields();
    return services_.bridge && services_.bridge->sendCommand(itemCommand("check_update")).value("changed").toBool();
}

bool HelperEditModel::saveAction()
{
    gatherFields();
    // A missing bridge yields an empty reply, which takes the same failure path as a refusal by
    // the core.
    const QJsonObject reply =
        services_.bridge ? services_.bridge->sendCommand(itemCommand(isUpdate_ ? "update" : "add")) : QJsonObject();
    if (!reply.value("success").toBool()) {
        // The edits stay in the editor so that the user can try again.
        setErrorText(tr("The item could not be saved. Please try again."));
        return false;
    }
    setErrorText(QString());
    emit saved();
    return true;
}

QVariantList HelperEditModel::getMatchingTags(const QString& tag, const QString& parentTagPath)
{
    return matchingTags(services_.bridge, tag, parentTagPath);
}

// The vault set here is the one that itemCommand addresses. An equal value returns silently, so a
// page that writes back what it was just told causes no further signal.
void HelperEditModel::setitemVaultUUID(QString itemVaultUUID)
{
    if (itemVaultUUID == itemVaultUUID_)
        return;
    itemVaultUUID_ = itemVaultUUID;
    emit itemVaultUUIDChanged(itemVaultUUID_);
}

void HelperEditModel::setItemCategoryUUID(QString itemCategoryUUID)
{
    if (itemCategoryUUID == itemCategoryUUID_)
        return;
    itemCategoryUUID_ = itemCategoryUUID;
    emit itemCategoryUUIDChanged(itemCategoryUUID_);
}

void HelperEditModel::setIsUpdate(bool isUpdate)
{
    if (isUpdate == isUpdate_)
        return;
    isUpdate_ = isUpdate;
    emit isUpdateChanged(isUpdate_);
}

void HelperEditModel::setItemIconPath(QString itemIconPath)
{
    if (itemIconPath == itemIconPath_)
        return;
    itemIconPath_ = itemIconPath;
    emit itemIconPathChanged(itemIconPath_);
}

void HelperEditModel::setErrorText(const QString& text)
{
    if (text == errorText_)
        return;
    errorText_ = text;
    emit errorTextChanged(errorText_);
}
