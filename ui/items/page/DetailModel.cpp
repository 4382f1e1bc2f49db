/*
 * Loads the selected item through the command bridge and spreads it over the page: item_ holds the
 * stored item, and the texts, flags, icon paths and row models are derived from it.
 * handleItemSelected is the path a load takes; reloadCurrent repeats it with the kept selection,
 * and core events, unlocking and refreshCurrentItem arrive there. A missing selection or a failed
 * fetch ends in clear, which empties the page. Because the getters read item_ directly, it is
 * replaced before the signals about its texts go out. A timer renews the relative modification
 * time.
 */
#include "items/page/DetailModel.h"

#include "items/models/DetailAttachmentsModel.h"
#include "items/models/DetailFieldsModel.h"
#include "items/models/FieldTypesModel.h"
#include "items/models/WebFieldModel.h"
#include "items/models/WebformModel.h"

#include "unlock/vault/PrimaryVault.h"

#include "shell/app/CommandBuilders.h"
#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/util/UIUtils.h"

#include <QDateTime>
#include <QTimer>

#include <set>

namespace {

// Fields with a uid from 4000 to 4999, both ends included, go to the web-field rows instead of the
// page's own: 4999 does, 5000 does not.
constexpr int kFirstWebFieldUid = 4000;
constexpr int kLastWebFieldUid = 4999;

bool hasValue(const QVariantMap& field) { return !field.value("value").toString().isEmpty(); }

bool isDeleted(const QVariantMap& field) { return field.value("deleted").toInt() != 0; }

// Events after which the page shows the stored state again, whatever item they name.
const std::set<QString> kReloadingEvents = {"itemchanged", "item_attachment_changed", "item_folder_changed", "opened"};

// Headings with no field below them go; the scan runs from the last row upwards.
void dropEmptySections(QVariantList& rows)
{
    // Seen from below, tells whether a field lies between the current row and the next heading
    // down. The rows section A, section B, field lose only A: the field sets the flag, B is kept
    // and resets it, then A finds it false. Separators do not count as content. Going upwards also
    // keeps the indexes still to be visited valid after removeAt.
    bool contentFollows = false;
    for (int i = rows.size() - 1; i >= 0; --i) {
        const QString type = rows.at(i).toMap().value("type").toString();
        if (type == "section") {
            if (!contentFollows)
                rows.removeAt(i);
            contentFollows = false;
        } else if (type != "separator") {
            contentFollows = true;
        }
    }
}

} // namespace

DetailModel::DetailModel(const ItemServices& services, QObject* parent)
    : QObject(parent), services_(services), fieldsModel_(new DetailFieldsModel(this)),
      attachmentsModel_(new DetailAttachmentsModel(services.bridge, this)),
      webformModel_(new WebformModel(services.bridge, this)), webFieldsModel_(new WebFieldModel(services.bridge, this)),
      fieldTypesModel_(new FieldTypesModel(this)), timer_(new QTimer(this))
{
    emit fieldTypesModelChanged(fieldTypesModel_);
    connect(timer_, &QTimer::timeout, this, &DetailModel::updateTime);
    // Starts the refresh timer when an item appears and stops it when the page empties, since
    // stopTimer does both.
    connect(this, &DetailModel::showingItemChanged, this, &DetailModel::stopTimer);
    if (services_.events)
        connect(services_.events, &NotificationManagerUI::notification, this, &DetailModel::handleNotification);
}

DetailModel::~DetailModel() = default;

QString DetailModel::itemTitle() const { return item_.value("title").toString(); }
QString DetailModel::itemVaultUUID() const { return item_.value("vault_uuid").toString(); }
QString DetailModel::itemNote() const { return item_.value("note").toString(); }
bool DetailModel::favorite() const { return item_.value("favorite").toBool(); }
bool DetailModel::timerActive() const { return timer_->isActive(); }

QString DetailModel::lastModifiedString() const
{
    const qulonglong time = item_.value("field_updated_at").toULongLong();
    return time == 0 ? QString() : timeAgoText(static_cast<quint32>(time));
}

QString DetailModel::createdOnString() const
{
    const qlonglong time = item_.value("created_at").toLongLong();
    return time < 1 ? tr("Not Available") : timeAgoText(static_cast<quint32>(time));
}

