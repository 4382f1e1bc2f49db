/*
 * Holds the rows for the current sidebar choice, search text and vault, and keeps them current as
 * events arrive. items_ has the rows in source order; handItems passes them to listModel_ and
 * proxyModel_ sorts on top, so view rows must be mapped before they index items_. A new choice
 * runs through fetchItemsAndReload and listCommand, and the reply returns to handleProcessResult,
 * which takes it when its id equals requestUuid_. Events enter handleNotification, which requests
 * the list again or patches items_. lastSelection_ carries selected rows across these resets and
 * has to be filled before the old rows go.
 */
#include "lists/main/MainListModel.h"

#include "lists/items/ItemListModel.h"
#include "lists/items/ItemListSortProxyModel.h"
#include "lists/services/SelectionFilter.h"
#include "lists/vaults/VaultModel.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/util/ItemsListNativeTask.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QTimer>
#include <QUuid>

namespace {

// The context has to equal the one in the QT_TRANSLATE_NOOP marks below, or their translations are
// not found.
QString tr(const char* text) { return QCoreApplication::translate("MainListModel", text); }

constexpr int kTotpPeriodSeconds = 30;

// These are the groups for which qualifiesForAuditGroup reads a flag. It answers false for other
// groups, so callers test this first before taking false to mean that an item has left the group.
bool isPasswordGroup(const QString& group) { return group == "weak" || group == "identical" || group == "pwned"; }

// The audit groups that the core lists again whenever an item is added.
bool isExpiryGroup(const QString& group)
{
    // "expired" is named separately because it does not begin with "expire-".
    return group.startsWith("expire-") || group.startsWith("expiring-") || group == "expired" || group == "excluded";
}

// Empty-state images by name: dark-theme and light-theme variants.
QString image(const char* name)
{
    static const QMap<QString, std::pair<const char*, const char*>> images = {
        {"neutral", {"dark-theme/empty_state_neutral.png", "light-theme/empty_state_neutral.png"}},
        {"search", {"dark-theme/empty_state_search.png", "light-theme/empty_state_search.png"}},
        {"like", {"dark-theme/empty_like_dark.png", "light-theme/empty_like_light.png"}},
        {"no2fa", {"dark-theme/no-twoFA-dark.png", "light-theme/no-twoFA-light.png"}},
    };
    // A name missing from the map gives two null pointers and thus a path without a file name, so
    // each name passed in needs an entry above.
    const auto pair = images.value(name);
    const bool dark = KelvraStyle::currentTheme() == "dark";
    return QString("qrc:/images/emptystate/") + (dark ? pair.first : pair.second);
}

// The texts are stored untranslated and go through tr at lookup, so a static map does not freeze
// the language. The lookup compares the whole selectionUuid_, so a merged key such as "login,misc"
// finds nothing and gets the general text of emptyIndicatorInfo.
const QMap<QString, const char*>& categoryEmptyTexts()
{
    static const QMap<QString, const char*> texts = {
        {"login", QT_TRANSLATE_NOOP("MainListModel", "You can add your every single login accounts here and Kelvra "
                                                     "will auto-fill them in a single tap whenever required.")},
        {"creditcard",
         QT_TRANSLATE_NOOP("MainListModel",
                           "You can save your bank cards here for a quick online transaction next time.")},
        {"travel",
         QT_TRANSLATE_NOOP("MainListModel", "You can securely store all your travel related documents here.")},
        {"password", QT_TRANSLATE_NOOP("MainListModel", "Nothing to Show Here")},
        {"misc", QT_TRANSLATE_NOOP("MainListModel", "No Items")},
        {"identity", QT_TRANSLATE_NOOP("MainListModel", "Save your identities here by using the + button.")},
    };
    return texts;
}

const QMap<QString, const char*>& auditEmptyTexts()
{
    static const QMap<QString, const char*> texts = {
        {"breached", QT_TRANSLATE_NOOP("MainListModel", "All looks good here")},
        {"weak", QT_TRANSLATE_NOOP("MainListModel", "No weak passwords")},
        {"expired", QT_TRANSLATE_NOOP("MainListModel", "No expired passwords")},
        {"pwned", QT_TRANSLATE_NOOP("MainListModel", "No compromised passwords")},
    };
    return texts;
}

const QMap<int, const char*>& viewEmptyTexts()
{
    using K = KelvraEnum;
    static const QMap<int, const char*> texts = {
        {K::SidebarSelection_AllItems,
         QT_TRANSLATE_NOOP("MainListModel", "All the items of each category combined will appear here.")},
        {K::SidebarSelection_Favorites,
         QT_TRANSLATE_NOOP("MainListModel", "For quick access, you can mark your frequently used items as favorites.")},
        {K::SidebarSelection_TOTP, QT_TRANSLATE_NOOP("MainListModel", "Items with One-Time Codes will appear here.")},
        {K::SidebarSelection_Trash, QT_TRANSLATE_NOOP("MainListModel", "Nothing in Trash")},
        {K::SidebarSelection_Attachment,
         QT_TRANSLATE_NOOP("MainListModel", "Items having attachments will appear here.")},
        {K::SidebarSelection_Archived,
         QT_TRANSLATE_NOOP("MainListModel", "You can archive the items which are no longer in use and you do not "
                                            "want them to appear in search results.")},
        {K::SidebarSelection_Section, QT_TRANSLATE_NOOP("MainListModel", "Nothing to Show Here")},
    };
    return texts;
}

// A value that is not an array gives no rows. applyPatch relies on this for removals: with an
// empty list it takes the event data itself as the row.
ItemRows rowsOf(const QJsonValue& list)
{
    ItemRows rows;
    for (const QJsonValue& row : list.toArray())
        rows.append(ItemRow::fromMap(row.toObject().toVariantMap()));
    return rows;
}

ItemRow rowOf(const QJsonObject& data) { return ItemRow::fromMap(data.toVariantMap()); }

} // namespace

