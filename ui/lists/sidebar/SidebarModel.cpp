/*
 * Keeps the sidebar's categories, tag tree and item counts in step with the active vault and tells
 * the screens through reload signals. A full reload fetches the lists first and the counts
 * afterwards, because the count request names the uuids found in those lists. Late replies are
 * told apart by a vault generation for the lists and by request ids for the counts. The search
 * state decides both what is counted and how events are answered. Tag events fetch synchronously,
 * since they look up the new tree straight away, while full reloads run in the background and wait
 * for the main list.
 */
#include "lists/sidebar/SidebarModel.h"

#include "lists/services/SelectionFilter.h"
#include "lists/vaults/VaultModel.h"

#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/ItemsListBuilder.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/Preferences.h"
#include "shell/util/ItemsListNativeTask.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <set>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("SidebarModel", text); }

// Compares without regard to case. The callers use a stable sort, so entries with equal titles
// keep the order in which the core sent them.
bool compareTitles(const QVariant& a, const QVariant& b)
{
    return a.toMap().value("title").toString().toUpper() < b.toMap().value("title").toString().toUpper();
}

// A merged node of the all-vaults view joins the uuids of its members with ",";
// the screens name it by that whole text, the core's events by one member.
bool uuidTextHas(const QString& joined, const QString& uuid)
{
    // An empty uuid matches nothing, not even a node without one. With the joined text "a1,b2",
    // both "a1,b2" and "b2" match, but "a1,b" does not.
    return !uuid.isEmpty() && (joined == uuid || joined.split(',').contains(uuid));
}

// A merged node gives one entry, its joined text, and not one entry per member.
QJsonArray uuidsOf(const QVariantList& nodes)
{
    QJsonArray uuids;
    for (const QVariant& node : nodes)
        uuids.append(node.toMap().value("uuid").toString());
    return uuids;
}

QMap<QString, int> intMap(const QVariantMap& map)
{
    QMap<QString, int> counts;
    for (auto it = map.begin(); it != map.end(); ++it)
        counts.insert(it.key(), it.value().toInt());
    return counts;
}

// The item events after which handleItemEvent asks for the counts again. The favourite events are
// not listed because they are handled before this set is consulted.
const std::set<QString> kCountingItemEvents = {
    "trashed",     "restore_trash", "archived",     "restore_archived", "item_category_changed",
    "itemchanged", "item_added",    "item_deleted", "item_pwned",       "item_attachment_changed"};

} // namespace

// Both fetch times start at the epoch, which makes the first fetch of each list due at once. Each
// service may be null, so each connection is made only when its sender exists.
SidebarModel::SidebarModel(const ListServices& services, VaultModel* vaults, QObject* parent)
    : QObject(parent), services_(services), vaults_(vaults), lastCategoriesFetch_(QDateTime::fromSecsSinceEpoch(0)),
      lastFoldersFetch_(QDateTime::fromSecsSinceEpoch(0))
{
    // Registered under its qualified name, so that the enum can travel as an argument of queued
    // signals.
    qRegisterMetaType<KelvraEnum::SidebarSelectionType>("KelvraEnum::SidebarSelectionType");
    if (vaults_)
        connect(vaults_, &VaultModel::activeVaultUUIDChanged, this, &SidebarModel::handleActiveVaultChanged);
    if (services_.events)
        connect(services_.events, &NotificationManagerUI::notification, this, &SidebarModel::handleNotification);
    if (services_.preferences)
        connect(services_.preferences, &Preferences::showCountInSidebarChanged, this,
                &SidebarModel::fetchAndReloadItemCounts);
    // This signal carries the replies to list requests of other users too, so
    // handleFetchCountResult picks out its own by reason and request uuid.
    if (services_.bridge)
        connect(services_.bridge, &CommandProcessorUI::gotListResult, this, &SidebarModel::handleFetchCountResult);
}

SidebarModel::~SidebarModel() = default;

// Full reloads and item counts are held back until this is true.
bool SidebarModel::vaultReady() const
{
    return services_.primaryVault && services_.primaryVault->state() == KelvraEnum::VaultState_Ready;
}

QString SidebarModel::activeVault() const { return vaults_ ? vaults_->activeVaultUUID() : QString(); }

