/*
 * Holds one item record in itemMap_ while it is edited and talks to the core through JSON
 * commands. The three ways of opening an item fill the record, hand its fields, tags and
 * attachments to child models, and finish by taking a snapshot in openedItem_. assembledItem()
 * joins the record and the child models again, and saving, change detection and the snapshot are
 * all built on it. isUpdate_ decides whether a save adds or updates, and itemVaultUUID_ decides
 * which vault receives it, so both must be set before saveAction() runs.
 */
#include "items/editor/EditModel.h"

#include "items/icons/CustomIconModel.h"
#include "items/models/EditAttachmentsModel.h"
#include "items/models/EditFieldsModel.h"
#include "items/models/EditTagsModel.h"

#include "unlock/prefs/SecurePreferences.h"

#include "shell/app/CommandBuilders.h"
#include "shell/app/MatchingTags.h"
#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/util/UIUtils.h"

#include <QJsonArray>

namespace {

// Both ends belong to the hidden range: uid 4000 and uid 4999 are hidden, while 3999 and 5000 are
// not hidden by their uid.
constexpr int kFirstWebFieldUid = 4000;
constexpr int kLastWebFieldUid = 4999;

} // namespace

// The three child models are QObject children of the editor and are deleted with it. They are
// created once and refilled for the next item, so the pointers QML reads stay the same for the
// editor's lifetime.
EditModel::EditModel(const ItemServices& services, QObject* parent)
    : QObject(parent), services_(services), fieldsModel_(new EditFieldsModel(this)),
      attachmentsModel_(new EditAttachmentsModel(services.bridge, services.tempFolder, this)),
      tagsModel_(new EditTagsModel(this))
{
    if (services.events)
        connect(services.events, &NotificationManagerUI::notification, this, &EditModel::handleNotification);
}

EditModel::~EditModel() = default;

QString EditModel::itemTitle() const { return itemMap_.value("title").toString(); }
QString EditModel::itemNote() const { return itemMap_.value("note").toString(); }
QString EditModel::pageTitle() const { return isUpdate_ ? tr("Edit") : tr("Add"); }
bool EditModel::isItemOfNoteType() const { return itemMap_.value("template").toString() == "note.default"; }

// Either test is enough to hide a field. A type starting with a dot is hidden unless it starts
// with ".desktop", but a ".desktop" field with uid 4200 is still hidden by its uid. A missing uid
// reads as 0 and lies outside the range.
bool EditModel::isHiddenField(const QVariantMap& field)
{
    const QString type = field.value("type").toString();
    const int uid = field.value("item_field_uid").toInt();
    return (type.startsWith('.') && !type.startsWith(".desktop")) ||
           (uid >= kFirstWebFieldUid && uid <= kLastWebFieldUid);
}

// Without a bridge the result is an empty object, so callers have to check the reply before using
// its contents. The vault given here goes into the command itself, separate from a vault_uuid that
// some callers also put into the data.
QJsonObject EditModel::send(const char* type, const char* action, const QJsonObject& data, const QString& vaultUuid)
{
    if (!services_.bridge)
        return {};
    return services_.bridge->sendCommand(
        {{"action", action}, {"type", type}, {"data", data}, {"vault_uuid", vaultUuid}});
}

// Prefers the vault selected in the program and falls back to the item's own vault when the
// callback is missing or returns an empty string.
QString EditModel::activeVaultUuid() const
{
    const QString active = services_.activeVaultUuid ? services_.activeVaultUuid() : QString();
    return active.isEmpty() ? itemVaultUUID_ : active;
}

// Splits the record's fields into those the user sees and those carried along. The hidden test
// comes first, so a hidden field is kept even when it is marked deleted, while a deleted ordinary
// field goes into neither list. The record's own "fields" entry stays untouched until
// assembledItem() rebuilds it.
void EditModel::filterFields()
{
    hiddenFields_.clear();
    QVariantList visible;
    for (const QVariant& element : itemMap_.value("fields").toList()) {
        const QVariantMap field = element.toMap();
        if (isHiddenField(field))
            hiddenFields_.append(field);
        else if (field.value("deleted").toInt() == 0)
            visible.append(field);
    }
    fieldsModel_->setFields(visible);
}