MainListModel::MainListModel(const ListServices& services, VaultModel* vaults, QObject* parent)
    : QObject(parent), services_(services), vaults_(vaults),
      listModel_(new ItemListModel(services.bridge, services.clock, this)),
      selectionModel_(new QItemSelectionModel(nullptr, this))
{
    // Qt can pass these types through a queued connection or a QVariant only once they are
    // registered, and handleProcessResult receives both from a signal.
    qRegisterMetaType<KelvraEnum::RefreshReason>("KelvraEnum::RefreshReason");
    qRegisterMetaType<ItemRows>();
    // The proxy needs the selection model and the selection model needs the proxy. The selection
    // model is therefore created without a model and gets the proxy once that is set up.
    proxyModel_ = new ItemListSortProxyModel(selectionModel_, services.clock, this);
    proxyModel_->setSourceModel(listModel_);
    proxyModel_->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxyModel_->setSortLocaleAware(true);
    // The proxy sorts again when rows change, so a view row number may be stale after a change and
    // has to be mapped anew.
    proxyModel_->setDynamicSortFilter(true);
    if (services_.preferences)
        proxyModel_->handleCurrentSortType(services_.preferences->sortType());
    selectionModel_->setModel(proxyModel_);

    // Each service may be absent; its connections are then left out, and the methods that need it
    // test for null themselves.
    if (vaults_)
        connect(vaults_, &VaultModel::activeVaultUUIDChanged, this, [this] { fetchVaultItemsAndReload(); });
    if (services_.events)
        connect(services_.events, &NotificationManagerUI::notification, this, &MainListModel::handleNotification);
    if (services_.preferences) {
        // Qt calls directly connected slots in the order of connection. The proxy therefore takes
        // the new order first, and the selection is cleared after that.
        connect(services_.preferences, &Preferences::sortTypeChanged, proxyModel_,
                &ItemListSortProxyModel::handleCurrentSortType);
        connect(services_.preferences, &Preferences::sortTypeChanged, this, &MainListModel::handleSortTypeChanged);
    }
    if (services_.securePreferences)
        connect(services_.securePreferences, &SecurePreferences::useFavIconChanged, this,
                &MainListModel::reloadFavOnly);
    if (services_.bridge)
        connect(services_.bridge, &CommandProcessorUI::gotListResult, this, &MainListModel::handleProcessResult);
    connect(listModel_, &ItemListModel::reloadFinished, this, &MainListModel::handleListReloadFinished);
}

MainListModel::~MainListModel() = default;

QString MainListModel::activeVault() const { return vaults_ ? vaults_->activeVaultUUID() : QString(); }

// When the active vault is "all", events of every vault match. Without a vault model the active
// vault is empty and an event matches only if its vault is empty too.
bool MainListModel::activeVaultMatches(const QString& vaultUUID) const
{
    const QString active = activeVault();
    return active == vaultUUID || active == "all";
}

bool MainListModel::totpRefreshRunning() const { return totpRefreshTimer_ && totpRefreshTimer_->isActive(); }

// ---- properties ----

void MainListModel::setSelectedCount(int selectedCount)
{
    // An unchanged value emits nothing, so recount may run after each selection step without
    // disturbing the views. The setters below follow the same rule.
    if (selectedCount == selectedCount_)
        return;
    selectedCount_ = selectedCount;
    emit selectedCountChanged(selectedCount_);
}

void MainListModel::setHideSortOptions(bool hideSortOptions)
{
    if (hideSortOptions == hideSortOptions_)
        return;
    hideSortOptions_ = hideSortOptions;
    emit hideSortOptionsChanged(hideSortOptions_);
}

void MainListModel::setDragEnabled(bool dragEnabled)
{
    if (dragEnabled == dragEnabled_)
        return;
    dragEnabled_ = dragEnabled;
    emit dragEnabledChanged(dragEnabled_);
}

void MainListModel::setLoading(bool loading)
{
    if (loading == loading_)
        return;
    loading_ = loading;
    emit loadingChanged(loading_);
}

void MainListModel::setShowAllBreachItems(bool showAllBreachItems)
{
    if (showAllBreachItems == showAllBreachItems_)
        return;
    showAllBreachItems_ = showAllBreachItems;
    emit showAllBreachItemsChanged(showAllBreachItems_);
}

// ---- rows and selection ----

QVariantMap MainListModel::getItem(const QString& uuid) const
{
    // The uuid alone is compared, so if rows of two vaults share it, the earlier one in items_ is
    // returned. indexOfItem compares the vault as well.
    for (const ItemRow& row : items_)
        if (row->uuid == uuid)
            return row.toMap();
    return {};
}

// The result is a position in items_, or -1. proxyRowOf turns it into a row of the view.
int MainListModel::indexOfItem(const QString& uuid, const QString& vaultUuid) const
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_.at(i).sameItem(uuid, vaultUuid))
            return i;
    return -1;
}

int MainListModel::proxyRowOf(const QString& uuid, const QString& vaultUuid) const
{
    const int position = indexOfItem(uuid, vaultUuid);
    if (position < 0)
        return -1;
    // The position can be used as a row of listModel_ because both hold the rows in the same
    // order. The result is also -1 for a row that is in items_ but not yet in the proxy.
    const QModelIndex proxy = proxyModel_->mapFromSource(listModel_->index(position, 0));
    return proxy.isValid() ? proxy.row() : -1;
}

ItemRows MainListModel::selectedRows() const
{
    ItemRows rows;
    for (const QModelIndex& index : selectionModel_->selectedIndexes()) {
        // Rows that map to nothing or lie past the end of items_ are left out, so a selection that
        // is briefly out of step with items_ gives fewer rows instead of a bad access.
        const int row = proxyModel_->mapToSource(index).row();
        if (row >= 0 && row < items_.size())
            rows.append(items_.at(row));
    }
    return rows;
}

QVariantList MainListModel::getSelectedItemMetas() const { return itemRowsToMaps(selectedRows()); }

