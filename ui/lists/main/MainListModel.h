#pragma once

#include "lists/services/ListServices.h"

#include "shell/bridge/ItemRow.h"
#include "shell/enums/KelvraEnum.h"

#include <QJsonObject>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class ItemListModel;
class ItemListSortProxyModel;
class QAbstractItemModel;
class QItemSelectionModel;
class QTimer;
class VaultModel;

// The controller of the main window's item list: it turns the sidebar
// selection, the search text and the sort preference into one list request,
// applies only the newest reply, keeps the selection and patches the rows when
// the core reports changed items.
class MainListModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(ItemListSortProxyModel* proxyModel READ proxyModel NOTIFY proxyModelChanged)
    Q_PROPERTY(int selectedCount READ selectedCount WRITE setSelectedCount NOTIFY selectedCountChanged)
    Q_PROPERTY(bool hideSortOptions READ hideSortOptions WRITE setHideSortOptions NOTIFY hideSortOptionsChanged)
    Q_PROPERTY(bool dragEnabled READ dragEnabled WRITE setDragEnabled NOTIFY dragEnabledChanged)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)
    Q_PROPERTY(
        bool showAllBreachItems READ showAllBreachItems WRITE setShowAllBreachItems NOTIFY showAllBreachItemsChanged)
    Q_PROPERTY(QAbstractItemModel* tagsModel READ tagsModel NOTIFY tagsModelChanged)
public:
    // The tags that the bulk tag editor collects, as lists of folder names.
    using TagPaths = std::function<QVariantList()>;

    MainListModel(const ListServices& services, VaultModel* vaults, QObject* parent = nullptr);
    ~MainListModel() override;

    ItemListModel* listModel() const { return listModel_; }
    ItemListSortProxyModel* proxyModel() const { return proxyModel_; }
    QItemSelectionModel* selectionModel() const { return selectionModel_; }
    int selectedCount() const { return selectedCount_; }
    bool hideSortOptions() const { return hideSortOptions_; }
    bool dragEnabled() const { return dragEnabled_; }
    bool loading() const { return loading_; }
    bool showAllBreachItems() const { return showAllBreachItems_; }
    bool totpRefreshRunning() const;
    QAbstractItemModel* tagsModel() const { return tagsModel_; }
    // The editor's model belongs to the item screens; `paths` reads its tags.
    void setTagsModel(QAbstractItemModel* model, TagPaths paths);

    Q_INVOKABLE QVariantMap getItem(const QString& uuid) const;
    Q_INVOKABLE QVariantList getItems() const { return itemRowsToMaps(items_); }
    Q_INVOKABLE QVariantMap emptyIndicatorInfo() const;
    Q_INVOKABLE QVariantList getSelectedItemMetas() const;
    // Adds proxy row `index` to the selection; -1 or a missing row selects nothing.
    Q_INVOKABLE void selectIndex(int index);
    Q_INVOKABLE void toggleSelection(int index);
    Q_INVOKABLE void deselectAll();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectTill(int from, int to);
    Q_INVOKABLE QVariantList getSelectedIndexes() const;
    Q_INVOKABLE bool isSelected(int index) const;
    Q_INVOKABLE void setSelectionOnItemStartingWith(const QString& title);

    // Actions on the selected rows. The background ones answer true at once;
    // their outcome arrives as backgroundThreadResult and actionFinished.
    Q_INVOKABLE bool exportAttachmentsForSelectedItems(const QString& path);
    Q_INVOKABLE bool copySelectedItemsToVault(const QString& vaultUUID);
    Q_INVOKABLE bool moveSelectedItemsToVault(const QString& vaultUUID);
    Q_INVOKABLE bool moveSelectedItemsToCategory(const QString& categoryUUID);
    Q_INVOKABLE bool updateTrash(int trashed);
    Q_INVOKABLE bool updateArchive(int archived);
    Q_INVOKABLE bool updateFavorites(int favorite);
    Q_INVOKABLE bool updateExcludedFromAudit(int excluded);
    Q_INVOKABLE bool deleteSelectedItems();
    Q_INVOKABLE bool removeItemsFromCurrentFolder();
    Q_INVOKABLE bool saveTags();
    // The existing tags of every vault below `parentTagPath` that begin with
    // `tag`: the tag editor's suggestions.
    Q_INVOKABLE QVariantList getMatchingTags(const QString& tag, const QString& parentTagPath) const;

