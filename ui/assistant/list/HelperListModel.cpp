/*
 * Fills the assistant's list and sends the chosen item back to whoever asked. A browser's request
 * arrives as a MessagingHelper signal, which records the client and, for most lists, a mode; rows
 * then come straight from the bridge or later through handleListResultForHelper, and end in
 * updateWithRows or clearList. Each load takes a new request id, and a late answer is accepted
 * only if it carries the latest one. The items are held in source order, while selection and row
 * numbers follow the sorted proxy, so a row must be mapped before it is looked up.
 */
#include "assistant/list/HelperListModel.h"

#include "assistant/dispatch/MessagingHelper.h"
#include "assistant/domain/SiteDomain.h"
#include "lists/items/ItemListModel.h"
#include "lists/items/ItemListSortProxyModel.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/util/ItemsListNativeTask.h"
#include "shell/util/UIUtils.h"

#include <QCursor>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSet>
#include <QUuid>

namespace {

// A theme other than "dark" gets the light picture: "search" under the dark theme gives
// qrc:/images/emptystate/dark-theme/empty_state_search.png.
QString emptyStateIcon(const char* picture)
{
    const bool dark = KelvraStyle::currentTheme() == QLatin1String("dark");
    return QString("qrc:/images/emptystate/%1-theme/empty_state_%2.png").arg(dark ? "dark" : "light", picture);
}

// The caller's default also covers a payload that is no object, such as an empty one, and a
// missing key.
bool payloadFlag(const SecureJson& payload, const char* key, bool absent)
{
    if (!payload.is_object())
        return absent;
    const auto found = payload.find(key);
    if (found == payload.end())
        return absent;
    // A value that is not a boolean keeps the page's default.
    return found->is_boolean() ? found->get<bool>() : absent;
}

} // namespace

// messaging must not be null, as it is used without a test; bridge and preferences may be, and are
// tested before the calls made on them here.
HelperListModel::HelperListModel(MessagingHelper* messaging, Services services, QObject* parent)
    : QObject(parent), messaging_(messaging), services_(std::move(services))
{
    connect(messaging_, &MessagingHelper::firstUnlockRequest, this, &HelperListModel::handleFirstUnlockRequest);
    connect(messaging_, &MessagingHelper::showLoginsForAutofill, this, &HelperListModel::handleShowLoginsForAutofill);
    connect(messaging_, &MessagingHelper::showCreditCardsForAutofill, this,
            &HelperListModel::handleShowCreditCardsForAutofill);
    connect(messaging_, &MessagingHelper::showIdentityItemsForAutofill, this,
            &HelperListModel::handleShowIdentityItemsForAutofill);
    connect(messaging_, &MessagingHelper::showPasswordGeneratorForAutoFill, this,
            &HelperListModel::handleShowPasswordGenerator);
    connect(messaging_, &MessagingHelper::showDefaultLogins, this, &HelperListModel::handleShowDefaultLoginsRecents);
    if (services_.bridge)
        connect(services_.bridge, &CommandProcessorUI::gotListResultForHelper, this,
                &HelperListModel::handleListResultForHelper);

    // The item model runs in assistant mode: every list is installed in one step.
    rows_ = new ItemListModel(services_.bridge, nullptr, this);
    rows_->setIsHelper(true);
    // Created without a model because the proxy's constructor wants the selection first; setModel
    // below closes the circle once the proxy exists. Selected indexes are therefore proxy rows,
    // not positions in items_.
    selection_ = new QItemSelectionModel(nullptr, this);
    proxy_ = new ItemListSortProxyModel(selection_, nullptr, this);
    proxy_->setSourceModel(rows_);
    proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy_->setSortLocaleAware(true);
    proxy_->setDynamicSortFilter(true);
    if (services_.preferences) {
        // The signal connected next reports only later changes, so the current sort type is
        // applied by hand.
        proxy_->handleCurrentSortType(services_.preferences->helperSortType());
        connect(services_.preferences, &Preferences::helperSortTypeChanged, proxy_,
                &ItemListSortProxyModel::handleCurrentSortType);
    }
    connect(rows_, &ItemListModel::reloadFinished, this, &HelperListModel::handleListReloadFinished);
    selection_->setModel(proxy_);
}