void MainListModel::recount() { setSelectedCount(selectedRows().size()); }

// The row is added to the selection; callers that want nothing else selected clear it first. -1
// selects nothing but is still announced, which is how the view learns that no row is current.
void MainListModel::selectIndex(int index)
{
    if (index >= 0 && index < proxyModel_->rowCount())
        selectionModel_->select(proxyModel_->index(index, 0), QItemSelectionModel::Select);
    recount();
    emit selectedIndexChanged(index);
}

void MainListModel::clearSelection() { selectionModel_->clearSelection(); }

// loadAll asks for the rows at once rather than step by step. Callers that look up or select a row
// right afterwards pass true, since a row not yet loaded has no place in the proxy.
void MainListModel::handItems(bool loadAll) { listModel_->setItems(items_, loadAll); }

void MainListModel::handleMainListSelectionChanged()
{
    const ItemRows rows = selectedRows();
    setSelectedCount(rows.size());
    // The detail is shown for exactly one selected row. None, or two and more, send an empty map.
    emit showDetailForItemMeta(rows.size() == 1 ? meta(rows.first()) : QVariant(QVariantMap()));
    lastSelection_ = rows;
}

// Selects again the rows in lastSelection_ that are still in items_, matched by identity and not
// by position, as the order may have changed.
void MainListModel::restoreSelection()
{
    if (lastSelection_.isEmpty())
        return;
    for (const ItemRow& wanted : qAsConst(lastSelection_)) {
        for (int i = 0; i < items_.size(); ++i) {
            if (!items_.at(i).sameItem(wanted))
                continue;
            const QModelIndex proxy = proxyModel_->mapFromSource(listModel_->index(i, 0));
            if (proxy.isValid())
                selectionModel_->select(proxy, QItemSelectionModel::Select);
        }
    }
    // This writes the actual selection back to lastSelection_. A remembered row that was not found
    // above is forgotten from here on, so a later call will not bring it back.
    handleMainListSelectionChanged();
}

// Unlike restoreSelection, this selects the first remembered row alone and leaves lastSelection_
// as it is. If that row is gone, the selection is cleared and -1 is announced.
void MainListModel::reselectFirstRemembered()
{
    if (lastSelection_.isEmpty())
        return;
    const ItemRow first = lastSelection_.first();
    const int position = indexOfItem(first->uuid, first->vaultUuid);
    const QModelIndex proxy = position < 0 ? QModelIndex() : proxyModel_->mapFromSource(listModel_->index(position, 0));
    if (!proxy.isValid()) {
        clearSelection();
        selectIndex(-1);
        return;
    }
    selectIndex(proxy.row());
    emit showDetailForItemMeta(meta(items_.at(position)));
}

// Needs at least one row, because items_.first() is the fallback when the view's first row maps to
// nothing. handleProcessResult returns before this for an empty reply.
void MainListModel::selectFirstRow()
{
    selectIndex(0);
    // The detail pane shows the row that is selected, the first of the sorted view.
    const int source = proxyModel_->mapToSource(proxyModel_->index(0, 0)).row();
    emit showDetailForItemMeta(meta(source >= 0 && source < items_.size() ? items_.at(source) : items_.first()));
    // The wish for the first row is dropped once it is fulfilled. Until then it outlives empty
    // replies and applies to the next reply with rows that follows a search, sidebar or vault
    // change.
    selectFirstPending_ = false;
}

// ---- list requests ----

void MainListModel::handleSidebarSelection(KelvraEnum::SidebarSelectionType type, const QString& uuid,
                                           const QString& categoryFolderVaultUUID, const QString& title)
{
    // The choice is stored before the request at the end, because listCommand builds the filter
    // from these members.
    selectionType_ = type;
    selectionUuid_ = uuid;
    selectionTitle_ = title;
    selectionVaultUuid_ = categoryFolderVaultUUID;
    // Any refresh of the previous view ends here, before the one-time-code view below may start a
    // new one.
    stopTotpRefresh();
    const bool identical = isAudit() && uuid == "identical";
    const bool weak = isAudit() && uuid == "weak";
    proxyModel_->setSectionMode(identical ? ItemListSortProxyModel::ByPasswordInitial
                                : weak    ? ItemListSortProxyModel::ByStrength
                                          : ItemListSortProxyModel::SectionBySortType);
    if (type == KelvraEnum::SidebarSelection_TOTP) {
        proxyModel_->setSubtitleMode(ItemListSortProxyModel::TotpCode);
        scheduleTotpRefresh();
    } else {
        proxyModel_->setSubtitleMode(type == KelvraEnum::SidebarSelection_Attachment
                                         ? ItemListSortProxyModel::AttachmentCount
                                         : ItemListSortProxyModel::SubtitleBySortType);
    }
    // These two groups force their own order, so the sort options are hidden. The other branch
    // applies the stored preference again, which also undoes a forced order left by the previous
    // view.
    if (identical || weak) {
        proxyModel_->handleCurrentSortType(identical ? KelvraEnum::SortType_Initial
                                                     : KelvraEnum::SortType_PasswordStrength);
        setHideSortOptions(true);
    } else {
        if (services_.preferences)
            proxyModel_->handleCurrentSortType(services_.preferences->sortType());
        setHideSortOptions(false);
    }
    fetchItemsAndReload(KelvraEnum::SidebarSelectionChanged);
    setDragEnabled(type != KelvraEnum::SidebarSelection_Trash && type != KelvraEnum::SidebarSelection_Archived);
}

void MainListModel::handleSearchFieldTextChanged(const QString& searchText)
{
    // A search starts without a remembered selection. The first row is wanted when the text is new
    // and not empty: going from "a" to "ab" asks for it, while the same text again or an emptied
    // field does not.
    lastSelection_.clear();
    if (searchText != searchText_ && !searchText.isEmpty())
        selectFirstPending_ = true;
    searchText_ = searchText;
    searchActive_ = !searchText.isEmpty();
    fetchItemsAndReload(KelvraEnum::SearchTextChanged);
}