// Limits how often a list is fetched again without a forcing event. Setting `last` back to the
// epoch makes the next fetch due.
bool SidebarModel::fetchDue(const QDateTime& last) const
{
    const QDateTime now = services_.clock ? services_.clock->now() : QDateTime::currentDateTime();
    return last.msecsTo(now) >= kFetchIntervalMillis;
}

QJsonObject SidebarModel::categoriesCommand() const
{
    const QVariantList hidden = services_.preferences ? services_.preferences->hiddenCategories() : QVariantList();
    return {{"action", "get_categories"},
            {"type", "template"},
            {"vault_uuid", activeVault()},
            {"data", QJsonObject{{"hidden_categories", QJsonArray::fromVariantList(hidden)}}}};
}

QJsonObject SidebarModel::foldersCommand() const
{
    return {{"action", "list"}, {"type", "folder"}, {"vault_uuid", activeVault()}, {"data", QJsonObject()}};
}

// Runs the wanted fetches one after the other, categories then folders, and applies both replies
// together at the end. With neither list wanted it goes straight to `then`, within this call.
// `then` is skipped when the vault has changed meanwhile. Every path through `apply` lowers
// pendingFetches_ exactly once, which balances the increment here.
void SidebarModel::fetchListsInBackground(ListFetch fetch, std::function<void()> then)
{
    struct Replies {
        QJsonObject categories;
        QJsonObject folders;
    };
    // Shared because the callbacks run after this function has returned and are copied on the way;
    // all copies must see the same pair of replies.
    auto replies = std::make_shared<Replies>();
    ++pendingFetches_;
    const int generation = vaultGeneration_;
    // Replies come back in any order: one of an earlier vault would put that
    // vault's lists back after the newer vault's own fetch was applied.
    const auto stale = [this, generation] { return generation != vaultGeneration_; };
    auto apply = [this, fetch, replies, then, stale] {
        if (stale()) {
            --pendingFetches_;
            return;
        }
        // A list that was not asked for must not be applied: its reply is an empty object, which
        // would count as a refusal and wipe the list still in use.
        if (fetch.categories)
            handleFetchedCategories(replies->categories);
        if (fetch.folders)
            handleFetchedFolders(replies->folders);
        // Lowered before `then` runs, so that the follow-up sees this fetch as finished.
        --pendingFetches_;
        then();
    };
    auto fetchFolders = [this, fetch, replies, apply, stale] {
        // After a change of vault no folder request is sent any more; `apply` then only settles
        // the pending count.
        if (!fetch.folders || stale()) {
            apply();
            return;
        }
        services_.bridge->runInBackground(foldersCommand(), this, [replies, apply](const QJsonObject& result) {
            // A background reply wraps the core's answer in "data", whereas the result of
            // sendCommand is handed to the same handlers as it is.
            replies->folders = result.value("data").toObject();
            apply();
        });
    };
    if (!fetch.categories) {
        fetchFolders();
        return;
    }
    services_.bridge->runInBackground(categoriesCommand(), this, [replies, fetchFolders](const QJsonObject& result) {
        replies->categories = result.value("data").toObject();
        fetchFolders();
    });
}

// The selection's count is requested at once, without waiting for the lists, because it depends
// only on the selection and the search.
void SidebarModel::fetchAndReloadAll()
{
    if (!vaultReady() || !services_.bridge)
        return;
    runFullReload();
    requestSelectionCount(selectedType_, selectedUUID_, selectedCategoryFolderVaultUUID_, searchActive_);
}

void SidebarModel::handleActiveVaultChanged()
{
    // The lists fetched for the previous vault are not this vault's: their
    // keys would be counted instead of its own, however recent the fetch.
    lastCategoriesFetch_ = QDateTime::fromSecsSinceEpoch(0);
    lastFoldersFetch_ = QDateTime::fromSecsSinceEpoch(0);
    // Makes the replies still under way stale. It must be raised before the new fetch starts,
    // since that fetch remembers the number it finds.
    ++vaultGeneration_;
    fetchAndReloadAllAfterTheList();
}