public slots:
    void handleNotification(const QString& name, const QString& type, const QJsonObject& data,
                            const QString& vaultUUID);
    void handleSidebarSelection(KelvraEnum::SidebarSelectionType type, const QString& uuid,
                                const QString& categoryFolderVaultUUID, const QString& title);
    void handleSearchFieldTextChanged(const QString& searchText);
    void handleMainListSelectionChanged();
    void fetchItemsAndReload(KelvraEnum::RefreshReason reason = KelvraEnum::None);
    void fetchVaultItemsAndReload(KelvraEnum::RefreshReason reason = KelvraEnum::None);
    void reloadUIOnly();
    void handleProcessResult(const ItemRows& itemsList, const QVariantMap& itemCounts, const QString& requestUUID,
                             KelvraEnum::RefreshReason reason);
    void handleSortTypeChanged(int sortType);
    void reloadFavOnly(bool isEnabled = true);
    void setSelectedCount(int selectedCount);
    void setHideSortOptions(bool hideSortOptions);
    void setDragEnabled(bool dragEnabled);
    void setLoading(bool loading);
    void handleListReloadFinished();
    void setShowAllBreachItems(bool showAllBreachItems);

signals:
    void reloadEmptyIndicator(bool searchActive);
    void showDetailForItemMeta(QVariant selectedItemMeta);
    void proxyModelChanged();
    void selectedCountChanged(int selectedCount);
    void hideSortOptionsChanged(bool hideSortOptions);
    void dragEnabledChanged(bool dragEnabled);
    void backgroundThreadResult(bool result);
    // The outcome of one background action, named by its command action, so
    // that a screen waits for its own action and not for another's.
    void actionFinished(QString action, bool success);
    void tagsModelChanged();
    void loadingChanged(bool loading);
    void selectedIndexChanged(int index);
    void reloadDetailFavIcon(QString favUrl, QString favDomain);
    void showAllBreachItemsChanged(bool showAllBreachItems);

private:
    enum class Patch { None, Added, Removed, Changed };

    bool isAudit() const { return selectionType_ == KelvraEnum::SidebarSelection_Audit; }
    bool activeVaultMatches(const QString& vaultUUID) const;
    QString activeVault() const;
    QJsonObject listCommand();
    void clearList(KelvraEnum::RefreshReason reason);
    void handItems(bool loadAll = false);
    void applyReason(KelvraEnum::RefreshReason reason);
    void selectFirstRow();
    void reselectFirstRemembered();
    void restoreSelection();
    void clearSelection();
    ItemRows selectedRows() const;
    // The detail pane's value of a row: its map.
    static QVariant meta(const ItemRow& row) { return row.toMap(); }
    int indexOfItem(const QString& uuid, const QString& vaultUuid) const;
    int proxyRowOf(const QString& uuid, const QString& vaultUuid) const;
    void recount();
    QJsonObject auditStatus(const QString& uuid, const QString& vaultUuid) const;
    bool qualifiesForAuditGroup(const QJsonObject& status) const;
    bool belongsToSelection(const QJsonObject& data, const QString& vaultUUID) const;
    void appendItems(const ItemRows& rows);
    QString protectedSeed(const QString& uuid, const QString& vault) const;
    void removeItems(const ItemRows& rows);
    void patchRows(const ItemRows& rows, const QJsonObject& data, bool selectAnnounced);
    bool handleFavicons(const QString& type, const QString& name, const QJsonObject& data);
    bool handleAuditEvent(const QString& name, const QJsonObject& data, const QString& vaultUUID, Patch& patch);
    Patch patchFor(const QString& name, const QJsonObject& data, const QString& vaultUUID, ItemRows& rows);
    void applyPatch(Patch patch, const QJsonObject& data, ItemRows rows);
    void handleCategoryChange(const ItemRows& rows);
    QJsonObject selectionCommand(const QString& type, const QString& action, QJsonObject data) const;
    bool runOnSelection(const QString& type, const QString& action, const QJsonObject& data = {});
    bool sendOnSelection(QJsonObject command);
    void scheduleTotpRefresh();
    void stopTotpRefresh();

    ListServices services_;
    VaultModel* vaults_;
    ItemListModel* listModel_;
    ItemListSortProxyModel* proxyModel_;
    QItemSelectionModel* selectionModel_;
    KelvraEnum::SidebarSelectionType selectionType_ = KelvraEnum::SidebarSelection_AllItems;
    QString selectionUuid_;
    QString selectionVaultUuid_;
    QString selectionTitle_;
    QString searchText_;
    bool searchActive_ = false;
    ItemRows items_;
    int selectedCount_ = 0;
    bool hideSortOptions_ = false;
    bool dragEnabled_ = true;
    bool loading_ = false;
    bool showAllBreachItems_ = false;
    ItemRows lastSelection_;
    QString requestUuid_;
    bool selectFirstPending_ = false;
    QTimer* totpRefreshTimer_ = nullptr;
    QAbstractItemModel* tagsModel_ = nullptr;
    TagPaths tagPaths_;
    // Bumped by every selection change, so that a TOTP start scheduled for an
    // earlier selection does nothing.
    int totpGeneration_ = 0;
};