// Building the command can change state: showAllBreachItems_ widens a single request to all vaults
// and is then reset. fetchItemsAndReload therefore calls this once per request, and only after its
// readiness check, so a locked vault does not use the flag up.
QJsonObject MainListModel::listCommand()
{
    QJsonObject data;
    if (searchActive_) {
        data.insert("search_text", searchText_);
        data.insert("options", services_.preferences ? services_.preferences->searchOptions() : 0);
    }
    // The sidebar filter is passed along for a search as well as for a plain listing.
    addSelectionFilter(data, selectionType_, selectionUuid_, selectionVaultUuid_);
    QString vault = activeVault();
    if (isAudit() && selectionUuid_ == "breached" && showAllBreachItems_) {
        vault = "all";
        setShowAllBreachItems(false);
    }
    data.insert("sort_option", services_.preferences ? services_.preferences->sortType() : 0);
    data.insert("url", QString());
    if (selectionType_ == KelvraEnum::SidebarSelection_TOTP)
        data.insert("totp", QString());
    if (selectionType_ == KelvraEnum::SidebarSelection_Attachment)
        data.insert("attachment", QString());
    return {{"type", "item"},
            {"vault_uuid", vault},
            {"action", searchActive_ ? "search_native" : "list_native"},
            {"data", data}};
}

void MainListModel::fetchItemsAndReload(KelvraEnum::RefreshReason reason)
{
    if (!services_.primaryVault || services_.primaryVault->state() != KelvraEnum::VaultState_Ready ||
        !services_.bridge || !services_.preferences) {
        // Without a ready vault no request goes out. The selection is taken first because
        // clearList empties items_, and the master reload in handleNotification can restore it
        // from there.
        lastSelection_ = selectedRows();
        clearList(reason);
        return;
    }
    const QJsonObject command = listCommand();
    // The new id replaces the old one, so a late reply to an earlier request no longer matches in
    // handleProcessResult. It has to be set before the request is sent.
    requestUuid_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    setLoading(true);
    clearList(reason);
    requestItemsList(*services_.bridge, *services_.preferences, command, requestUuid_, reason);
}

// The reason passed in is ignored: a vault change is what gets requested, which makes applyReason
// look for the remembered row in the new vault.
void MainListModel::fetchVaultItemsAndReload(KelvraEnum::RefreshReason)
{
    fetchItemsAndReload(KelvraEnum::VaultChanged);
}

// lastSelection_ is not touched here, so callers can fill it beforehand and use it when the reply
// comes. The two preserving reasons keep the detail pane as it is during the reload.
void MainListModel::clearList(KelvraEnum::RefreshReason reason)
{
    items_.clear();
    handItems();
    emit reloadEmptyIndicator(searchActive_);
    if (reason != KelvraEnum::ReloadWithPreserverSelection && reason != KelvraEnum::ReloadWithPreserverDetailPage)
        emit showDetailForItemMeta(QVariant());
    setSelectedCount(0);
}

void MainListModel::reloadUIOnly() { handItems(); }

void MainListModel::handleProcessResult(const ItemRows& itemsList, const QVariantMap&, const QString& requestUUID,
                                        KelvraEnum::RefreshReason reason)
{
    // Only the reply to the newest request is shown.
    if (requestUUID != requestUuid_)
        return;
    setLoading(false);
    // An empty reply skips applyReason, so a pending wish for the first row stays. The detail pane
    // is cleared except in the "twoFA" group.
    if (itemsList.isEmpty()) {
        items_.clear();
        handItems();
        emit reloadEmptyIndicator(searchActive_);
        if (selectionUuid_ != "twoFA")
            emit showDetailForItemMeta(QVariant());
        setSelectedCount(0);
        return;
    }
    items_ = itemsList;
    // items_ and both models must hold the new rows before applyReason, which maps between them.
    // The "weak" and "identical" groups are loaded whole, the others may load step by step.
    handItems(isAudit() && (selectionUuid_ == "weak" || selectionUuid_ == "identical"));
    proxyModel_->refreshSectionCounts();
    applyReason(reason);
    emit reloadEmptyIndicator(searchActive_);
}

// Decides what is selected once the new rows are in place. A master reload or sync brings back the
// entire remembered selection, while the preserving reload picks its first row.
void MainListModel::applyReason(KelvraEnum::RefreshReason reason)
{
    switch (reason) {
    case KelvraEnum::None:
        emit showDetailForItemMeta(QVariant());
        setSelectedCount(0);
        break;
    case KelvraEnum::MasterReload:
    case KelvraEnum::Synced:
        restoreSelection();
        break;
    case KelvraEnum::SearchTextChanged:
    case KelvraEnum::SidebarSelectionChanged:
        if (selectFirstPending_) {
            if (reason == KelvraEnum::SearchTextChanged)
                lastSelection_.clear();
            selectFirstRow();
        } else {
            clearSelection();
            selectIndex(-1);
        }
        break;
    case KelvraEnum::VaultChanged:
        // A pending first row takes precedence over the remembered one, for example when the vault
        // changes before a search has shown any rows.
        if (selectFirstPending_)
            selectFirstRow();
        else
            reselectFirstRemembered();
        break;
    case KelvraEnum::ReloadWithPreserverSelection:
        reselectFirstRemembered();
        break;
    // ReloadWithPreserverDetailPage ends here, among others: neither the selection nor the detail
    // pane is touched.
    default:
        break;
    }
}

void MainListModel::handleSortTypeChanged(int)
{
    clearSelection();
    selectIndex(-1);
}

void MainListModel::handleListReloadFinished()
{
    // Tries the selection again during a search, when rows that were loaded later have arrived.
    // The test for items_ matters: while the list is emptied for a request, restoreSelection would
    // find nothing and overwrite lastSelection_ with an empty selection.
    if (!items_.isEmpty() && !searchText_.isEmpty())
        restoreSelection();
}