HelperListModel::~HelperListModel() = default;

QSortFilterProxyModel* HelperListModel::proxyModel() const { return proxy_; }

QString HelperListModel::activeVault() const
{
    // Without a callback the vault is "primary".
    return services_.activeVault ? services_.activeVault() : QStringLiteral("primary");
}

bool HelperListModel::matchHostname() const { return services_.matchHostname && services_.matchHostname(); }

QPoint HelperListModel::cursor() const
{
    return services_.cursorPosition ? services_.cursorPosition() : QCursor::pos();
}

// A lock empties the rows but leaves the mode and the search text, so the next "opened" asks for
// the same list again. Other names are ignored.
void HelperListModel::handleNotification(QString name, QString, QJsonObject, QString)
{
    // The rows stay on screen until their replacement arrives: a row that took the first click
    // of a double click is still there for the second.
    if (name == QLatin1String("reload") || name == QLatin1String("opened"))
        requestCurrentList();
    else if (name == QLatin1String("app_locked"))
        clearList();
}

// Running the same text again drops the old vault's rows at once and then repeats the search, or
// the current mode's list if the text is empty. As the text is unchanged, no new first-row
// selection is armed.
void HelperListModel::handleActiveVaultChanged(QString) { handleSearchFieldTextChanged(searchText_); }

// Client and payload are replaced together, so that an autofill reply never pairs one browser with
// another's page data.
void HelperListModel::takeRequest(const QString& clientUuid, const SecureJson& payload)
{
    // A newer request replaces the older one, a password generator opened for another browser included.
    clientUuid_ = clientUuid;
    payload_ = payload;
    generatorClientUuid_.clear();
}

// The mode must be set before the search text is emptied, because that call requests the list for
// listMode_.
void HelperListModel::resetToRecents(const QString& clientUuid)
{
    takeRequest(clientUuid, SecureJson());
    currentDomain_.clear();
    pageUrl_.clear();
    listMode_ = Recents;
    handleSearchFieldTextChanged(QString());
}

void HelperListModel::handleFirstUnlockRequest(QString clientUUID)
{
    // Once unlocked the list answers the browser that waited for it, showing
    // no other browser's site: that browser asks for its own logins next.
    setIsHttpOnly(false);
    resetToRecents(clientUUID);
    emit showWindow(cursor());
}

void HelperListModel::handleShowLoginsForAutofill(SecureJson dataObject, QString clientUUID)
{
    setSaveWebformEnabled(payloadFlag(dataObject, "enableSaveWebform", true));
    takeRequest(clientUUID, dataObject);
    emit showWindow(cursor());
    QString url = SecureJsonText::text(dataObject, "url");
    const QString frameUrl = SecureJsonText::text(dataObject, "iframeURL");
    if (!frameUrl.isEmpty()) {
        const bool sameHost = hostFromUrlText(url, true) == hostFromUrlText(frameUrl, true);
        setIFrameText(sameHost ? QString() : tr("Showing items for URL embedded in this webpage."));
        url = frameUrl;
    } else {
        setIFrameText(QString());
    }
    // Tested after the replacement above, so with a frame it is the frame's address that counts.
    setIsHttpOnly(url.startsWith(QLatin1String("http://")));
    if (url.isEmpty()) {
        // With no address there is no site to match. Recording Recents makes a later reload repeat
        // this list.
        listMode_ = Recents;
        requestList({{"filter", "recent"}}, "list_native");
        return;
    }
    listMode_ = SiteLogins;
    // Both are stored before loading because loadSiteLogins reads them, and so does the background
    // reload later on.
    pageUrl_ = url;
    currentDomain_ = SiteDomain::siteDomain(url, matchHostname());
    loadSiteLogins();
}

// Fetches on the calling thread, so the rows are in place on return. The new id has no answer of
// its own; it makes the answer to an earlier request, still on its way, fail the comparison.
void HelperListModel::loadSiteLogins()
{
    newRequest();
    if (!services_.bridge)
        return;
    updateWithRows(
        SiteDomain::matchLoginsForSite(*services_.bridge, currentDomain_, pageUrl_, activeVault(), matchHostname()));
}