void SidebarModel::fetchAndReloadAllAfterTheList()
{
    // The main list handles the same events, after this model: the counts are
    // asked once it holds its rows. After an unlock or a change of vault the
    // rows are what the user waits for, and the counts read every record of
    // the vault again: beside the list's own records a large vault's peak
    // memory held both.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Read when the queued call runs, not when it was posted, so a load begun in between
            // is noticed. Several requests during one load collapse into a single reload.
            if (listLoading_)
                reloadAfterList_ = true;
            else
                fetchAndReloadAll();
        },
        Qt::QueuedConnection);
}

void SidebarModel::handleListLoading(bool loading)
{
    listLoading_ = loading;
    if (loading || !reloadAfterList_)
        return;
    // Cleared before the reload, so that one finished load answers the waiting request only once.
    reloadAfterList_ = false;
    fetchAndReloadAll();
}

// The view preferences are read once and reused when the replies arrive. A list that is hidden or
// fetched recently is not fetched again, but the counts are still refreshed.
void SidebarModel::runFullReload()
{
    const bool viewCategories = services_.preferences && services_.preferences->viewCategories();
    const bool viewTags = services_.preferences && services_.preferences->viewTags();
    const ListFetch fetch{viewCategories && fetchDue(lastCategoriesFetch_), viewTags && fetchDue(lastFoldersFetch_)};
    fetchListsInBackground(fetch, [this, viewCategories, viewTags] {
        if (viewTags)
            emit reloadFoldersOnly();
        // Must follow the lists: countCommand takes the uuids to count from them.
        fetchAndReloadItemCounts();
        // The empty text names no single section, unlike "categories" and "folders" in the other
        // reload signals.
        if (!viewCategories || !viewTags)
            emit reload(QString());
    });
}

void SidebarModel::runTagReload()
{
    if (!services_.bridge)
        return;
    // Forced: the event says the tags changed, and a new tag must appear.
    fetchListsInBackground({false, true}, [this] {
        fetchAndReloadItemCounts();
        emit reloadFoldersOnly();
    });
}

// Waits for the reply, so the list is already replaced when this returns. `force` ignores the
// fetch interval.
void SidebarModel::fetchCategoriesNow(bool force)
{
    if (!services_.bridge || (!force && !fetchDue(lastCategoriesFetch_)))
        return;
    handleFetchedCategories(services_.bridge->sendCommand(categoriesCommand()));
}

// The folder events depend on this being synchronous: they look up nodes in the new tree right
// after the call.
void SidebarModel::fetchFoldersNow(bool force)
{
    if (!services_.bridge || (!force && !fetchDue(lastFoldersFetch_)))
        return;
    handleFetchedFolders(services_.bridge->sendCommand(foldersCommand()));
}

// Rebuilds the list in display order: the core's own categories as sent, then the custom ones by
// title, then "Uncategorized" when its count is above zero. A refusal leaves the list empty, and
// the signal goes out either way.
void SidebarModel::handleFetchedCategories(const QJsonObject& resultJSON)
{
    categories_.clear();
    if (resultJSON.value("success").toBool()) {
        categories_ = resultJSON.value("categories").toArray().toVariantList();
        QVariantList custom = resultJSON.value("categories-custom").toArray().toVariantList();
        std::stable_sort(custom.begin(), custom.end(), compareTitles);
        categories_.append(custom);
        QVariantMap uncategorized = resultJSON.value("uncategorize").toObject().toVariantMap();
        if (uncategorized.value("uncategorize_count").toInt() > 0) {
            uncategorized.insert("title", tr("Uncategorized"));
            categories_.append(uncategorized);
        }
        // Stamped on success only, so a refused fetch does not start a new waiting interval.
        lastCategoriesFetch_ = services_.clock ? services_.clock->now() : QDateTime::currentDateTime();
    }
    emit reload(QStringLiteral("categories"));
}

// Both containers must be emptied first, because buildFolderNode appends to one and inserts into
// the other. A refusal leaves the tree empty and the fetch time unchanged.
void SidebarModel::handleFetchedFolders(const QJsonObject& resultJSON)
{
    topFolders_.clear();
    folderChildren_.clear();
    if (!resultJSON.value("success").toBool())
        return;
    for (const QJsonValue& folder : resultJSON.value("folders").toArray())
        buildFolderNode(folder.toObject(), 1);
    std::stable_sort(topFolders_.begin(), topFolders_.end(), compareTitles);
    lastFoldersFetch_ = services_.clock ? services_.clock->now() : QDateTime::currentDateTime();
}