// The model learns its vault and item before it gets the list, so the entries arrive with the
// right owner already set. Without a bridge the list is emptied, which also removes the previous
// item's attachments.
void EditModel::loadAttachments(const QString& uuid, const QString& vaultUuid)
{
    attachmentsModel_->setVaultUuid(vaultUuid);
    attachmentsModel_->setItemUuid(uuid);
    attachmentsModel_->setAttachments(services_.bridge ? services_.bridge->fetchItemAttachments(uuid, vaultUuid)
                                                       : QVariantList());
}

void EditModel::loadTags(const QString& uuid, const QString& vaultUuid)
{
    const QJsonObject reply = fetchFolderNames(uuid, vaultUuid, services_.bridge);
    if (Shell::replySucceeded(reply))
        tagsModel_->setTagPaths(reply.value("foldernames").toArray().toVariantList());
}

// These properties are computed from itemMap_ and isUpdate_ and have no stored value of their own.
// Replacing the record emits nothing, so this must be called afterwards or the screen keeps
// showing the previous item's texts.
void EditModel::emitTexts()
{
    emit itemTitleChanged(itemTitle());
    emit itemNoteChanged(itemNote());
    emit itemIsOfNoteTypeChanged(isItemOfNoteType());
    emit pageTitleChanged(pageTitle());
}

// Uses the same assembly as a save, so that a later comparison sees equal field numbering and the
// hidden fields in the same place. Call it after the record and the field and tag models are
// filled; anything put into the record later counts as a change.
void EditModel::rememberOpenedState() { openedItem_ = assembledItem(); }

void EditModel::forgetOpenedItem()
{
    // Nothing of an earlier item may stay behind: a save would store it again.
    itemMap_.clear();
    hiddenFields_.clear();
    fieldsModel_->setFields({});
    tagsModel_->setTagPaths({});
    attachmentsModel_->setAttachments({});
    openedItem_ = QJsonObject();
    emitTexts();
    emit reload();
}

// Loads the stored item and replaces the record only after the core has answered with success;
// otherwise the editor is emptied. The record must be in place before the icon steps, because
// icon() and the site address are read from it. The snapshot comes last, when the child models are
// filled.
void EditModel::showEditPageWithUUID(const QString& uuid, const QString& vaultUUID)
{
    setIsUpdate(true);
    if (uuid.isEmpty())
        return;
    attachmentsModel_->setVaultUuid(vaultUUID);
    attachmentsModel_->setItemUuid(uuid);
    const QJsonObject reply = fetchItem(uuid, vaultUUID, services_.bridge);
    if (!Shell::replySucceeded(reply)) {
        forgetOpenedItem();
        return;
    }
    itemMap_ = reply.value("item").toObject().toVariantMap();
    setItemCategoryUUID(itemMap_.value("category").toString());
    filterFields();
    emitTexts();
    setitemVaultUUID(vaultUUID);
    setItemIconPath(iconImageUrl(icon(), vaultUUID));
    applyOpeningSiteIcon(vaultUUID);
    loadAttachments(uuid, vaultUUID);
    loadTags(uuid, vaultUUID);
    rememberOpenedState();
    emit reload();
}

// Chooses the site icon from the icon type. With a fav_url present, type 1 or 3 fills the path and
// sets the flag. Type 2 fills the path just when it has no icon uuid, and leaves the flag off.
// Other types, such as 4, end with an empty path and the flag off.
void EditModel::applyOpeningSiteIcon(const QString&)
{
    const int kind = icon().value("type").toInt();
    const QString iconUuid = icon().value("uuid").toString();
    const QString favUrl = itemMap_.value("fav_url").toString();
    // Cleared before the cases are told apart, so a branch that sets no path does not leave the
    // previous item's site icon on the screen.
    setItemFavIconPath(QString());
    if (kind == 2) {
        if (iconUuid.isEmpty() && !favUrl.isEmpty())
            setItemFavIconPath(faviconImageUrl(favUrl));
        setFavIconIsInUse(false);
    } else if (kind == 1 || kind == 3) {
        if (!favUrl.isEmpty())
            setItemFavIconPath(faviconImageUrl(favUrl));
        setFavIconIsInUse(!favUrl.isEmpty());
    } else {
        setFavIconIsInUse(false);
    }
}