void HelperListModel::loadSiteLoginsInBackground()
{
    if (!services_.bridge)
        return;
    QPointer<HelperListModel> self(this);
    CommandProcessorUI* bridge = services_.bridge;
    // The inputs are copied, and the vault and hostname callbacks run, before the task starts, so
    // the search itself reads no members of this object.
    const QString domain = currentDomain_;
    const QString url = pageUrl_;
    const QString vault = activeVault();
    const bool hostname = matchHostname();
    const QString request = newRequest();
    runTask([self, bridge, domain, url, vault, hostname, request] {
        const ItemRows rows = SiteDomain::matchLoginsForSite(*bridge, domain, url, vault, hostname);
        if (!self)
            return;
        // The queued call installs the rows from the event loop of this object's thread, where the
        // model and its views have to be changed. The list may be gone by then, hence the second
        // test of self.
        QMetaObject::invokeMethod(
            self.data(),
            [self, rows, request] {
                // A search typed or a list chosen meanwhile is newer than this reload.
                if (self && self->lastRequestUuid_ == request)
                    self->updateWithRows(rows);
            },
            Qt::QueuedConnection);
    });
}

// Only enableSaveWebform is read from dataObject. The stored payload is empty, so a login chosen
// from this list is sent without page data.
void HelperListModel::handleShowDefaultLoginsRecents(SecureJson dataObject, QString clientUUID)
{
    setSaveWebformEnabled(payloadFlag(dataObject, "enableSaveWebform", true));
    setIsHttpOnly(false);
    takeRequest(clientUUID, SecureJson());
    emit showWindow(cursor());
    listMode_ = Recents;
    setIFrameText(QString());
    requestList({{"filter", "recent"}}, "list_native");
}

// Joins two lists, the category's rows and the template's rows, leaving out the template rows
// already present. Category rows A and B with template rows B and C give A, B, C.
void HelperListModel::showForExtension(const QString& clientUuid, ListMode mode, const QString& category,
                                       const QString& templateUuid)
{
    // Leaves payload_ as it was: the card and identity replies in handleDoubleClicked send no
    // payload.
    takeRequest(clientUuid, payload_);
    setIsHttpOnly(false);
    emit showWindow(cursor());
    listMode_ = mode;
    newRequest();
    if (!services_.bridge)
        return;
    const QString vault = activeVault();
    ItemRows list =
        services_.bridge->fetchItemsListNow("list_native", {{"filter", "category"}, {"uuid", category}}, vault);
    const ItemRows extra =
        services_.bridge->fetchItemsListNow("list_native", {{"filter", "template"}, {"uuid", templateUuid}}, vault);
    // The key includes the vault, so one uuid in two vaults counts as two rows. The line break
    // keeps the two parts from running into each other.
    QSet<QString> seen;
    for (const ItemRow& row : list)
        seen.insert(row->uuid + '\n' + row->vaultUuid);
    for (const ItemRow& row : extra) {
        const QString key = row->uuid + '\n' + row->vaultUuid;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        list.append(row);
    }
    if (list.isEmpty())
        clearList();
    else
        updateWithRows(list);
}

void HelperListModel::handleShowCreditCardsForAutofill(QString clientUUID)
{
    showForExtension(clientUUID, CreditCards, "creditcard", "finance.bankaccount");
}

void HelperListModel::handleShowIdentityItemsForAutofill(QString clientUUID)
{
    showForExtension(clientUUID, Identities, "identity", "identity.default");
}

void HelperListModel::handleShowPasswordGenerator(SecureJson, QString clientUUID)
{
    // The password goes back to the browser that asked for it, not to the list's last one.
    generatorClientUuid_ = clientUUID;
    emit showPasswordGenerator();
}

// Only sends the command; the rows arrive later in handleListResultForHelper under the id made
// here. The id changes even if nothing can be sent, so an earlier answer is dropped in that case
// too.
void HelperListModel::requestList(const QJsonObject& data, const QString& action)
{
    const QJsonObject command{{"type", "item"},
                              {"vault_uuid", activeVault()},
                              {"action", action.isEmpty() ? QStringLiteral("list_native") : action},
                              {"data", data}};
    const QString request = newRequest();
    if (services_.bridge && services_.preferences)
        requestItemsListForHelper(*services_.bridge, *services_.preferences, command, request, KelvraEnum::None);
}

