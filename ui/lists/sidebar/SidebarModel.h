/*
 * Keeps a cached picture of the sidebar in QVariant lists and count maps, and offers it to QML
 * through read-only properties, invokable getters and change signals. Fresh data arrives as JSON
 * through the handler slots, or from list fetches that run on a background thread and are applied
 * on the GUI thread. The getters therefore answer with what was last applied, and a view has to
 * read them again after one of the reload signals. Ids and counters for work still in flight sit
 * beside the cache, so that replies can be matched to requests.
 */
#pragma once

#include "lists/services/ListServices.h"

#include "shell/bridge/ItemRow.h"
#include "shell/enums/KelvraEnum.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

// A forward declaration is enough, since this header only stores and passes a pointer to the
// class.
class VaultModel;

// The back end of the main window's sidebar: the categories, the tag tree, the
// counts beside every entry and the current sidebar selection.
class SidebarModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int selectedType READ selectedType NOTIFY selectedTypeChanged)
    Q_PROPERTY(QString selectedUUID READ selectedUUID NOTIFY selectedUUIDChanged)
    Q_PROPERTY(QString selectedTitle READ selectedTitle NOTIFY selectedTitleChanged)
    Q_PROPERTY(QString selectedCategoryFolderVaultUUID READ selectedCategoryFolderVaultUUID NOTIFY
                   selectedCategoryFolderVaultUUIDChanged)
public:
    static constexpr int kFetchIntervalMillis = 1000;

    SidebarModel(const ListServices& services, VaultModel* vaults, QObject* parent = nullptr);
    ~SidebarModel() override;

    // The properties have no WRITE accessor, so QML can't assign the selection; it goes through
    // sidebarItemSelected() instead. The type is a plain int here, while the itemSelected signal
    // carries the enum.
    int selectedType() const { return selectedType_; }
    QString selectedUUID() const { return selectedUUID_; }
    QString selectedTitle() const { return selectedTitle_; }
    QString selectedCategoryFolderVaultUUID() const { return selectedCategoryFolderVaultUUID_; }

    Q_INVOKABLE QVariantMap getItem(const QString& type, const QString& uuid) const;
    // Takes the type as an int, whereas getItem() takes its type as text.
    Q_INVOKABLE int getCount(int type, const QString& uuid = QString()) const;
    // Returns an implicitly shared copy: it is cheap, but a list taken earlier doesn't follow
    // later changes to categories_.
    Q_INVOKABLE QVariantList getCategories() const { return categories_; }
    Q_INVOKABLE QVariantList getFolders(const QString& parent = QString()) const;
    Q_INVOKABLE bool folderContainsChild(const QString& uuid) const;
    Q_INVOKABLE void handleSearchFieldTextChanged(const QString& searchText, int searchOptions);
    Q_INVOKABLE void sidebarItemSelected(int type, const QString& uuid, const QString& vaultUUID, const QString& title);
    Q_INVOKABLE void handleCategoriesHiddenEvent();
    Q_INVOKABLE bool checkIfUuidExistsInCurrentVault(const QString& uuid) const;

    // Operations on entries. Each answers the empty text on success, else the
    // text the screen shows: the core's own message where it gave one.
    Q_INVOKABLE QString sidebarFolderNewClicked(const QString& name, const QString& parentUUID,
                                                const QString& vaultUUID);
    // Unlike creation, no vault is passed for an existing folder; folderVault() takes just the
    // UUID for this reason.
    Q_INVOKABLE QString sidebarFolderRenamed(const QString& uuid, const QString& newName);
    Q_INVOKABLE QString sidebarFolderIconChanged(const QString& uuid, int iconID);
    Q_INVOKABLE QString sidebarFolderDeleteClicked(const QString& uuid);
    Q_INVOKABLE QString sidebarCategoryNewClicked(const QString& nameOfCategory, int iconID, const QString& vaultUUID);
    Q_INVOKABLE QString sidebarCategoryRenamed(const QString& uuid, const QString& newName);
    Q_INVOKABLE QString sidebarCategoryIconChanged(const QString& uuid, int iconID);
    Q_INVOKABLE QString sidebarCategoryDeleteClicked(const QString& uuid);
    Q_INVOKABLE QString dropItemsOnFavorites(const QVariantList& itemMetaList);
    Q_INVOKABLE QString dropItemsOnCategory(const QVariantList& itemMetaList, const QString& categoryUUID,
                                            const QString& categoryVaultUUID);
    Q_INVOKABLE QString dropItemsOnFolder(const QVariantList& itemMetaList, const QString& folderUUID,
                                          const QString& folderVaultUUID);
    Q_INVOKABLE QString emptyTrash();

    // True while a fetch started on a background thread has not been applied yet.
    bool reloadPending() const { return pendingFetches_ > 0; }

public slots:
    void handleNotification(const QString& name, const QString& type, const QJsonObject& dataObject,
                            const QString& vaultUUID);
    void handleFetchCountResult(const ItemRows& itemsList, const QVariantMap& countMap, const QString& requestUUID,
                                KelvraEnum::RefreshReason reason);
    void fetchAndReloadAll();
    void handleActiveVaultChanged();
    // The main list's loading state: a reload after an unlock or a change of
    // vault waits until the list holds its rows.
    void handleListLoading(bool loading);
    void fetchAndReloadItemCounts();
    void fetchAndReloadAuditCount();
    void handleItemCountsData(const QJsonObject& resultJSON);
    void handleAuditCountData(const QJsonObject& resultJSON);
    void handleFetchedCategories(const QJsonObject& resultJSON);
    void handleFetchedFolders(const QJsonObject& resultJSON);
    QVariantMap getCategoryVariantForUUID(const QString& uuid) const;
    QVariantMap getFolderVariantForUUID(const QString& uuid) const;