// Opens a copy as an unsaved item: isUpdate_ is false, so the first save sends "add". Tags are
// read under the uuid of the source item, whereas attachments are read under the uuid found in the
// copy's record.
void EditModel::showEditPageForDuplicate(const QString& uuid, const QString& vaultUUID)
{
    loadTags(uuid, vaultUUID);
    setIsUpdate(false);
    if (uuid.isEmpty())
        return;
    const QJsonObject data{{"uuid", uuid}, {"vault_uuid", vaultUUID}};
    const QJsonObject copy = send("item", "duplicate_item", data, vaultUUID);
    // The web form comes from a separate command for the source item. Its failure does not stop
    // the copy from opening; form_data then stays as the copy's record brought it.
    const QJsonObject webform = send("item", "get_webform", data, vaultUUID);
    if (!Shell::replySucceeded(copy)) {
        forgetOpenedItem();
        return;
    }
    {
        itemMap_ = copy.value("item").toObject().toVariantMap();
        filterFields();
        setitemVaultUUID(vaultUUID);
        setItemCategoryUUID(itemMap_.value("category").toString());
        // Changed before emitTexts(), so the screen shows the new title at once: "Mail" becomes
        // "Mail (Copy)" in English.
        itemMap_["title"] = tr("%1 (Copy)").arg(itemMap_.value("title").toString());
        setItemIconPath(iconImageUrl(icon(), itemMap_.value("vault_uuid").toString()));
        const QString favUrl = itemMap_.value("fav_url").toString();
        setItemFavIconPath(faviconImageUrl(favUrl));
        setFavIconIsInUse(!favUrl.isEmpty());
        loadAttachments(itemMap_.value("uuid").toString(), vaultUUID);
        emitTexts();
        emit reload();
    }
    // The form has to enter the record before the snapshot is taken. Added afterwards, it would
    // make an untouched copy look edited to checkIfAnyUpdate().
    if (Shell::replySucceeded(webform))
        itemMap_["form_data"] = webform.value("webform").toObject().toVariantMap();
    rememberOpenedState();
}

// Opens a new item built by the core from a template. It is not stored yet, so isUpdate_ is false
// and changes are judged against the snapshot taken at the end.
void EditModel::showEditPageWithTemplate(const QString& templateType, const QString& vaultUUID, const QString& tagUUID,
                                         const QString& tagVaultUUID)
{
    setIsUpdate(false);
    const QJsonObject reply = createItem(templateType, vaultUUID, services_.bridge);
    if (!Shell::replySucceeded(reply)) {
        forgetOpenedItem();
        return;
    }
    itemMap_ = reply.value("item").toObject().toVariantMap();
    // A template's fields go to the visible list unfiltered. The hidden list must still be
    // emptied, or assembledItem() would append the hidden fields of the item opened before.
    hiddenFields_.clear();
    fieldsModel_->setFields(itemMap_.value("fields").toList());
    setitemVaultUUID(vaultUUID);
    setItemCategoryUUID(itemMap_.value("category").toString());
    const QString newUuid = itemMap_.value("uuid").toString();
    loadAttachments(newUuid, vaultUUID);
    loadTags(newUuid, vaultUUID);
    // A starting tag needs both its uuid and its vault, since the core looks up the full name from
    // the pair. If the lookup fails, the item opens without that tag.
    if (!tagUUID.isEmpty() && !tagVaultUUID.isEmpty()) {
        const QJsonObject tag = send("folder", "get_full_name_for_tag",
                                     {{"uuid", tagUUID}, {"vault_uuid", tagVaultUUID}}, activeVaultUuid());
        if (Shell::replySucceeded(tag))
            tagsModel_->append(tag.value("name").toString());
    }
    setItemIconPath(iconImageUrl(icon(), itemMap_.value("vault_uuid").toString()));
    setItemFavIconPath(QString());
    setFavIconIsInUse(false);
    emitTexts();
    emit reload();
    attachmentsModel_->setVaultUuid(vaultUUID);
    attachmentsModel_->setItemUuid(newUuid);
    attachmentsModel_->setAttachments({});
    rememberOpenedState();
}

void EditModel::showEditPageWithTemplate(const QString& templateType, const QString& vaultUUID, const QString& tagUUID)
{
    showEditPageWithTemplate(templateType, vaultUUID, tagUUID, QString());
}

void EditModel::showEditPageWithTemplate(const QString& templateType, const QString& vaultUUID)
{
    showEditPageWithTemplate(templateType, vaultUUID, QString(), QString());
}