// Typing "a" and then "ab" makes two ids; if the answer for "a" comes late, its id no longer
// matches and its rows are ignored.
QString HelperListModel::newRequest()
{
    lastRequestUuid_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return lastRequestUuid_;
}

// The notice about an embedded page belongs to a site's list, so this and the other show methods
// clear it. They also record the mode, which requestCurrentList uses to repeat the list.
void HelperListModel::showRecents()
{
    setIFrameText(QString());
    listMode_ = Recents;
    requestList({{"filter", "recent"}}, "list_native");
}

void HelperListModel::showFavorites()
{
    setIFrameText(QString());
    listMode_ = Favorites;
    requestList({{"filter", "favorites"}}, "list_native");
}

void HelperListModel::showCreditCards()
{
    setIFrameText(QString());
    listMode_ = CreditCards;
    requestList({{"filter", "category"}, {"uuid", "creditcard"}}, "list_native");
}

void HelperListModel::showIdentities()
{
    setIFrameText(QString());
    listMode_ = Identities;
    requestList({{"filter", "category"}, {"uuid", "identity"}}, "list_native");
}

void HelperListModel::showHomeItems()
{
    setIFrameText(QString());
    listMode_ = Home;
    requestList({}, "list_native");
}

void HelperListModel::handleListResultForHelper(const ItemRows& itemsList, QVariantMap, QString requestUUID,
                                                KelvraEnum::RefreshReason)
{
    // The loading state stays on here, since the newer request is still waiting for its answer.
    if (requestUUID != lastRequestUuid_)
        return;
    setLoading(false);
    if (itemsList.isEmpty())
        clearList();
    else
        updateWithRows(itemsList);
    // handleListReloadFinished may have selected the first row already and cleared the flag. It
    // returns early for an empty list, so the flag is also settled here; otherwise it would act on
    // some later list.
    if (selectFirstPending_) {
        selectIndex(0);
        selectFirstPending_ = false;
    }
}

void HelperListModel::updateWithItems(QJsonArray items, QString headerText)
{
    updateWithItems(items.toVariantList(), headerText);
}

void HelperListModel::updateWithItems(QVariantList items, QString) { updateWithRows(itemRowsFromMaps(items)); }

void HelperListModel::updateWithRows(const ItemRows& items)
{
    setLoading(false);
    if (items.isEmpty()) {
        clearList();
        return;
    }
    // The same rows again (a reload after a change elsewhere) keep their delegates, and with
    // them a click or a double click in progress.
    if (items != items_) {
        // Stored before the model is told, because handleListReloadFinished runs on the model's
        // reloadFinished signal and must see the new items.
        items_ = items;
        rows_->setItems(items_, true);
    }
    // Sent even when the rows are unchanged. The empty QVariant below carries no item, so
    // listeners are told that no item is chosen.
    emit reloadEmptyIndicator(searchActive_);
    emit showDetailForItemMeta(QVariant());
    setListCount(items_.size());
}

// Leaves the loading state alone, which lets handleSearchFieldTextChanged switch it on first and
// then empty the list while the request runs.
void HelperListModel::clearList()
{
    items_.clear();
    rows_->setItems(items_);
    emit reloadEmptyIndicator(searchActive_);
    emit showDetailForItemMeta(QVariant());
    setListCount(0);
}

void HelperListModel::handleSearchFieldTextChanged(QString searchText)
{
    setLoading(true);
    clearList();
    // The comparison needs the old text, so it comes before the assignment. Going from "" to "git"
    // arms the selection of the first row; going from "git" to "" does not.
    if (searchText != searchText_ && !searchText.isEmpty())
        selectFirstPending_ = true;
    searchText_ = searchText;
    searchActive_ = !searchText.isEmpty();
    requestCurrentList();
    // If the text is erased before its search was answered, the flag is still set. It is used up
    // here so that it does not carry over to a later list.
    if (!searchActive_ && selectFirstPending_) {
        selectIndex(0);
        selectFirstPending_ = false;
    }
}

