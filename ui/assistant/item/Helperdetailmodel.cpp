/*
 * Holds the item on the assistant's detail page and serves the page's actions on it, such as
 * copying values, opening its address or marking it as a favourite. Selecting an item fetches it,
 * turns its fields into display rows, derives the presence flags from those rows and then signals
 * the page. Change notifications run the same path again with the remembered selection, while an
 * empty selection or a failed fetch clears the page. Copy actions decrypt a field's value through
 * the bridge at the moment they need it.
 */
#include "assistant/item/Helperdetailmodel.h"

#include "items/models/DetailFieldsModel.h"
#include "items/models/FieldTypesModel.h"
#include "shell/app/CommandBuilders.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/util/UIUtils.h"

#include <QJsonArray>

namespace {

// A leading dot hides a type unless it starts with ".desktop": ".x" is hidden, "username" and
// ".desktop.x" are shown.
bool hiddenType(const QString& type) { return type.startsWith('.') && !type.startsWith(QLatin1String(".desktop")); }

// A field without a "deleted" entry reads as 0 and so counts as present.
bool isDeleted(const QVariantMap& field) { return field.value("deleted").toInt() != 0; }

bool hasValue(const QVariantMap& field) { return !field.value("value").toString().isEmpty(); }

// One row serves as every separator and lives until the program ends. It has no value, so
// updatePresence passes over it.
const QVariantMap& separatorRow()
{
    static const QVariantMap row{{"type", "separator"}};
    return row;
}

} // namespace

Helperdetailmodel::Helperdetailmodel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    qRegisterMetaType<DetailFieldsModel*>();
    qRegisterMetaType<FieldTypesModel*>();
    fields_ = new DetailFieldsModel(this);
    fieldTypes_ = new FieldTypesModel(this);
    emit fieldTypesModelChanged(fieldTypes_);
}

// Works in two passes: forward to drop hidden, deleted and empty fields and to place separators,
// then backward to drop empty sections. Section A, section B, a username and a password first give
// A, B, username, separator, password; the second pass removes A.
QVariantList Helperdetailmodel::displayRows(const QVariantList& fields)
{
    QVariantList rows;
    bool afterField = false;
    for (const QVariant& entry : fields) {
        const QVariantMap field = entry.toMap();
        const QString type = field.value("type").toString();
        if (hiddenType(type) || isDeleted(field))
            continue;
        if (type == QLatin1String("section")) {
            rows << field;
            // Lowered so that the first field under a section gets no separator above it.
            afterField = false;
            continue;
        }
        if (!hasValue(field))
            continue;
        if (afterField)
            rows << separatorRow();
        rows << field;
        afterField = true;
    }
    // A section with no field row before the next section or the end goes.
    bool fieldFollows = false;
    // Going backward, removeAt shifts only rows already visited, so the remaining indexes stay
    // right.
    for (int i = rows.size() - 1; i >= 0; --i) {
        const QString type = rows.at(i).toMap().value("type").toString();
        if (type == QLatin1String("section")) {
            if (!fieldFollows)
                rows.removeAt(i);
            fieldFollows = false;
        } else if (type != QLatin1String("separator")) {
            fieldFollows = true;
        }
    }
    return rows;
}

QString Helperdetailmodel::itemIconPath() const
{
    return item_.isEmpty() ? QString() : iconImageUrl(item_.value("icon").toMap(), itemVaultUUID());
}

void Helperdetailmodel::handleItemSelected(QVariantMap selectedItemMeta, QString clientUUID)
{
    // Stored before any check, so that a cleared page also knows the connection of the latest
    // selection.
    clientUuid_ = clientUUID;
    if (selectedItemMeta.isEmpty()) {
        clearPage();
        return;
    }
    // Reached only with a real selection. Clearing the page on "app_locked" therefore keeps the
    // earlier one, and a later "opened" can fetch it again; after a failed fetch a refresh can
    // retry as well.
    selectedMeta_ = selectedItemMeta;
    const QJsonObject reply = fetchItem(selectedMeta_.value("uuid").toString(),
                                        selectedMeta_.value("vault_uuid").toString(), services_.bridge);
    if (!reply.value("success").toBool()) {
        clearPage();
        return;
    }
    item_ = reply.value("item").toObject().toVariantMap();
    const QVariantList rows = displayRows(getFields());
    // Takes the display rows, not the raw fields, so a hidden or deleted field does not count as
    // present.
    updatePresence(rows);
    loadTags();
    fields_->setFields(rows);
    announceItem();
    reportedRecent_ = false;
    emit reload();
}