// Renumbering comes before the copy, so the copied fields carry their new order. Hidden fields
// follow the visible ones: three visible and two hidden give five entries, the hidden ones last.
// The list is rebuilt from both sources on each call, so repeated calls do not pile up fields. The
// result is also written back into itemMap_, so this is not a pure read.
QJsonObject EditModel::assembledItem()
{
    fieldsModel_->renumberOrder();
    QVariantList fields = fieldsModel_->items();
    fields.append(hiddenFields_);
    itemMap_["fields"] = fields;
    return {{"item", QJsonObject::fromVariantMap(itemMap_)},
            {"tags", QJsonArray::fromVariantList(tagsModel_->tagPathLists())}};
}

// Stores the item first and its attachments second, and reports success when both steps have
// worked. The child models and the record are left in place on failure, so the user can try again.
void EditModel::saveAction()
{
    const QJsonObject data = assembledItem();
    const QJsonObject reply = send("item", isUpdate_ ? "update" : "add", data, itemVaultUUID_);
    if (!Shell::replySucceeded(reply)) {
        const QString error = reply.value("error").toString();
        emit saveFailed(error.isEmpty() ? tr("The item could not be saved.") : error);
        return;
    }
    // The item is stored now: a second save changes it instead of adding it again.
    setIsUpdate(true);
    openedItem_ = data;
    QString attachmentError;
    // A failure here still leaves the item itself stored. Since isUpdate_ is already true, the
    // next attempt sends "update" and does not create a second item.
    if (!attachmentsModel_->saveAttachments(&attachmentError)) {
        emit saveFailed(attachmentError.isEmpty() ? tr("The attachments could not be saved.") : attachmentError);
        return;
    }
    fieldsModel_->keepOrderAsSaved();
    emit saveSucceeded();
}

// Asks the child models first, which can settle the question without a command to the core. Tags
// are covered by that step, which is why the comparison for an unsaved item looks at the "item"
// part alone.
bool EditModel::checkIfAnyUpdate()
{
    if (tagsModel_->tagsChanged() || attachmentsModel_->hasPendingChanges() || fieldsModel_->hasNewOrder())
        return true;
    const QJsonObject data = assembledItem();
    // The core compares with the stored item; an item not stored yet is compared with how it was opened.
    if (!isUpdate_)
        return data.value("item") != openedItem_.value("item");
    // A reply without "changed", such as the empty one sent back when there is no bridge, reads as
    // no change.
    return send("item", "check_update", data, itemVaultUUID_).value("changed").toBool();
}

// Saves go to itemVaultUUID_, while the attachments model keeps a vault of its own. Both are
// changed together so that an item and its attachments are sent to the same vault.
void EditModel::changeVaultUUID(const QString& vaultUUID)
{
    setitemVaultUUID(vaultUUID);
    attachmentsModel_->setVaultUuid(vaultUUID);
}

QVariantList EditModel::getMatchingTags(const QString& tag, const QString& parentTagPath)
{
    return matchingTags(services_.bridge, tag, parentTagPath);
}

// Sends the field directly to the core for the given item and leaves the open record alone. The
// type "totp" selects the command that may update an existing field; other types are added as a
// new field.
bool EditModel::addTwoFAtoItem(const QString& itemUUID, const QString& vaultUUID, const QVariantMap& fieldData)
{
    const char* action = fieldData.value("type").toString() == "totp" ? "add_or_update_totp_field" : "add_new_field";
    const QJsonObject data{
        {"field", QJsonObject::fromVariantMap(fieldData)}, {"vault_uuid", vaultUUID}, {"uuid", itemUUID}};
    return Shell::replySucceeded(send("item", action, data, vaultUUID));
}

void EditModel::getMostUsedFieldTypeValue(const QString& fieldType, const QString& prefix)
{
    send("item", "get_most_used_field", {{"field_type", fieldType}, {"prefix", prefix}}, itemVaultUUID_);
}

// Writes into the record without emitting itemTitleChanged. The text reaches the core with the
// next assembledItem().
void EditModel::setItemTitle(const QString& title) { itemMap_["title"] = title; }

void EditModel::setItemNote(const QString& note) { itemMap_["note"] = note; }