// A search takes precedence over the mode without changing it, so erasing the text brings back the
// list shown before. Without preferences the search options default to 1.
void HelperListModel::requestCurrentList()
{
    if (searchActive_) {
        const int options = services_.preferences ? services_.preferences->searchOptions() : 1;
        requestList({{"search_text", searchText_}, {"options", options}}, "search_native");
        return;
    }
    switch (listMode_) {
    case Recents:
        showRecents();
        break;
    case Favorites:
        showFavorites();
        break;
    case SiteLogins:
        loadSiteLoginsInBackground();
        break;
    case CreditCards:
        showCreditCards();
        break;
    case Identities:
        showIdentities();
        break;
    case Home:
        showHomeItems();
        break;
    }
}

// The empty client id makes a later double click in Recents, Favorites or Home launch the item's
// site, until a browser makes a new request.
void HelperListModel::handleHelperWindowVisibleChanged(bool visible)
{
    if (visible)
        return;
    // The request that the list showed ends with the window: no later choice answers it.
    resetToRecents(QString());
}

void HelperListModel::handleListReloadFinished()
{
    if (items_.isEmpty() || searchText_.isEmpty())
        return;
    if (selectFirstPending_) {
        selectIndex(0);
        selectFirstPending_ = false;
    } else {
        // Restores the row number, not the item: if row 3 was selected, row 3 of the reloaded
        // results is selected. Outside a search this slot selects nothing.
        selectIndex(selectedIndex_);
    }
}

// Compares the uuid only, so among rows that share one the first in items_ is returned.
QVariantMap HelperListModel::getItem(const QString& uuid) const
{
    for (const ItemRow& row : items_)
        if (row->uuid == uuid)
            return row.toMap();
    return {};
}

// Takes a row of the sorted view. If items_ holds Zoo, Ant and the view sorts by title, row 0 maps
// to source row 1 and gives Ant. A row outside the view, such as -1, gives an empty map.
QVariantMap HelperListModel::getItem(int row) const
{
    const QModelIndex source = proxy_->mapToSource(proxy_->index(row, 0));
    return source.isValid() && source.row() < items_.size() ? items_.at(source.row()).toMap() : QVariantMap();
}

QVariantMap HelperListModel::getSelectedItem() const
{
    const QModelIndexList selected = selection_->selectedIndexes();
    if (selected.isEmpty() || !selected.first().isValid())
        return {};
    return getItem(selected.first().row());
}

// Follows the order of the selection model, which need not be top to bottom.
QVariantList HelperListModel::getSelectedItemMetas() const
{
    QVariantList metas;
    for (const QModelIndex& index : selection_->selectedIndexes()) {
        const QVariantMap map = getItem(index.row());
        if (!map.isEmpty())
            metas.append(map);
    }
    return metas;
}

QVariantMap HelperListModel::emptyIndicatorInfo() const
{
    QVariantMap info{{"icon", emptyStateIcon("neutral")}};
    // A running search decides the text whatever the mode. Without one, a site list for
    // example.com reads "No Item Found for example.com".
    if (searchActive_) {
        info["text"] = tr("No Match Found");
        info["icon"] = emptyStateIcon("search");
        return info;
    }
    switch (listMode_) {
    case Recents:
    case Home:
        info["text"] = tr("No Recent Items");
        break;
    case Favorites:
        info["text"] = tr("No Favorites Found");
        break;
    case SiteLogins:
        info["text"] = tr("No Item Found for %1").arg(currentDomain_);
        break;
    case CreditCards:
        info["text"] = tr("No Credit Cards Found");
        break;
    case Identities:
        info["text"] = tr("No Identities Found");
        break;
    }
    return info;
}

// The count is a stored copy, so the methods here that change the selection call this afterwards.
void HelperListModel::refreshSelectedCount() { setSelectedCount(selection_->selectedIndexes().size()); }

// Adds to the selection without clearing it; for a single selected row, call deselectAll first. A
// row outside the view selects nothing, but its number is still stored as the selected index.
void HelperListModel::selectIndex(int index)
{
    selection_->select(proxy_->index(index, 0), QItemSelectionModel::Select);
    setSelectedIndex(index);
    refreshSelectedCount();
}