void MainListModel::reloadFavOnly(bool isEnabled)
{
    // Switching icons off is not handled here; handleNotification clears the URLs through the list
    // model for that.
    if (!isEnabled)
        return;
    listModel_->refreshAllRows();
    restoreSelection();
    const ItemRows selected = selectedRows();
    if (selected.isEmpty())
        return;
    const ItemRow& row = selected.first();
    if (!row->favUrl.isEmpty())
        emit reloadDetailFavIcon(row->favUrl, row->icon.value("fav").toString());
}

// ---- one-time codes ----

void MainListModel::scheduleTotpRefresh()
{
    // The delayed call below cannot be taken back, so it remembers the generation it was made for.
    // Each start and each stop raises the number and thereby outdates earlier calls.
    const int generation = ++totpGeneration_;
    Clock& clock = services_.clock ? *services_.clock : Clock::system();
    const qint64 seconds = clock.now().toSecsSinceEpoch();
    // Waits until the next multiple of 30 seconds. At 12 seconds into a period the delay is (30 -
    // 12) * 1000 = 18000 ms; exactly on a boundary it is a full 30000 ms, so it is never zero.
    const int delay = static_cast<int>(kTotpPeriodSeconds - seconds % kTotpPeriodSeconds) * 1000;
    clock.singleShot(delay, this, [this, generation] {
        // If the call was made with generation 2 and the view was left since, stopTotpRefresh has
        // raised the number to 3 and no timer is started.
        if (generation != totpGeneration_)
            return;
        // stopTotpRefresh stops a timer but keeps the object, so an earlier one is deleted here
        // before it is replaced. Deleting a null pointer does nothing.
        delete totpRefreshTimer_;
        totpRefreshTimer_ = new QTimer(this);
        totpRefreshTimer_->setInterval(kTotpPeriodSeconds * 1000);
        // The codes are read again from the same rows; the selection stays.
        connect(totpRefreshTimer_, &QTimer::timeout, listModel_, &ItemListModel::refreshAllRows);
        totpRefreshTimer_->start();
        // The timer first fires a whole period from now, so the codes that change at this boundary
        // are refreshed directly.
        listModel_->refreshAllRows();
    });
}

void MainListModel::stopTotpRefresh()
{
    // Raising the generation cancels a delayed call that is still waiting, and stopping the timer
    // ends one that already runs. Both are needed, as either state is possible.
    ++totpGeneration_;
    if (totpRefreshTimer_)
        totpRefreshTimer_->stop();
}

// ---- patches ----

QJsonObject MainListModel::auditStatus(const QString& uuid, const QString& vaultUuid) const
{
    // Without a bridge the object is empty, and each flag read from it is false, so the item
    // counts as not qualifying.
    if (!services_.bridge)
        return {};
    return services_.bridge->sendCommand({{"type", "audit"},
                                          {"action", "get_audit_status"},
                                          {"data", QJsonObject{{"vault_uuid", vaultUuid}, {"uuid", uuid}}}});
}

// False means either that the flag is not set or that the group has none here. isPasswordGroup
// tells the two apart.
bool MainListModel::qualifiesForAuditGroup(const QJsonObject& status) const
{
    if (selectionUuid_ == "weak")
        return status.value("isWeak").toBool();
    if (selectionUuid_ == "identical")
        return status.value("isIdentical").toBool();
    if (selectionUuid_ == "pwned")
        return status.value("isPwned").toBool();
    return false;
}

bool MainListModel::belongsToSelection(const QJsonObject& data, const QString& vaultUUID) const
{
    // The vault is compared first, which also spares the bridge requests below for items of other
    // vaults.
    if (!activeVaultMatches(vaultUUID))
        return false;
    const QString uuid = data.value("uuid").toString();
    const QString vault = data.value("vault_uuid").toString();
    switch (selectionType_) {
    case KelvraEnum::SidebarSelection_AllItems:
        return true;
    case KelvraEnum::SidebarSelection_Categories: {
        // A merged category of the all-vaults view joins its keys with ",";
        // an item belongs when its key is one of them, not a part of one.
        const QString category = data.value("category").toString();
        return !category.isEmpty() && selectionUuid_.split(',').contains(category);
    }
    case KelvraEnum::SidebarSelection_Audit:
        return qualifiesForAuditGroup(auditStatus(uuid, vault));
    case KelvraEnum::SidebarSelection_TOTP:
        return !protectedSeed(uuid, vault).isEmpty();
    case KelvraEnum::SidebarSelection_Attachment:
        return services_.bridge && !services_.bridge->fetchItemAttachments(uuid, vault).isEmpty();
    // Trash, archive, favorites and folders end here, so a new or restored item does not join them
    // by this test. patchFor gives them rows through events of their own, such as fav_added.
    default:
        return false;
    }
}

// A row keeps the one-time-code seed as the core's protected text, like the rows
// of a list reply, so no plain seed reaches the screens or the drag data.
QString MainListModel::protectedSeed(const QString& uuid, const QString& vault) const
{
    if (!services_.bridge)
        return {};
    // seed is the protected text. It is decrypted below just to see whether there is anything in
    // it, and the protected form is what gets returned; an item whose seed decrypts to nothing
    // counts as having no code.
    const QString seed = services_.bridge->fetchFirstFieldProtectedValue(uuid, vault, "totp");
    if (seed.isEmpty())
        return {};
    const CommandProcessorUI::Secret plain = services_.bridge->decryptToSecureString(seed);
    return plain && plain->size() > 0 ? seed : QString();
}