// Starts from the current icon map so that its other entries survive, then points it at the chosen
// icon. The site icon is switched off, since the custom icon takes its place.
void EditModel::setItemIconWithCustom(const QString& uuid, const QString& vaultUUID)
{
    QVariantMap chosen = icon();
    chosen["uuid"] = uuid;
    chosen["type"] = 2;
    itemMap_["icon"] = chosen;
    setItemIconPath(iconImageUrl(chosen, itemMap_.value("vault_uuid").toString()));
    // An icon picked from another vault is copied into the item's vault, because the item refers
    // to it by uuid. For an item in vault A and an icon in vault B, the copy goes from B to A.
    if (vaultUUID != itemVaultUUID_ && services_.bridge)
        copyCustomIconToVault(*services_.bridge, uuid, vaultUUID, itemVaultUUID_, activeVaultUuid());
    setItemFavIconPath(QString());
    setFavIconIsInUse(false);
}

void EditModel::setItemIconWithImage(const QString& imageFile)
{
    const bool siteIcons = services_.securePreferences && services_.securePreferences->useFavIcon();
    // Must be read before the site icon is switched off below, because favIconIsInUse_ takes part
    // in the choice. The image gets type 4 when a site icon was in use or the preference is on,
    // and type 1 otherwise.
    const QVariantMap image{{"file", imageFile}, {"type", favIconIsInUse_ || siteIcons ? 4 : 1}};
    setItemFavIconPath(QString());
    setFavIconIsInUse(false);
    QVariantMap chosen = icon();
    chosen["image"] = image;
    // The image replaces a custom icon chosen earlier, so the reference to that icon is dropped
    // from the record.
    chosen["uuid"] = QString();
    itemMap_["icon"] = chosen;
    setItemIconPath(iconImageUrl(chosen, itemMap_.value("vault_uuid").toString()));
}

// Removes a deleted icon from the open item. With type 2 or 4 the icon falls back to type 1 and
// its path is recomputed. With another type, say 3, the uuid is cleared while the type and the
// shown path stay. An item that refers to a different icon is not changed.
void EditModel::customIconDeleted(const QString& uuid)
{
    QVariantMap current = icon();
    const int kind = current.value("type").toInt();
    if (current.value("uuid").toString() == uuid && (kind == 2 || kind == 4)) {
        current["type"] = 1;
        current["uuid"] = QString();
        itemMap_["icon"] = current;
        // The item's own vault: a custom icon of another vault's item is looked up there.
        setItemIconPath(iconImageUrl(current, itemMap_.value("vault_uuid").toString()));
    }
    if (current.value("uuid").toString() == uuid) {
        current["uuid"] = QString();
        itemMap_["icon"] = current;
    }
}

// Like the other property setters below, returns early on an equal value, so bindings are not
// woken without a change and two-way bindings cannot loop.
void EditModel::setitemVaultUUID(const QString& value)
{
    if (itemVaultUUID_ == value)
        return;
    itemVaultUUID_ = value;
    emit itemVaultUUIDChanged(value);
}

void EditModel::setItemIconPath(const QString& value)
{
    if (itemIconPath_ == value)
        return;
    itemIconPath_ = value;
    emit itemIconPathChanged(value);
}

// The page title depends on this flag and has no setter, so its signal is sent from here too.
// After the first save of a new item the title thus changes from "Add" to "Edit".
void EditModel::setIsUpdate(bool value)
{
    if (isUpdate_ == value)
        return;
    isUpdate_ = value;
    emit isUpdateChanged(value);
    emit pageTitleChanged(pageTitle());
}

void EditModel::setIsDuplicate(bool value)
{
    if (isDuplicate_ == value)
        return;
    isDuplicate_ = value;
    emit isDuplicateChanged(value);
}

void EditModel::setItemCategoryUUID(const QString& value)
{
    if (itemCategoryUUID_ == value)
        return;
    itemCategoryUUID_ = value;
    emit itemCategoryUUIDChanged(value);
}

// Besides driving the screen, this flag influences which type setItemIconWithImage() gives to a
// chosen image.
void EditModel::setFavIconIsInUse(bool value)
{
    if (favIconIsInUse_ == value)
        return;
    favIconIsInUse_ = value;
    emit favIconIsInUseChanged(value);
}

void EditModel::setItemFavIconPath(const QString& value)
{
    if (itemIconFavIconPath_ == value)
        return;
    itemIconFavIconPath_ = value;
    emit itemIconFavIconPathChanged(value);
}