DetailModel::SplitFields DetailModel::splitFields(const QVariantList& fields)
{
    SplitFields split;
    // Set after a field, so a separator is added only once another field really follows: username,
    // password, section, url become username, separator, password, section, url. No separator ends
    // up last or next to a heading.
    bool separatorPending = false;
    for (const QVariant& element : fields) {
        const QVariantMap field = element.toMap();
        const QString type = field.value("type").toString();
        const int uid = field.value("item_field_uid").toInt();
        // A heading may lack a value; types with a leading dot, deleted fields and other fields
        // without a value get no row in either list.
        if (type.startsWith('.') || isDeleted(field) || (!hasValue(field) && type != "section"))
            continue;
        if (uid >= kFirstWebFieldUid && uid <= kLastWebFieldUid) {
            split.webFieldRows.append(field);
            continue;
        }
        if (type == "section") {
            separatorPending = false;
        } else if (separatorPending) {
            split.pageRows.append(QVariantMap{{"type", "separator"}});
            separatorPending = false;
        }
        split.pageRows.append(field);
        if (type != "section")
            separatorPending = true;
    }
    // Has to wait until all rows are known: only now is it clear which headings lost their fields
    // because these were empty, deleted or moved to the web fields.
    dropEmptySections(split.pageRows);
    return split;
}

bool DetailModel::vaultReady() const
{
    return !services_.primaryVault || services_.primaryVault->state() == KelvraEnum::VaultState_Ready;
}

void DetailModel::handleItemSelected(const QVariant& selectedItemMeta)
{
    setShowingPassword(false);
    setVisiblePasswordCount(0);
    const QVariantMap meta = selectedItemMeta.toMap();
    if (meta.isEmpty()) {
        clear();
        return;
    }
    if (!vaultReady())
        return;
    selectedMeta_ = meta;
    const QString uuid = meta.value("uuid").toString();
    if (uuid.isEmpty()) {
        clear();
        return;
    }
    const QString vault = meta.value("vault_uuid").toString();
    const QJsonObject reply = fetchItem(uuid, vault, services_.bridge);
    if (!Shell::replySucceeded(reply)) {
        clear();
        return;
    }
    // From here on the getters answer for the new item; the flags, icon paths and auto-submit
    // checks below read item_ too, so this must precede them.
    item_ = reply.value("item").toObject().toVariantMap();
    webFieldsModel_->setItemUuid(uuid);
    webFieldsModel_->setVaultUuid(vault);
    webformModel_->setItemUuid(uuid);
    webformModel_->setVaultUuid(vault);
    const SplitFields split = splitFields(item_.value("fields").toList());
    fieldsModel_->setFields(split.pageRows);
    webFieldsModel_->setFields(split.webFieldRows);
    updateFieldFlags(split.pageRows);
    attachmentsModel_->setItemUuid(uuid);
    attachmentsModel_->setVaultUuid(vault);
    loadAttachments(uuid, vault);
    loadTags(uuid, vault);
    loadWebForm(uuid, vault);
    emit itemTitleChanged(itemTitle());
    emit favoriteChanged(favorite());
    computeIconPaths(item_.value("fav_url").toString());
    emit itemIconFavIconPathChanged(itemIconFavIconPath_);
    // setShowingItem(true) below signals only when the page was empty before, so if another item
    // is already shown, this start is what begins a new interval.
    if (modifiedRecently())
        timer_->start(kTimeRefreshMillis);
    emit itemVaultUUIDChanged(itemVaultUUID());
    emit itemIconPathChanged(itemIconPath_);
    setShowingItem(true);
    emit itemNoteChanged(itemNote());
    emit lastModifiedStringChanged(lastModifiedString());
    emit createdOnStringChanged(createdOnString());
    setAutosubmitVisible(autosubmitPossible());
    setAutosubmitLogin(item_.value("auto_submit").toBool());
    addedToRecent_ = false;
    emit reload();
}

void DetailModel::updateFieldFlags(const QVariantList& pageRows)
{
    const std::pair<const char*, void (DetailModel::*)(bool)> flags[] = {{"username", &DetailModel::setUsernameExists},
                                                                         {"email", &DetailModel::setEmailExists},
                                                                         {"password", &DetailModel::setPasswordExists},
                                                                         {"url", &DetailModel::setUrlExists},
                                                                         {"totp", &DetailModel::setTotpExists}};
    // All flags drop first and rise again below; a flag that stays true therefore sends false and
    // then true during a reload.
    for (const auto& flag : flags)
        (this->*flag.second)(false);
    // Only page rows count: a password with uid 4001 sits among the web fields and does not set
    // passwordExists.
    bool content = false;
    for (const QVariant& element : pageRows) {
        const QVariantMap row = element.toMap();
        if (isDeleted(row) || !hasValue(row))
            continue;
        content = true;
        for (const auto& flag : flags)
            if (row.value("type").toString() == flag.first)
                (this->*flag.second)(true);
    }
    // A note alone is enough. With no rows and item_ already emptied, as in clear(), the result is
    // false.
    setCanShare(content || !itemNote().isEmpty());
}