// Changes items_ alone, so the caller has to pass the rows on to listModel_ afterwards. Rows
// already present by uuid and vault are skipped, so an item announced twice appears once. Each row
// is a copy because fields are added to it before it is stored.
void MainListModel::appendItems(const ItemRows& rows)
{
    for (ItemRow row : rows) {
        const QString uuid = row->uuid;
        const QString vault = row->vaultUuid;
        if (indexOfItem(uuid, vault) >= 0)
            continue;
        if (services_.bridge) {
            row.insert("url", services_.bridge->fetchFirstFieldValue(uuid, vault, "url"));
            if (selectionType_ == KelvraEnum::SidebarSelection_TOTP) {
                const QString seed = protectedSeed(uuid, vault);
                // In the one-time-code view an item without a seed is dropped even if the event
                // announced it; an item without attachments is dropped likewise in the attachment
                // view.
                if (seed.isEmpty())
                    continue;
                row.insert("totp", seed);
            }
            if (selectionType_ == KelvraEnum::SidebarSelection_Attachment) {
                const int attachments = services_.bridge->fetchItemAttachments(uuid, vault).size();
                if (attachments == 0)
                    continue;
                row.insert("att_count", attachments);
            }
        }
        items_.append(row);
    }
}

void MainListModel::removeItems(const ItemRows& rows)
{
    for (const ItemRow& gone : rows) {
        // Runs backwards so that removing an entry moves only those already looked at: after
        // removing position 2 of 5 the loop goes on with 1.
        for (int i = items_.size() - 1; i >= 0; --i)
            if (items_.at(i).sameItem(gone))
                items_.removeAt(i);
    }
    // The list model loses the same rows before the selection is mapped below, otherwise its rows
    // and the positions in items_ would no longer agree.
    listModel_->removeItemRows(rows);
    const QModelIndexList selected = selectionModel_->selectedIndexes();
    if (selected.isEmpty()) {
        emit showDetailForItemMeta(QVariant());
        return;
    }
    // Of the rows still selected after the removal, the first is shown in the detail pane.
    selectIndex(selected.first().row());
    const int source = proxyModel_->mapToSource(selected.first()).row();
    emit showDetailForItemMeta(source >= 0 && source < items_.size() ? meta(items_.at(source)) : QVariant());
}

// Adds the rows, hands over the entire list and selects what lastSelection_ holds, so the caller
// must set that first. With selectAnnounced the item named in data is selected too, as for an
// added item; replacing a shown row passes false.
void MainListModel::patchRows(const ItemRows& rows, const QJsonObject& data, bool selectAnnounced)
{
    appendItems(rows);
    handItems(true);
    restoreSelection();
    if (selectAnnounced) {
        const int row = proxyRowOf(data.value("uuid").toString(), data.value("vault_uuid").toString());
        if (row >= 0)
            selectIndex(row);
    }
    emit reloadEmptyIndicator(searchActive_);
}

// True means that the event was dealt with, even if nothing changed, and handleNotification stops
// there. False lets it look at the event further.
bool MainListModel::handleFavicons(const QString& type, const QString& name, const QJsonObject& data)
{
    if (type != "icon" || name != "favicon_finished")
        return false;
    const int reason = data.value("reason").toInt();
    const QJsonObject urls = data.value("fav_domain_url_list").toObject();
    // An empty URL list ends the event for every reason, so the cases below can count on at least
    // one entry.
    if (urls.isEmpty() || reason == 9)
        return true;
    if (reason == 1 || reason == 2) {
        handItems();
        restoreSelection();
        return true;
    }
    // Here a single shown item is replaced by a row fetched anew. An item that is not shown, or
    // belongs to another vault, is left out.
    if (reason == 4) {
        const QString uuid = data.value("uuid").toString();
        const QString vault = data.value("vault_uuid").toString();
        if (indexOfItem(uuid, vault) < 0 || !activeVaultMatches(vault) || !services_.bridge)
            return true;
        const QJsonObject reply =
            services_.bridge->sendCommand({{"type", "item"},
                                           {"action", "get_item_meta_with_uiud"},
                                           {"vault_uuid", vault},
                                           {"data", QJsonObject{{"vault_uuid", vault}, {"uuid", uuid}}}});
        // Without the fresh row the shown one stays; an empty row is never put in.
        if (!reply.value("item").isObject())
            return true;
        const ItemRows fresh{rowOf(reply.value("item").toObject())};
        // The selection is saved before removeItems, because the removed row drops out of the
        // selection model. patchRows finds it again by uuid and vault.
        lastSelection_ = selectedRows();
        removeItems(fresh);
        // The selection is restored as it was: selecting the refreshed row as well would add an
        // item the person did not choose.
        patchRows(fresh, QJsonObject{{"uuid", uuid}, {"vault_uuid", vault}}, false);
        return true;
    }
    // For the remaining reasons the list model puts in the URLs and returns its rows. Taking them
    // over keeps items_ and the model equal, so a later handItems does not bring back the old
    // icons.
    items_ = listModel_->applyFaviconUrls(urls.toVariantMap());
    const ItemRows selected = selectedRows();
    if (!selected.isEmpty())
        emit reloadDetailFavIcon(selected.first()->favUrl, selected.first()->icon.value("fav").toString());
    return true;
}