void Helperdetailmodel::announceItem()
{
    emit itemTitleChanged(itemTitle());
    emit itemVaultUUIDChanged(itemVaultUUID());
    emit itemIconPathChanged(itemIconPath());
    emit itemNoteChanged(itemNote());
}

void Helperdetailmodel::clearPage()
{
    // Emptied before the signals go out, because itemIconPath reads it and then yields an empty
    // path.
    item_.clear();
    fields_->setFields({});
    updatePresence({});
    emit reload();
    announceItem();
    reportedRecent_ = false;
}

// The flags drop to false before the scan, so none survives from the previous item. A flag that
// was true and stays true thus signals false, then true.
void Helperdetailmodel::updatePresence(const QVariantList& rows)
{
    setUsernameExists(false);
    setPasswordExists(false);
    setUrlExists(false);
    setTotpExists(false);
    for (const QVariant& entry : rows) {
        const QVariantMap row = entry.toMap();
        if (isDeleted(row) || !hasValue(row))
            continue;
        const QString type = row.value("type").toString();
        if (type == QLatin1String("username"))
            setUsernameExists(true);
        else if (type == QLatin1String("password"))
            setPasswordExists(true);
        else if (type == QLatin1String("url"))
            setUrlExists(true);
        else if (type == QLatin1String("totp"))
            setTotpExists(true);
    }
}

void Helperdetailmodel::loadTags()
{
    const QJsonObject reply = fetchFolderNames(selectedMeta_.value("uuid").toString(),
                                               selectedMeta_.value("vault_uuid").toString(), services_.bridge);
    if (!reply.value("success").toBool())
        return;
    tags_.clear();
    // Each path becomes one string of its titles in reply order: "Work" and "Mail" give
    // "Work:Mail".
    for (const QJsonValue& path : reply.value("foldernames").toArray()) {
        QStringList titles;
        for (const QJsonValue& part : path.toArray())
            titles << part.toObject().value("title").toString();
        tags_ << titles.join(':');
    }
}

void Helperdetailmodel::handleNotification(QString name, QString, QJsonObject, QString)
{
    if (name == QLatin1String("itemchanged") || name == QLatin1String("opened") ||
        name == QLatin1String("item_folder_changed"))
        refreshCurrentItem();
    else if (name == QLatin1String("app_locked"))
        handleItemSelected({}, clientUuid_);
}

// handleItemSelected takes its arguments by value, so it can assign the very members passed here.
// Before the first selection the stored one is empty, and this clears the page.
void Helperdetailmodel::refreshCurrentItem() { handleItemSelected(selectedMeta_, clientUuid_); }

void Helperdetailmodel::showEdit() { emit showEditPage(getUUID(), itemVaultUUID()); }

void Helperdetailmodel::handleHelperWindowVisibleChanged(bool visible)
{
    if (!visible)
        emit popDetail();
}

// The stored number as plain text, not a formatted date; "0" when there is no item or no such
// entry.
QString Helperdetailmodel::getLastModifiedString() const
{
    return QString::number(item_.value("field_updated_at").toLongLong());
}

// The first field with the uid wins, deleted or not, unlike in copyFieldWithUid. An unknown uid
// gives an empty list.
QVariantList Helperdetailmodel::getHistoryForFieldUid(int fieldUid) const
{
    for (const QVariant& entry : getFields()) {
        const QVariantMap field = entry.toMap();
        if (field.value("item_field_uid").toInt() == fieldUid)
            return field.value("history").toList();
    }
    return {};
}

bool Helperdetailmodel::isTOTPExists() const { return !firstFieldOf({"totp"}).isEmpty(); }

// Sends the whole item as the only entry of the list. item_ itself is not changed here, so the new
// state arrives with the next fetch.
bool Helperdetailmodel::setItemFav(bool favorite)
{
    if (!services_.bridge)
        return false;
    const QString vault = itemVaultUUID();
    const QJsonObject command{{"type", "item"},
                              {"action", "update_fav"},
                              {"data", QJsonObject{{"item_meta_list", QJsonArray{QJsonObject::fromVariantMap(item_)}},
                                                   {"vault_uuid", vault},
                                                   {"favorite", favorite}}},
                              {"vault_uuid", vault}};
    return services_.bridge->sendCommand(command).value("success").toBool();
}