void DetailModel::loadAttachments(const QString& uuid, const QString& vault)
{
    const QVariantList attachments =
        services_.bridge ? services_.bridge->fetchItemAttachments(uuid, vault) : QVariantList();
    QVariantList rows;
    // Separators stand only between attachments: three attachments make five rows, and an empty
    // list makes none.
    for (const QVariant& attachment : attachments) {
        if (!rows.isEmpty())
            rows.append(QVariantMap{{"type", "separator"}});
        rows.append(attachment);
    }
    attachmentsModel_->setAttachments(rows);
}

void DetailModel::loadTags(const QString& uuid, const QString& vault)
{
    const QJsonObject reply = fetchFolderNames(uuid, vault, services_.bridge);
    if (!Shell::replySucceeded(reply))
        return;
    tags_.clear();
    // Each element is one folder path: folders titled Work and Mail become the tag Work:Mail.
    for (const QVariant& path : reply.value("foldernames").toArray().toVariantList()) {
        QStringList titles;
        for (const QVariant& folder : path.toList())
            titles.append(folder.toMap().value("title").toString());
        tags_.append(titles.join(':'));
    }
}

void DetailModel::computeIconPaths(const QString& favUrl)
{
    const QVariantMap icon = item_.value("icon").toMap();
    const int kind = icon.value("type").toInt();
    // itemIconPath_ is set in every case, while the favicon path is emptied first so that the
    // early return cannot leave the previous item's path behind.
    itemIconPath_ = iconImageUrl(icon, itemVaultUUID());
    itemIconFavIconPath_.clear();
    if (favUrl.isEmpty())
        return;
    // Kind 2 qualifies only without an icon uuid; with one, and for kinds other than 1 and 3, the
    // favicon path stays empty.
    if ((kind == 2 && icon.value("uuid").toString().isEmpty()) || kind == 1 || kind == 3)
        itemIconFavIconPath_ = faviconImageUrl(favUrl);
}

bool DetailModel::modifiedRecently() const
{
    // Counts whole seconds: 3599 seconds ago is recent, 3600 is not. A time ahead of the clock
    // gives a negative difference and is recent too, while a missing one reads as 1970 and is not.
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(item_.value("field_updated_at").toLongLong());
    return modified.secsTo(QDateTime::currentDateTime()) <= 3599;
}

bool DetailModel::autosubmitPossible() const
{
    bool login = false;
    bool password = false;
    bool url = false;
    // Looks at all stored fields, not the page rows, so web fields of these types count here
    // although updateFieldFlags does not see them. Email, password and url suffice; username and
    // password alone do not.
    for (const QVariant& element : item_.value("fields").toList()) {
        const QVariantMap field = element.toMap();
        if (isDeleted(field) || !hasValue(field))
            continue;
        const QString type = field.value("type").toString();
        login = login || type == "username" || type == "email";
        password = password || type == "password";
        url = url || type == "url";
    }
    return login && password && url;
}

void DetailModel::clear()
{
    // The data goes before the signals, since receivers may read the getters back: itemVaultUUID()
    // is already empty when it is announced below, and updateFieldFlags finds no note.
    selectedMeta_.clear();
    item_.clear();
    tags_.clear();
    attachmentsModel_->setAttachments({});
    fieldsModel_->setFields({});
    webformModel_->setFields({});
    setShowingItem(false);
    setShowingPassword(false);
    setVisiblePasswordCount(0);
    emit itemTitleChanged(QString());
    emit itemNoteChanged(QString());
    emit lastModifiedStringChanged(QString());
    // Set directly rather than through setWebformExists, so the signal is sent even when the value
    // was false already.
    webformExists_ = false;
    emit webformExistsChanged(false);
    itemIconPath_.clear();
    itemIconFavIconPath_.clear();
    emit itemVaultUUIDChanged(itemVaultUUID());
    emit itemIconPathChanged(itemIconPath_);
    emit favoriteChanged(false);
    emit itemIconFavIconPathChanged(itemIconFavIconPath_);
    updateFieldFlags({});
    setTwofaHelpLink(QString());
    addedToRecent_ = false;
    emit reload();
}

void DetailModel::reloadCurrent()
{
    if (selectedMeta_.isEmpty()) {
        clear();
        return;
    }
    // The map is converted to a QVariant copy for the call, so the argument stays intact while
    // handleItemSelected replaces or clears selectedMeta_.
    handleItemSelected(selectedMeta_);
}