// The order of the tests matters: reloads and icons are handled before the vault is compared, then
// events that do not concern this view are dropped, and what remains is either listed again or
// patched.
void MainListModel::handleNotification(const QString& name, const QString& type, const QJsonObject& data,
                                       const QString& vaultUUID)
{
    if (type == "master" && name == "reload") {
        // A list emptied by a lock keeps what was selected before it, for this reload.
        if (!items_.isEmpty())
            lastSelection_ = selectedRows();
        // There is no return here, but the event goes no further: its type is "master", so the
        // type test below ends it at the latest.
        fetchItemsAndReload(KelvraEnum::MasterReload);
    }
    if (handleFavicons(type, name, data))
        return;
    if (!activeVaultMatches(vaultUUID))
        return;
    const bool categoryDeletion =
        type == "category" && name == "category_deleted" && selectionType_ == KelvraEnum::SidebarSelection_Categories;
    if (type != "item" && type != "folder" && !categoryDeletion) {
        if (type == "master" && name == "favicon_enabled_changed") {
            if (data.value("enabled").toBool())
                reloadFavOnly(true);
            else
                items_ = listModel_->clearFaviconUrls();
        }
        return;
    }
    // A folder reload changes the rows of a folder view only, so the other views ignore it.
    if (type == "folder" && name == "reload" && selectionType_ != KelvraEnum::SidebarSelection_Folders)
        return;
    // During a search the patches below cannot tell whether a changed item still matches the text,
    // so the search is run again. Reason None does not restore the selection itself;
    // handleListReloadFinished does so from lastSelection_ while there is search text. An added
    // item goes on to the patches.
    if (searchActive_ && name != "item_added") {
        lastSelection_ = selectedRows();
        fetchItemsAndReload(KelvraEnum::None);
        return;
    }
    if (name == "item_pwned") {
        if (isAudit() && selectionUuid_ == "pwned" && data.value("archived").toInt() == 0 &&
            indexOfItem(data.value("uuid").toString(), vaultUUID) < 0) {
            // appendItems may skip the row, so the old size marks where new rows begin. With 10
            // rows before and one added, mid(10) holds that one; if it was skipped, mid(10) is
            // empty.
            const int before = items_.size();
            appendItems({rowOf(data)});
            listModel_->appendItemRows(items_.mid(before));
            emit reloadEmptyIndicator(searchActive_);
        }
        return;
    }
    // handleAuditEvent can return false and still set this. The patch it chose then takes
    // precedence over patchFor.
    Patch forced = Patch::None;
    if (isAudit() && handleAuditEvent(name, data, vaultUUID, forced))
        return;
    // For these events the list is requested again instead of patched: a folder view after a
    // folder reload or removal, a category view after a deletion, and the attachment view after an
    // item's attachments changed.
    const bool relist = (selectionType_ == KelvraEnum::SidebarSelection_Folders && type == "folder" &&
                         (name == "reload" || name == "folder_removed")) ||
                        categoryDeletion ||
                        (selectionType_ == KelvraEnum::SidebarSelection_Attachment && type == "item" &&
                         name == "item_attachment_changed");
    if (relist) {
        fetchItemsAndReload(KelvraEnum::ReloadWithPreserverSelection);
        return;
    }
    ItemRows rows = rowsOf(data.value("item_meta_list"));
    const Patch patch = forced != Patch::None ? forced : patchFor(name, data, vaultUUID, rows);
    applyPatch(patch, data, rows);
}

// True means that a request was sent and the event is finished. False passes it on to the patches,
// with patch set if the outcome is already decided.
bool MainListModel::handleAuditEvent(const QString& name, const QJsonObject& data, const QString& vaultUUID,
                                     Patch& patch)
{
    if (name == "item_added") {
        if (!isExpiryGroup(selectionUuid_))
            return false;
        fetchItemsAndReload(KelvraEnum::ReloadWithPreserverSelection);
        // reselectFirstRemembered reads this when the reply arrives, so the new item ends up
        // selected. It relies on the reply coming after this line.
        lastSelection_ = {rowOf(data)};
        return true;
    }
    if (name == "itemchanged") {
        const QJsonObject status = auditStatus(data.value("uuid").toString(), vaultUUID);
        // An item that was, say, weak and now has a strong password has left the group. The
        // removal is forced, and applyPatch then requests the group again.
        if (isPasswordGroup(selectionUuid_) && !qualifiesForAuditGroup(status)) {
            patch = Patch::Removed;
            return false;
        }
        fetchItemsAndReload(selectionUuid_ == "twoFA" ? KelvraEnum::ReloadWithPreserverDetailPage
                                                      : KelvraEnum::ReloadWithPreserverSelection);
        return true;
    }
    fetchItemsAndReload(KelvraEnum::ReloadWithPreserverSelection);
    return true;
}

// Turns an event into the change it means for the current view. The same event can have opposite
// effects: "trashed" adds rows in the trash and removes them elsewhere.
MainListModel::Patch MainListModel::patchFor(const QString& name, const QJsonObject& data, const QString& vaultUUID,
                                             ItemRows& rows)
{
    using K = KelvraEnum;
    const bool trash = selectionType_ == K::SidebarSelection_Trash;
    const bool archive = selectionType_ == K::SidebarSelection_Archived;
    const bool favorites = selectionType_ == K::SidebarSelection_Favorites;
    // Both uuid and vault must agree, so a folder event of another vault does not change the
    // folder on screen.
    const bool shownTag = selectionType_ == K::SidebarSelection_Folders &&
                          data.value("uuid").toString() == selectionUuid_ &&
                          data.value("vault_uuid").toString() == selectionVaultUuid_;
    if (name == "itemchanged")
        return Patch::Changed;
    if (name == "item_added") {
        if (!belongsToSelection(data, vaultUUID))
            return Patch::None;
        // The data of this event is the item itself, not a list, so its row is added here for
        // applyPatch.
        rows.append(rowOf(data));
        return Patch::Added;
    }
    if (name == "trashed")
        return trash ? Patch::Added : Patch::Removed;
    if (name == "archived")
        return archive ? Patch::Added : Patch::Removed;
    if (name == "item_deleted")
        return Patch::Removed;
    // A restored item leaves the trash and may join another view: in the view of all items it is
    // added, in favorites belongsToSelection is false and nothing happens.
    if (name == "restore_trash")
        return trash ? Patch::Removed : belongsToSelection(data, vaultUUID) ? Patch::Added : Patch::None;
    if (name == "restore_archived")
        return archive ? Patch::Removed : belongsToSelection(data, vaultUUID) ? Patch::Added : Patch::None;
    if (name == "fav_removed")
        return favorites ? Patch::Removed : Patch::None;
    if (name == "fav_added")
        return favorites ? Patch::Added : Patch::None;
    if (name == "items_removed_folder")
        return shownTag ? Patch::Removed : Patch::None;
    if (name == "items_added_folder")
        return shownTag ? Patch::Added : Patch::None;
    // The rows are changed right there, so None is returned to keep applyPatch from changing them
    // again.
    if (name == "item_category_changed" && selectionType_ == K::SidebarSelection_Categories)
        handleCategoryChange(rows);
    return Patch::None;
}