// Flattens the core's nested tags. A top tag "Work" with a child "Mail" puts Work, at depth 1 with
// hasChildren true, into topFolders_, and a list holding Mail, at depth 2, into folderChildren_
// under Work's uuid. The nodes do not contain their children; getFolders finds them by that uuid.
QVariantMap SidebarModel::buildFolderNode(const QJsonObject& object, int depth)
{
    const QJsonArray children = object.value("children").toArray();
    const QVariantMap node{
        {"icon", object.value("icon").toString()}, {"title", object.value("title").toString()},
        {"uuid", object.value("uuid").toString()}, {"vault_uuid", object.value("vault_uuid").toString()},
        {"hasChildren", !children.isEmpty()},      {"depth", depth}};
    QVariantList childNodes;
    for (const QJsonValue& child : children)
        childNodes.append(buildFolderNode(child.toObject(), depth + 1));
    std::stable_sort(childNodes.begin(), childNodes.end(), compareTitles);
    if (!childNodes.isEmpty())
        folderChildren_.insert(node.value("uuid").toString(), childNodes);
    if (depth == 1)
        topFolders_.append(node);
    return node;
}

// Builds the request for both kinds of count. Without `withLists` it leaves out categories and
// tags, which gives the audit-only request. Sections the user has hidden are not asked for.
QJsonObject SidebarModel::countCommand(bool withLists) const
{
    QJsonObject data;
    if (searchActive_) {
        data.insert("search_text", searchText_);
        data.insert("options", searchOptions_);
    }
    const Preferences* prefs = services_.preferences;
    if (withLists && prefs && prefs->viewCategories())
        data.insert("categories", uuidsOf(categories_));
    if (withLists && prefs && prefs->viewTags()) {
        QJsonArray folders = uuidsOf(topFolders_);
        // folderChildren_ holds one list per parent at any depth, so this reaches all nested tags
        // without recursion.
        for (const QVariantList& children : folderChildren_)
            for (const QJsonValue& uuid : uuidsOf(children))
                folders.append(uuid);
        data.insert("folders", folders);
    }
    // The audit groups with a time range. Their keys carry the prefixes "old-", "expire-" and
    // "expiring-" that addSelectionFilter recognises, so a key used here should keep one of them.
    if (prefs && prefs->viewPasswordAudit())
        data.insert("audit", QJsonObject{{"olderthan", QJsonArray{"old-3y", "old-1y-3y", "old-6m-12m", "old-3m-6m"}},
                                         {"expiring", QJsonArray{"expire-tomorrow", "expire-week", "expiring-soon"}}});
    return {{"type", "item"},
            {"vault_uuid", activeVault()},
            {"action", searchActive_ ? "search_count" : "all_count"},
            {"data", data}};
}

// A search asks for all counts even when the preference hides them; otherwise a hidden count
// display needs only the audit groups.
void SidebarModel::fetchAndReloadItemCounts()
{
    if (!vaultReady() || !services_.bridge || !services_.preferences)
        return;
    if (!services_.preferences->showCountInSidebar() && !searchActive_) {
        fetchAndReloadAuditCount();
        return;
    }
    // Until the reply arrives getCount answers 0, so no number of an earlier vault or search text
    // remains.
    categoryCounts_.clear();
    folderCounts_.clear();
    auditCounts_.clear();
    otherCounts_.clear();
    // The callback is created before runInBackground returns the id, so it reads the id through a
    // shared string filled in afterwards. If request 2 follows request 1, the pending id is that
    // of 2, and the reply to 1 only ends its fetchingCount.
    auto id = std::make_shared<QString>();
    emit fetchingCount(true);
    // Each reply is matched to its own request: a late one of an older request is dropped.
    *id = services_.bridge->runInBackground(countCommand(true), this, [this, id](const QJsonObject& result) {
        if (*id == pendingItemCountsId_)
            handleItemCountsData(result);
        else
            emit fetchingCount(false);
    });
    pendingItemCountsId_ = *id;
}