// The order of the fields decides, not the order of `types`: if an email field stands before a
// username field and both have values, asking for username and email returns the email.
QVariantMap Helperdetailmodel::firstFieldOf(const QStringList& types) const
{
    for (const QVariant& entry : getFields()) {
        const QVariantMap field = entry.toMap();
        if (types.contains(field.value("type").toString()) && !isDeleted(field) && hasValue(field))
            return field;
    }
    return {};
}

// An empty value and a missing bridge both give an empty string, so callers need no check of their
// own.
QString Helperdetailmodel::plainText(const QString& protectedText) const
{
    if (protectedText.isEmpty() || !services_.bridge)
        return {};
    return services_.bridge->decryptToQString(protectedText);
}

// An empty or missing value still reaches copyText, as empty text.
void Helperdetailmodel::copyValueOf(const QVariantMap& field)
{
    QString text = plainText(field.value("value").toString());
    // The one-time password field holds the key; the page copies the current code.
    if (field.value("type").toString() == QLatin1String("totp"))
        text = text.isEmpty() || !services_.bridge ? QString() : services_.bridge->generateTotp(text);
    if (services_.copyText)
        services_.copyText(text);
}

void Helperdetailmodel::copyFirstFieldOfType(const QString& fieldType)
{
    QVariantMap field = firstFieldOf({fieldType});
    // When no field was found the map is empty, so the type is put in for copyValueOf to see.
    field.insert("type", fieldType);
    copyValueOf(field);
}

void Helperdetailmodel::copyFieldWithUid(int fieldUid)
{
    for (const QVariant& entry : getFields()) {
        const QVariantMap field = entry.toMap();
        if (field.value("item_field_uid").toInt() == fieldUid && !isDeleted(field)) {
            copyValueOf(field);
            return;
        }
    }
    copyValueOf({});
}

void Helperdetailmodel::copyUsername()
{
    const QString text = plainText(firstFieldOf({"username", "email"}).value("value").toString());
    if (services_.copyText)
        services_.copyText(text);
}

void Helperdetailmodel::launchURL()
{
    const QVariantMap field = firstFieldOf({"url"});
    // Without a usable address field, or with a field whose uid is -1, nothing opens and the
    // window stays up.
    if (field.isEmpty() || field.value("item_field_uid").toInt() == -1)
        return;
    handleUrlCicked(field.value("item_field_uid").toInt(), plainText(field.value("value").toString()));
}

void Helperdetailmodel::handleUrlCicked(int fieldUID, const QString&)
{
    // Names the item, vault and field by id; the address text itself is not part of the request.
    const QVariantMap request{{"uuid", getUUID()}, {"vault_uuid", itemVaultUUID()}, {"item_field_uid", fieldUID}};
    // Asked before the window hides: hiding ends the browser's request.
    emit openUrlRequested(request, clientUuid_);
    emit hideWindow();
}

// Reports an item once per load: the flag goes up after the report, and handleItemSelected lowers
// it again, also on a refresh.
void Helperdetailmodel::addCurrentItemToRecent()
{
    if (reportedRecent_ || item_.isEmpty())
        return;
    addRecentItem(getUUID(), itemVaultUUID(), services_.bridge);
    reportedRecent_ = true;
}

void Helperdetailmodel::setDetailVisible(bool visible)
{
    if (visible == isDetailVisible_)
        return;
    isDetailVisible_ = visible;
    emit detailVisibleChanged(visible);
}

// Shared body of the four presence setters. The value is stored before the signal, so a slot that
// reads the property sees the new state, and an unchanged value sends nothing. `changed` points to
// the signal; as emit expands to nothing, the last line is an ordinary call through a member
// pointer.
void Helperdetailmodel::setFlag(bool& flag, bool value, void (Helperdetailmodel::*changed)(bool))
{
    if (value == flag)
        return;
    flag = value;
    emit(this->*changed)(value);
}

void Helperdetailmodel::setUsernameExists(bool value)
{
    setFlag(usernameExists_, value, &Helperdetailmodel::usernameExistsChanged);
}

void Helperdetailmodel::setPasswordExists(bool value)
{
    setFlag(passwordExists_, value, &Helperdetailmodel::passwordExistsChanged);
}

void Helperdetailmodel::setUrlExists(bool value) { setFlag(urlExists_, value, &Helperdetailmodel::urlExistsChanged); }

void Helperdetailmodel::setTotpExists(bool value)
{
    setFlag(totpExists_, value, &Helperdetailmodel::totpExistsChanged);
}