void MainListModel::handleCategoryChange(const ItemRows& rows)
{
    const QStringList keys = selectionUuid_.split(',');
    ItemRows moved;
    ItemRows others;
    // In a view with the key "login", a row now in "login" goes to moved and one now in "misc" to
    // others. A merged view keeps a row that went from one of its keys to another.
    for (const ItemRow& row : rows)
        (keys.contains(row->category) ? moved : others).append(row);
    // Saved before the removal, which shrinks the selection. Afterwards just the first of these
    // rows is selected again, if it is still in the view.
    lastSelection_ = selectedRows();
    removeItems(others);
    appendItems(moved);
    handItems(true);
    if (!lastSelection_.isEmpty()) {
        const ItemRow& first = lastSelection_.first();
        const int row = proxyRowOf(first->uuid, first->vaultUuid);
        if (row >= 0)
            selectIndex(row);
    }
    emit reloadEmptyIndicator(searchActive_);
}

void MainListModel::applyPatch(Patch patch, const QJsonObject& data, ItemRows rows)
{
    switch (patch) {
    case Patch::None:
        return;
    case Patch::Removed:
        // Audit rows are not taken out one by one. If the item has left a password group the group
        // is requested again; otherwise just the empty indicator is refreshed.
        if (isAudit()) {
            if (isPasswordGroup(selectionUuid_) &&
                !qualifiesForAuditGroup(
                    auditStatus(data.value("uuid").toString(), data.value("vault_uuid").toString())))
                fetchItemsAndReload(KelvraEnum::ReloadWithPreserverSelection);
            else
                emit reloadEmptyIndicator(searchActive_);
            return;
        }
        // An event without item_meta_list concerns a single item, which the data itself describes.
        removeItems(rows.isEmpty() ? ItemRows{rowOf(data)} : rows);
        emit reloadEmptyIndicator(searchActive_);
        return;
    case Patch::Added:
        if (isAudit()) {
            // In audit views a new item leads to a request for "weak" and "identical" alone, and
            // only if it qualifies.
            if ((selectionUuid_ == "weak" || selectionUuid_ == "identical") &&
                qualifiesForAuditGroup(auditStatus(data.value("uuid").toString(), data.value("vault_uuid").toString())))
                fetchItemsAndReload(KelvraEnum::ReloadWithPreserverSelection);
            return;
        }
        // The added rows replace the remembered selection, so patchRows selects them instead of
        // what was selected before.
        lastSelection_ = rows;
        patchRows(rows, data, true);
        return;
    case Patch::Changed: {
        // Only a shown row is replaced: a change of an item outside this view
        // does not bring it in.
        if (indexOfItem(data.value("uuid").toString(), data.value("vault_uuid").toString()) < 0)
            return;
        lastSelection_ = selectedRows();
        const ItemRows changed{rowOf(data)};
        // The old row has to go first, because appendItems skips an item that is already present
        // and the changed data would be lost.
        removeItems(changed);
        // A change made elsewhere (the assistant, a sync) keeps the selection as it was.
        patchRows(changed, data, false);
        return;
    }
    }
}

QVariantMap MainListModel::emptyIndicatorInfo() const
{
    using K = KelvraEnum;
    QString text = tr("Nothing to Show Here");
    QString icon = image("neutral");
    // An active search takes precedence over the texts of the views.
    if (searchActive_)
        return {{"text", tr("No Match Found")}, {"icon", image("search")}};
    switch (selectionType_) {
    case K::SidebarSelection_Categories: {
        const char* known = categoryEmptyTexts().value(selectionUuid_, nullptr);
        // A category without a text of its own, or a merged one, gets the general sentence with
        // the sidebar title filled in.
        text = known ? tr(known)
                     : tr("It looks like a little empty here! Add your first \"%1\" item using the + button")
                           .arg(selectionTitle_);
        break;
    }
    case K::SidebarSelection_Folders:
        text = tr("The items tagged as %1 will appear here.").arg(selectionTitle_);
        break;
    case K::SidebarSelection_Audit: {
        icon = image("like");
        const char* known = auditEmptyTexts().value(selectionUuid_, nullptr);
        if (known) {
            text = tr(known);
        } else if (selectionUuid_ == "twoFA") {
            text = tr("You are using 2FA on all your supported accounts");
            // This asks the core and waits for the reply, so in the "twoFA" group each call costs
            // a request.
            const QJsonObject reply =
                services_.bridge
                    ? services_.bridge->sendCommand(
                          {{"type", "item"},
                           {"action", "count"},
                           {"vault_uuid", activeVault()},
                           {"data", QJsonObject{{"filter", "twoFA-all-counts"}, {"vault_uuid", activeVault()}}}})
                    : QJsonObject();
            // A count above zero means that there are accounts supporting 2FA although this list
            // is empty, so the first text stands. A failed reply or a missing bridge counts as
            // none.
            if (!reply.value("success").toBool() || reply.value("count").toInt() <= 0) {
                text = tr("None of your accounts currently support 2FA");
                icon = image("no2fa");
            }
        } else if (selectionUuid_ == "identical") {
            // An empty list means unique passwords only if the vault has items at all; an empty
            // vault gets the neutral wording.
            text = vaults_ && vaults_->itemCountForVault(activeVault()) > 0
                       ? tr("You are using unique passwords on all your accounts")
                       : tr("No identical passwords");
        }
        break;
    }
    default:
        // A view without an entry keeps the general text and icon set at the top.
        if (const char* known = viewEmptyTexts().value(selectionType_, nullptr))
            text = tr(known);
        break;
    }
    return {{"text", text}, {"icon", icon}};
}