// Has a pending id of its own, so that an audit request does not make a full count request look
// outdated, or the other way round.
void SidebarModel::fetchAndReloadAuditCount()
{
    if (!services_.bridge)
        return;
    auto id = std::make_shared<QString>();
    emit fetchingCount(true);
    *id = services_.bridge->runInBackground(countCommand(false), this, [this, id](const QJsonObject& result) {
        if (*id == pendingAuditCountId_)
            handleAuditCountData(result);
        else
            emit fetchingCount(false);
    });
    pendingAuditCountId_ = *id;
}

// Flattens the two nested groups into one map: {"weak": 4, "olderthan": {"old-3y": 2}} gives weak
// = 4 and old-3y = 2. It only adds or overwrites; the callers clear the map first.
void SidebarModel::storeAuditCounts(const QVariantMap& audit)
{
    for (auto it = audit.begin(); it != audit.end(); ++it) {
        if (it.key() == "olderthan" || it.key() == "expiring") {
            const QVariantMap inner = it.value().toMap();
            for (auto group = inner.begin(); group != inner.end(); ++group)
                auditCounts_.insert(group.key(), group.value().toInt());
        } else {
            auditCounts_.insert(it.key(), it.value().toInt());
        }
    }
}

// Clearing the pending id first means that no other reply can match it until a new request is
// made. A refused count leaves the maps as they are and sends no reloadCount.
void SidebarModel::handleItemCountsData(const QJsonObject& resultJSON)
{
    pendingItemCountsId_.clear();
    emit fetchingCount(false);
    const QJsonObject reply = resultJSON.value("data").toObject();
    if (!reply.value("success").toBool())
        return;
    // take() removes the three nested maps as it reads them, so that only the remaining plain
    // entries end up in otherCounts_.
    QVariantMap counts = reply.toVariantMap();
    folderCounts_ = intMap(counts.take("folders").toMap());
    categoryCounts_ = intMap(counts.take("categories").toMap());
    auditCounts_.clear();
    storeAuditCounts(counts.take("audit").toMap());
    otherCounts_ = intMap(counts);
    emit reloadCount();
}

// Replaces the audit counts alone; category, tag and other counts keep their values.
void SidebarModel::handleAuditCountData(const QJsonObject& resultJSON)
{
    pendingAuditCountId_.clear();
    emit fetchingCount(false);
    const QJsonObject reply = resultJSON.value("data").toObject();
    if (!reply.value("success").toBool())
        return;
    auditCounts_.clear();
    storeAuditCounts(reply.value("audit").toObject().toVariantMap());
    emit reloadCount();
}

// Asks for the count of a single entry with the same filter the main list uses. The reply arrives
// through handleFetchCountResult. Only the newest request is remembered, so a second call makes
// the reply to the first one ignored.
void SidebarModel::requestSelectionCount(int type, const QString& uuid, const QString& vaultUUID, bool searching)
{
    if (!services_.bridge || !services_.preferences)
        return;
    QJsonObject data;
    if (searching) {
        data.insert("search_text", searchText_);
        data.insert("options", searchOptions_);
    }
    data.insert("SHOULD_COUNT", true);
    addSelectionFilter(data, type, uuid, vaultUUID);
    const QJsonObject command{{"action", searching ? "search_native" : "list_native"},
                              {"type", "item"},
                              {"vault_uuid", activeVault()},
                              {"data", data}};
    pendingCountRequestUUID_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The reply handler files the number by this type and uuid. They are set before the request
    // goes out, so that they are in place however soon the reply comes.
    pendingCountType_ = type;
    pendingCountUUID_ = uuid;
    requestItemsList(*services_.bridge, *services_.preferences, command, pendingCountRequestUUID_,
                     KelvraEnum::SidebarCountForUUID);
}

