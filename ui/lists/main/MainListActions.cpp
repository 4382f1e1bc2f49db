// The selection of the main list and the actions on the selected rows.
#include "lists/main/MainListModel.h"

#include "lists/items/ItemListModel.h"
#include "lists/items/ItemListSortProxyModel.h"
#include "lists/vaults/VaultModel.h"

#include "shell/app/CommandBuilders.h"
#include "shell/app/MatchingTags.h"
#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/FilePath.h"

#include <QAbstractItemModel>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QJsonArray>

#include <algorithm>

// The callable is stored, not called here: saveTags calls it when the tags are saved, so it sends
// the paths of that moment. It must stay callable until then or be replaced by another call to
// this method.
void MainListModel::setTagsModel(QAbstractItemModel* model, TagPaths paths)
{
    tagsModel_ = model;
    tagPaths_ = std::move(paths);
    emit tagsModelChanged();
}

// ---- selection ----

void MainListModel::toggleSelection(int index)
{
    // A row outside the view is skipped, yet recount still runs and brings the shown count into
    // line with the selection.
    if (index >= 0 && index < proxyModel_->rowCount())
        selectionModel_->select(proxyModel_->index(index, 0), QItemSelectionModel::Toggle);
    recount();
}

void MainListModel::deselectAll() { selectionModel_->clearSelection(); }

void MainListModel::selectAll()
{
    // Only the rows the view already has: during a step-wise load the later
    // rows are not in the proxy yet, and asking for them would select nothing.
    const int rows = proxyModel_->rowCount();
    // With no rows the last index would be row -1, so an empty view selects nothing.
    if (rows > 0)
        selectionModel_->select(QItemSelection(proxyModel_->index(0, 0), proxyModel_->index(rows - 1, 0)),
                                QItemSelectionModel::Select);
    recount();
}

// The ends may come in either order and may lie outside the view. With 5 rows, from 7 and to 2
// give first 2 and end 4, so rows 2 to 4 are added to what is already selected. In an empty view
// end is -1 and the range is skipped.
void MainListModel::selectTill(int from, int to)
{
    const int last = proxyModel_->rowCount() - 1;
    const int first = std::max(0, std::min(from, to));
    const int end = std::min(last, std::max(from, to));
    if (first <= end)
        selectionModel_->select(QItemSelection(proxyModel_->index(first, 0), proxyModel_->index(end, 0)),
                                QItemSelectionModel::Select);
    recount();
}

QVariantList MainListModel::getSelectedIndexes() const
{
    // These are rows of the sorted view, not positions in items_, and they come in the selection
    // model's order, which need not be ascending.
    QVariantList rows;
    for (const QModelIndex& index : selectionModel_->selectedIndexes())
        rows.append(index.row());
    return rows;
}

bool MainListModel::isSelected(int index) const
{
    return index >= 0 && index < proxyModel_->rowCount() && selectionModel_->isSelected(proxyModel_->index(index, 0));
}

void MainListModel::setSelectionOnItemStartingWith(const QString& title)
{
    // A match is added to the current selection. Without one, -1 is announced and the selected
    // rows stay as they are.
    const QModelIndex found = proxyModel_->indexForTypedText(title);
    selectIndex(found.isValid() ? found.row() : -1);
}

// ---- actions ----

QJsonObject MainListModel::selectionCommand(const QString& type, const QString& action, QJsonObject data) const
{
    // data is a copy, so the caller's object is not changed. The outer vault_uuid is the active
    // vault, while a vault_uuid inside data has its own meaning: for a copy or move it is the
    // destination.
    data.insert("item_meta_list", QJsonArray::fromVariantList(getSelectedItemMetas()));
    return {{"type", type}, {"action", action}, {"data", data}, {"vault_uuid", activeVault()}};
}

bool MainListModel::runOnSelection(const QString& type, const QString& action, const QJsonObject& data)
{
    const QJsonObject command = selectionCommand(type, action, data);
    // True says that the task was handed over, not that it worked. The outcome comes through the
    // two signals, and action is captured by value because this call may have returned by then.
    if (!services_.bridge)
        return false;
    services_.bridge->runBackgroundTask(command, this, [this, action](bool success) {
        emit backgroundThreadResult(success);
        emit actionFinished(action, success);
    });
    return true;
}

bool MainListModel::sendOnSelection(QJsonObject command)
{
    // The reply is judged here, so unlike runOnSelection the result tells whether the command
    // succeeded.
    return services_.bridge && Shell::replySucceeded(services_.bridge->sendCommand(command));
}

bool MainListModel::exportAttachmentsForSelectedItems(const QString& path)
{
    QJsonObject command = selectionCommand("attachment", "export_attachment", {{"path", normalizedFilePath(path)}});
    command.remove("vault_uuid");
    return sendOnSelection(command);
}

bool MainListModel::copySelectedItemsToVault(const QString& vaultUUID)
{
    // The command must be built before the selection is cleared, since it reads the selected rows.
    const bool started = runOnSelection("item", "copy_items_to_vault", {{"vault_uuid", vaultUUID}});
    // The copied rows stay where they are; they are selected and shown again.
    const ItemRows remembered = selectedRows();
    clearSelection();
    lastSelection_ = remembered;
    restoreSelection();
    return started;
}

bool MainListModel::moveSelectedItemsToVault(const QString& vaultUUID)
{
    return runOnSelection("item", "move_items_to_vault", {{"vault_uuid", vaultUUID}});
}

bool MainListModel::moveSelectedItemsToCategory(const QString& categoryUUID)
{
    return runOnSelection("item", "change_item_category", {{"uuid", categoryUUID}});
}

bool MainListModel::updateTrash(int trashed)
{
    return runOnSelection("item", trashed != 0 ? "move_trash" : "restore_from_trash");
}

bool MainListModel::updateArchive(int archived)
{
    return runOnSelection("item", archived != 0 ? "move_archived" : "restore_from_archived");
}

bool MainListModel::updateFavorites(int favorite)
{
    return runOnSelection("item", "update_fav", {{"favorite", favorite}});
}

bool MainListModel::updateExcludedFromAudit(int excluded)
{
    return runOnSelection("item", excluded != 0 ? "exclude_item_audit" : "include_item_audit");
}

bool MainListModel::deleteSelectedItems() { return runOnSelection("item", "delete_from_trash"); }

bool MainListModel::removeItemsFromCurrentFolder()
{
    // The folder is the one last chosen in the sidebar, as stored by handleSidebarSelection.
    return sendOnSelection(selectionCommand("folder", "remove_item_folders",
                                            {{"uuid", selectionUuid_}, {"vault_uuid", selectionVaultUuid_}}));
}

QVariantList MainListModel::getMatchingTags(const QString& tag, const QString& parentTagPath) const
{
    return matchingTags(services_.bridge, tag, parentTagPath);
}

bool MainListModel::saveTags()
{
    // Without a callable an empty tag list is sent.
    const QVariantList tags = tagPaths_ ? tagPaths_() : QVariantList();
    return runOnSelection("item", "add_tags_item_list", {{"tags", QJsonArray::fromVariantList(tags)}});
}