// The selected index stays where it was; only the selection and its count change.
void HelperListModel::toggleSelection(int index)
{
    selection_->select(proxy_->index(index, 0), QItemSelectionModel::Toggle);
    refreshSelectedCount();
}

void HelperListModel::deselectAll()
{
    selection_->clearSelection();
    refreshSelectedCount();
}

void HelperListModel::selectAll() { selectTill(0, items_.size() - 1); }

// Both ends are rows of the sorted view, so the range is the one seen on screen. It is added to
// what is already selected.
void HelperListModel::selectTill(int from, int to)
{
    selection_->select(QItemSelection(proxy_->index(from, 0), proxy_->index(to, 0)), QItemSelectionModel::Select);
    refreshSelectedCount();
}

QVariantList HelperListModel::getSelectedIndexes() const
{
    QVariantList rows;
    for (const QModelIndex& index : selection_->selectedIndexes())
        rows.append(index.row());
    return rows;
}

bool HelperListModel::isSelected(int index) const { return selection_->isSelected(proxy_->index(index, 0)); }

void HelperListModel::handleDoubleClicked(QVariantMap selectedItemMeta)
{
    if (selectedItemMeta.isEmpty())
        return;
    switch (listMode_) {
    case Recents:
    case Favorites:
    case Home:
        // Opened by the hotkey or the tray, no browser asked: the item's own site is opened and filled.
        if (clientUuid_.isEmpty())
            messaging_->launchUrl(selectedItemMeta, QString());
        else
            messaging_->sendAutofillLogin(selectedItemMeta, payload_, searchActive_, clientUuid_);
        break;
    case SiteLogins:
        // This mode is set by handleShowLoginsForAutofill, which records the asking browser first,
        // so there is no branch for launching the site.
        messaging_->sendAutofillLogin(selectedItemMeta, payload_, searchActive_, clientUuid_);
        break;
    case CreditCards:
        messaging_->sendAutofillCreditCard(selectedItemMeta, clientUuid_);
        break;
    case Identities:
        messaging_->sendAutofillIdentity(selectedItemMeta, clientUuid_);
        break;
    }
    // Must come after the sending: once the window is hidden, handleHelperWindowVisibleChanged
    // empties the client id and the payload.
    emit hideWindow();
}

// If no generator request is pending, the password goes to the list's own browser. The generator's
// client is used once and then forgotten.
void HelperListModel::fillPassword(QString pwd)
{
    messaging_->sendGeneratedPassword({{"generated_password", pwd}},
                                      generatorClientUuid_.isEmpty() ? clientUuid_ : generatorClientUuid_);
    generatorClientUuid_.clear();
    emit hideWindow();
}

void HelperListModel::manualSave() { messaging_->sendManualFormCaptured(clientUuid_); }

void HelperListModel::setSelectionOnItemStartingWith(QString title)
{
    // The sorted view finds the row the typed text leads to, as the main list does.
    const QModelIndex found = proxy_->indexForTypedText(title);
    // With no match the current selection stays as it is.
    if (found.isValid())
        selectIndex(found.row());
}

// The early return keeps an unchanged value from emitting, which also stops bindings that write
// back what they were told. The member is stored before the signal goes out, so a slot that reads
// it gets the new value.
#define KELVRA_SETTER(Name, member, Type, signal)                                                                      \
    void HelperListModel::Name(Type value)                                                                             \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        emit signal(value);                                                                                            \
    }

// Each use expands to a whole member function, so it takes no semicolon and needs a matching
// declaration in the class.
KELVRA_SETTER(setHeaderText, headerText_, QString, headerTextChanged)
KELVRA_SETTER(setIsHttpOnly, isHttpOnly_, bool, isHttpOnlyChanged)
KELVRA_SETTER(setIFrameText, iFrameText_, QString, iFrameTextChanged)
KELVRA_SETTER(setListCount, listCount_, int, listCountChanged)
KELVRA_SETTER(setSelectedIndex, selectedIndex_, int, selectedIndexChanged)
KELVRA_SETTER(setSelectedCount, selectedCount_, int, selectedCountChanged)
KELVRA_SETTER(setSaveWebformEnabled, saveWebformEnabled_, bool, saveWebformEnabledChanged)
KELVRA_SETTER(setLoading, loading_, bool, loadingChanged)