void SidebarModel::handleFetchCountResult(const ItemRows&, const QVariantMap& countMap, const QString& requestUUID,
                                          KelvraEnum::RefreshReason reason)
{
    if (reason != KelvraEnum::SidebarCountForUUID || requestUUID != pendingCountRequestUUID_)
        return;
    pendingCountRequestUUID_.clear();
    // No counts in the reply means nothing to store, so the previous number stays.
    if (countMap.isEmpty())
        return;
    // The request was already filtered, so "allitems" is taken as the number of the one entry
    // asked about.
    const int count = countMap.value("allitems").toInt();
    switch (pendingCountType_) {
    case KelvraEnum::SidebarSelection_Categories:
        categoryCounts_.insert(pendingCountUUID_, count);
        break;
    case KelvraEnum::SidebarSelection_Folders:
        folderCounts_.insert(pendingCountUUID_, count);
        break;
    case KelvraEnum::SidebarSelection_Audit:
        auditCounts_.insert(pendingCountUUID_, count);
        break;
    default:
        otherCounts_.insert(pendingCountUUID_, count);
        break;
    }
    emit reloadCount();
}

QVariantMap SidebarModel::getItem(const QString&, const QString&) const { return {}; }

// The key "folders" stands for the whole tag section and answers the number of top-level tags, not
// of items. An entry without a stored count gives 0.
int SidebarModel::getCount(int type, const QString& uuid) const
{
    switch (type) {
    case KelvraEnum::SidebarSelection_Categories:
        return categoryCounts_.value(uuid, 0);
    case KelvraEnum::SidebarSelection_Folders:
        return uuid == "folders" ? topFolders_.size() : folderCounts_.value(uuid, 0);
    case KelvraEnum::SidebarSelection_Audit:
        return auditCounts_.value(uuid, 0);
    default:
        return otherCounts_.value(uuid, 0);
    }
}

// An empty parent asks for the top level. A merged parent must be named by its whole joined text,
// because that is the map's key.
QVariantList SidebarModel::getFolders(const QString& parent) const
{
    return parent.isEmpty() ? topFolders_ : folderChildren_.value(parent);
}

// Compares the whole uuid text; an unknown uuid gives an empty map.
QVariantMap SidebarModel::getCategoryVariantForUUID(const QString& uuid) const
{
    QVariantMap found;
    for (const QVariant& node : categories_)
        if (node.toMap().value("uuid").toString() == uuid)
            found = node.toMap();
    return found;
}

// One member uuid is enough to find a merged node. The top level takes precedence, and the nested
// tags are searched only when it has no match. An unknown uuid gives an empty map, which callers
// test with isEmpty().
QVariantMap SidebarModel::getFolderVariantForUUID(const QString& uuid) const
{
    QVariantMap found;
    for (const QVariant& node : topFolders_)
        if (uuidTextHas(node.toMap().value("uuid").toString(), uuid))
            found = node.toMap();
    if (!found.isEmpty())
        return found;
    for (const QVariantList& children : folderChildren_)
        for (const QVariant& node : children)
            if (uuidTextHas(node.toMap().value("uuid").toString(), uuid))
                found = node.toMap();
    return found;
}

// The position within the sorted siblings, for placing a new row. A uuid that is not found also
// gives 0.
int SidebarModel::indexOfFolder(const QString& uuid, const QString& parentUUID) const
{
    const QVariantList nodes = parentUUID.isEmpty() ? topFolders_ : folderChildren_.value(parentUUID);
    for (int i = 0; i < nodes.size(); ++i)
        if (uuidTextHas(nodes.at(i).toMap().value("uuid").toString(), uuid))
            return i;
    return 0;
}

bool SidebarModel::uuidExistsInFolders(const QString& uuid, const QVariantList& nodes) const
{
    for (const QVariant& value : nodes) {
        const QVariantMap node = value.toMap();
        if (node.value("uuid").toString() == uuid)
            return true;
        // Goes down only below nodes marked as having children. The next level comes from
        // getFolders, since a node does not hold its children.
        if (node.value("hasChildren").toBool() && uuidExistsInFolders(uuid, getFolders(node.value("uuid").toString())))
            return true;
    }
    return false;
}

// Looks only at the lists loaded here, without asking the core, and needs the whole uuid text of
// an entry.
bool SidebarModel::checkIfUuidExistsInCurrentVault(const QString& uuid) const
{
    for (const QVariant& node : categories_)
        if (node.toMap().value("uuid").toString() == uuid)
            return true;
    return uuidExistsInFolders(uuid, topFolders_);
}