void DetailModel::handleNotification(const QString& name, const QString& type, const QJsonObject& dataObject,
                                     const QString&)
{
    if (type == "sync")
        return;
    // A merged copy of the vault was installed: what the page shows may be gone or changed.
    if (type == "master" && name == "reload") {
        reloadCurrent();
        return;
    }
    const bool sameItem = dataObject.value("uuid").toString() == item_.value("uuid").toString() &&
                          dataObject.value("vault_uuid").toString() == itemVaultUUID();
    if (type == "icon") {
        if (sameItem) {
            // Announced even if the path text comes out the same, since the picture behind it may
            // be what changed.
            itemIconPath_ = iconImageUrl(item_.value("icon").toMap(), itemVaultUUID());
            emit itemIconPathChanged(itemIconPath_);
        }
        return;
    }
    if (type == "item" && name == "item_pwned") {
        if (sameItem)
            reloadCurrent();
        return;
    }
    if (kReloadingEvents.count(name))
        reloadCurrent();
    else if (name == "app_locked")
        clear();
}

void DetailModel::reloadFavIcon(const QString& favUrl, const QString& favDomain)
{
    QVariantMap icon = item_.value("icon").toMap();
    if (icon.value("fav").toString() == favDomain)
        item_["fav_url"] = favUrl;
    computeIconPaths(favUrl);
    emit itemIconFavIconPathChanged(itemIconFavIconPath_);
}

void DetailModel::handleAppLockState(bool locked)
{
    if (locked)
        clear();
    else
        reloadCurrent();
}

void DetailModel::refreshCurrentItem() { reloadCurrent(); }

void DetailModel::handleSidebarSelectionTypeChanged(KelvraEnum::SidebarSelectionType type)
{
    setReadOnly(type == KelvraEnum::SidebarSelection_Trash || type == KelvraEnum::SidebarSelection_Archived);
}

void DetailModel::updateTime()
{
    // The text is relative to the present, so it grows old without any change to the item and has
    // to be announced again on each tick.
    emit lastModifiedStringChanged(lastModifiedString());
    if (modifiedRecently())
        timer_->start(kTimeRefreshMillis);
}

void DetailModel::stopTimer(bool isItemShowing)
{
    if (isItemShowing)
        timer_->start(kTimeRefreshMillis);
    else
        timer_->stop();
}

void DetailModel::setFlag(bool& member, bool value, void (DetailModel::*changed)(bool))
{
    if (member == value)
        return;
    // Stored before the signal, so a slot that calls the getter sees the new value.
    member = value;
    emit(this->*changed)(value);
}

void DetailModel::setWebformExists(bool value) { setFlag(webformExists_, value, &DetailModel::webformExistsChanged); }
void DetailModel::setShowingItem(bool value) { setFlag(showingItem_, value, &DetailModel::showingItemChanged); }
void DetailModel::setUsernameExists(bool value)
{
    setFlag(usernameExists_, value, &DetailModel::usernameExistsChanged);
}
void DetailModel::setEmailExists(bool value) { setFlag(emailExists_, value, &DetailModel::emailExistsChanged); }
void DetailModel::setPasswordExists(bool value)
{
    setFlag(passwordExists_, value, &DetailModel::passwordExistsChanged);
}
void DetailModel::setUrlExists(bool value) { setFlag(urlExists_, value, &DetailModel::urlExistsChanged); }
void DetailModel::setTotpExists(bool value) { setFlag(totpExists_, value, &DetailModel::totpExistsChanged); }
void DetailModel::setReadOnly(bool value) { setFlag(readOnly_, value, &DetailModel::readOnlyChanged); }
void DetailModel::setAutosubmitVisible(bool value)
{
    setFlag(autosubmitVisible_, value, &DetailModel::autosubmitVisibleChanged);
}
void DetailModel::setAutosubmitLogin(bool value)
{
    setFlag(autosubmitLogin_, value, &DetailModel::autosubmitLoginChanged);
}
void DetailModel::setCanShare(bool value) { setFlag(canShare_, value, &DetailModel::canShareChanged); }
void DetailModel::setShowingPassword(bool value)
{
    setFlag(showingPassword_, value, &DetailModel::showingPasswordChanged);
}
void DetailModel::setSupportTotp(bool value) { setFlag(supportTotp_, value, &DetailModel::supportTotpChanged); }

void DetailModel::setVisiblePasswordCount(int value)
{
    // Same rule as in setFlag, written out because that helper takes only bool members.
    if (visiblePasswordCount_ == value)
        return;
    visiblePasswordCount_ = value;
    emit visiblePasswordCountChanged(value);
}

void DetailModel::setTwofaHelpLink(const QString& value)
{
    if (twofaHelpLink_ == value)
        return;
    twofaHelpLink_ = value;
    emit twofaHelpLinkChanged(value);
}