signals:
    void selectedTypeChanged(int selectedType);
    void selectedUUIDChanged(QString selectedUUID);
    void selectedTitleChanged(QString selectedTitle);
    void selectedCategoryFolderVaultUUIDChanged(QString selectedCategoryFolderVaultUUID);
    void reload(QString vault);
    void reloadCount();
    void reloadFoldersOnly();
    void itemSelected(KelvraEnum::SidebarSelectionType type, QString uuid, QString vaultUUID, QString title);
    void selectionMovedToAllItems();
    void folderAdded(QString parentUUID, QString uuid, int index, QVariantMap folder);
    void folderRemoved(QString parentUUID, QString uuid);
    void fetchingCount(bool inProgress);

private:
    // Both flags start false, so a caller has to ask for each list it wants: {true, false} fetches
    // the categories alone.
    struct ListFetch {
        bool categories = false;
        bool folders = false;
    };

    // The vault is a pointer so that giving no vault stays distinct from giving an empty text.
    QJsonObject send(const QString& type, const QString& action, const QJsonObject& data,
                     const QString* vaultUUID) const;
    QJsonObject sendForActiveVault(const QString& type, const QString& action, const QJsonObject& data) const;
    qint64 nowSeconds() const;
    QString folderVault(const QString& uuid) const;
    QString categoryVault(const QString& uuid) const;
    bool vaultReady() const;
    QString activeVault() const;
    // Being const, this only answers the question: asking doesn't record a fetch, so the matching
    // time has to be updated separately.
    bool fetchDue(const QDateTime& last) const;
    QJsonObject categoriesCommand() const;
    QJsonObject foldersCommand() const;
    // Fetches the lists off the GUI thread; `then` runs on the GUI thread once
    // the fetched lists have replaced the old ones.
    void fetchListsInBackground(ListFetch fetch, std::function<void()> then);
    void runFullReload();
    void fetchAndReloadAllAfterTheList();
    void runTagReload();
    void fetchCategoriesNow(bool force);
    void fetchFoldersNow(bool force);
    // Not const, unlike the command builders above, so building a node may also change the model's
    // own state.
    QVariantMap buildFolderNode(const QJsonObject& object, int depth);
    QJsonObject countCommand(bool withLists) const;
    void requestSelectionCount(int type, const QString& uuid, const QString& vaultUUID, bool searching);
    void storeAuditCounts(const QVariantMap& audit);
    int indexOfFolder(const QString& uuid, const QString& parentUUID) const;
    // The list to search is an argument, so the same search can run on any level of the tree.
    bool uuidExistsInFolders(const QString& uuid, const QVariantList& nodes) const;
    // Receives neither the data object nor an item's UUID, so it can't tell which item changed,
    // only what happened and in which vault.
    void handleItemEvent(const QString& name, const QString& vaultUUID);
    void handleFolderEvent(const QString& name, const QJsonObject& data);
    void handleCategoryEvent(const QString& name, const QJsonObject& data);

    ListServices services_;
    // A plain pointer doesn't keep the model alive, so the VaultModel must outlive its use here.
    VaultModel* vaults_;
    QVariantList categories_;
    QVariantList topFolders_;
    bool searchActive_ = false;
    int searchOptions_ = 0;
    QString searchText_;
    // Initial values are set without emitting a signal, so a listener has to read the properties
    // once to learn the starting selection.
    int selectedType_ = KelvraEnum::SidebarSelection_AllItems;
    QString selectedTitle_;
    QString selectedUUID_;
    QString selectedCategoryFolderVaultUUID_;
    QMap<QString, QVariantList> folderChildren_;
    // In these maps value() gives 0 for a missing key, so an unknown entry reads like an empty
    // one; contains() tells them apart, and operator[] would insert the key.
    QMap<QString, int> categoryCounts_;
    QMap<QString, int> folderCounts_;
    QMap<QString, int> auditCounts_;
    QMap<QString, int> otherCounts_;
    // Invalid until first set. Each list has its own time, so fetching one needn't hold back the
    // other.
    QDateTime lastCategoriesFetch_;
    QDateTime lastFoldersFetch_;
    // This and the next two fields describe a single request and must change together. There is
    // one slot, so a newer request replaces the older one.
    QString pendingCountRequestUUID_;
    QString pendingCountUUID_;
    int pendingCountType_ = 0;
    QString pendingItemCountsId_;
    QString pendingAuditCountId_;
    // A counter rather than a flag because fetches can overlap: with two running it is 2, and
    // after one is applied it is 1, so reloadPending() stays true. Each increment needs its
    // decrement, even when a result is dropped.
    int pendingFetches_ = 0;
    // Counts the changes of vault: a list fetch started for an earlier vault is dropped.
    int vaultGeneration_ = 0;
    bool listLoading_ = false;
    // Remembers a reload put off while the main list loads. As a bool it holds one reload, however
    // often one was requested.
    bool reloadAfterList_ = false;
};