bool SidebarModel::folderContainsChild(const QString& uuid) const
{
    // The items of the tag asked about, not of the current selection: the
    // screens ask before deleting that tag. A listing the core refused counts
    // as items, so the tag is never deleted unasked.
    if (services_.bridge) {
        // The caller may hold one member uuid of a merged tag; the node supplies the joined uuid
        // and its vault, so that the items of all members are considered. A tag missing from the
        // tree is asked for as given.
        const QVariantMap node = getFolderVariantForUUID(uuid);
        const QString nodeVault = node.value("vault_uuid").toString();
        const QJsonObject data{{"filter", "folder"},
                               {"uuid", node.isEmpty() ? uuid : node.value("uuid").toString()},
                               {"vault_uuid", nodeVault.isEmpty() ? activeVault() : nodeVault}};
        const ItemsList items = services_.bridge->buildItemsList("list_native", data, activeVault());
        if (items.failed || !items.itemsList.isEmpty())
            return true;
    }
    // Nested tags count too: a tag without items but with a child tag still answers true. Without
    // a bridge this is the only test.
    return !getFolders(uuid).isEmpty();
}

void SidebarModel::sidebarItemSelected(int type, const QString& uuid, const QString& vaultUUID, const QString& title)
{
    // Selecting the current entry again is silent. The title is not compared, so a new title alone
    // does not get through.
    if (type == selectedType_ && uuid == selectedUUID_ && vaultUUID == selectedCategoryFolderVaultUUID_)
        return;
    // All four values are stored before the first signal, so that a receiver reading the model
    // back sees the new selection as a whole.
    selectedType_ = type;
    selectedUUID_ = uuid;
    selectedCategoryFolderVaultUUID_ = vaultUUID;
    selectedTitle_ = title;
    emit selectedTitleChanged(title);
    emit itemSelected(static_cast<KelvraEnum::SidebarSelectionType>(type), uuid, vaultUUID, title);
    emit selectedTypeChanged(type);
    emit selectedUUIDChanged(uuid);
    emit selectedCategoryFolderVaultUUIDChanged(vaultUUID);
    // With the count display off, only the selected entry gets a number, so it is requested on
    // each new selection.
    if (services_.preferences && !services_.preferences->showCountInSidebar() && !searchActive_)
        requestSelectionCount(type, uuid, vaultUUID, false);
}

// The search state is stored first because both count requests below read it. Clearing the text
// also refreshes the selected entry, whose last number may come from the search.
void SidebarModel::handleSearchFieldTextChanged(const QString& searchText, int searchOptions)
{
    searchText_ = searchText;
    searchOptions_ = searchOptions;
    searchActive_ = !searchText.isEmpty();
    if (!searchActive_) {
        requestSelectionCount(selectedType_, selectedUUID_, selectedCategoryFolderVaultUUID_, false);
    } else if (selectedType_ != KelvraEnum::SidebarSelection_AllItems && services_.preferences &&
               services_.preferences->searchDefaultToAll()) {
        // Changed directly and announced by selectionMovedToAllItems alone; none of the signals of
        // sidebarItemSelected are sent on this path.
        selectedType_ = KelvraEnum::SidebarSelection_AllItems;
        selectedUUID_.clear();
        selectedCategoryFolderVaultUUID_.clear();
        emit selectionMovedToAllItems();
    }
    fetchAndReloadItemCounts();
}

// Announces the change as an event. Outside a search, handleCategoryEvent answers that event with
// a forced fetch, whose command carries the current hidden categories.
void SidebarModel::handleCategoriesHiddenEvent()
{
    if (services_.events)
        services_.events->notify("category_changed", "category", QString(), "primary");
}

void SidebarModel::handleNotification(const QString& name, const QString& type, const QJsonObject& dataObject,
                                      const QString& vaultUUID)
{
    // Does not return, but an event of type "vault" goes no further than the type check below.
    if (name == "vault_erasing_all" && type == "vault" && vaultUUID == "all")
        emit selectionMovedToAllItems();
    if (name == "reload" && type == "master") {
        fetchAndReloadAllAfterTheList();
        return;
    }
    if (name == "reload" && type == "folder") {
        runTagReload();
        return;
    }
    if (type != "item" && type != "folder" && type != "category")
        return;
    // During a search a changed tag or category reloads everything, while an item event only
    // renews the counts. "itemchanged" is passed over here, although it does lead to a recount
    // outside a search.
    if (searchActive_) {
        if (type != "item")
            fetchAndReloadAll();
        else if (name != "itemchanged")
            fetchAndReloadItemCounts();
        return;
    }
    if (type == "category")
        handleCategoryEvent(name, dataObject);
    else if (type == "folder")
        handleFolderEvent(name, dataObject);
    else
        handleItemEvent(name, vaultUUID);
}

void SidebarModel::handleCategoryEvent(const QString& name, const QJsonObject& data)
{
    if (name == "category_added" || name == "category_changed") {
        fetchCategoriesNow(true);
        return;
    }
    if (name != "category_deleted")
        return;
    const QString uuid = data.value("uuid").toString();
    for (int i = 0; i < categories_.size(); ++i) {
        if (categories_.at(i).toMap().value("uuid").toString() != uuid)
            continue;
        // The entry is removed locally without a new fetch, and before the count request, which
        // would otherwise still name the deleted category. An unknown uuid changes nothing.
        categories_.removeAt(i);
        fetchAndReloadItemCounts();
        emit reload(QStringLiteral("categories"));
        emit reloadCount();
        return;
    }
}

void SidebarModel::handleFolderEvent(const QString& name, const QJsonObject& data)
{
    const QString uuid = data.value("uuid").toString();
    const QString parent = data.value("parent_uuid").toString();
    if (name == "folder_added") {
        // Forced: a tag added right after another one must still appear.
        fetchFoldersNow(true);
        // Empty when the fetch was refused or the new tag is not in the tree; the selection is
        // then cleared below instead of moved.
        const QVariantMap folder = getFolderVariantForUUID(uuid);
        emit folderAdded(parent, uuid, indexOfFolder(uuid, parent), folder);
        // The new tag becomes the selection as a whole: its uuid alone under another group's
        // type would highlight nothing and leave the list on that group.
        if (folder.isEmpty()) {
            selectedUUID_.clear();
            emit selectedUUIDChanged(selectedUUID_);
            return;
        }
        // Uses the node's values, not the event's: in the all-vaults view the node may carry a
        // joined uuid, and the screens know it by that text.
        sidebarItemSelected(KelvraEnum::SidebarSelection_Folders, folder.value("uuid").toString(),
                            folder.value("vault_uuid").toString(), folder.value("title").toString());
    } else if (name == "folder_removed") {
        // The tree is renewed before the signal, so that a receiver asking for the parent's
        // children no longer finds the removed tag.
        fetchFoldersNow(true);
        emit folderRemoved(parent, uuid);
    } else if (name == "folder_changed") {
        fetchFoldersNow(true);
        emit reload(QStringLiteral("folders"));
    } else if (name == "items_added_folder" || name == "items_removed_folder") {
        // The tree itself is unchanged here, so only this one tag's number is asked for.
        requestSelectionCount(KelvraEnum::SidebarSelection_Folders, uuid, data.value("vault_uuid").toString(), false);
    }
}

void SidebarModel::handleItemEvent(const QString& name, const QString& vaultUUID)
{
    // Renews one number instead of all. It is stored under "favorites" in otherCounts_, where
    // getCount finds it by the same key.
    if (name == "fav_added" || name == "fav_removed") {
        requestSelectionCount(KelvraEnum::SidebarSelection_Favorites, "favorites", QString(), false);
        return;
    }
    if (!kCountingItemEvents.count(name))
        return;
    // Changes in another vault do not touch the counts shown, unless the view covers all vaults.
    const QString active = activeVault();
    if (active != vaultUUID && active != "all")
        return;
    // With the count display off, the call below narrows to the audit groups, so the selected
    // entry's number has to be requested separately.
    if (services_.preferences && !services_.preferences->showCountInSidebar())
        requestSelectionCount(selectedType_, selectedUUID_, active, false);
    fetchAndReloadItemCounts();
}
