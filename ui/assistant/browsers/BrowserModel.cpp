/*
 * Lists paired and rejected browsers by asking the core through settings commands, and removes
 * entries the same way. Rows are the core's own reply objects, kept as variants and unpacked in
 * data(). Nothing is edited locally: after a removal refreshModel fetches both lists again.
 */
#include "assistant/browsers/BrowserModel.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QJsonArray>
#include <QJsonObject>

BrowserModel::BrowserModel(CommandProcessorUI* bridge, QObject* parent) : QAbstractListModel(parent), bridge_(bridge)
{
    connect(this, &BrowserModel::browserModelChanged, this, &BrowserModel::loadBrowsersLists);
}

int BrowserModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.size(); }

QVariant BrowserModel::data(const QModelIndex& index, int role) const
{
    // A stale or foreign index gets an empty value here, so rows_.at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantMap row = rows_.at(index.row()).toMap();
    const QVariantMap info = row.value("info").toMap();
    switch (role) {
    case NameRole:
        return info.value("name");
    case StatusRole:
        return row.value("status");
    case PathRole:
        return info.value("path");
    case UsernameRole:
        return row.value("username");
    default:
        return {};
    }
}

QHash<int, QByteArray> BrowserModel::roleNames() const
{
    return {{NameRole, "name"}, {StatusRole, "status"}, {PathRole, "path"}, {UsernameRole, "username"}};
}

// A missing bridge or a refused command gives an empty list, which callers cannot tell from a list
// without entries.
QVariantList BrowserModel::query(const char* action, const char* list) const
{
    if (!bridge_)
        return {};
    const QJsonObject reply = bridge_->sendCommand({{"action", action}, {"type", "settings"}, {"data", QJsonObject()}});
    return reply.value("success").toBool() ? reply.value(list).toArray().toVariantList() : QVariantList();
}

bool BrowserModel::send(const char* action, const QJsonObject& data) const
{
    return bridge_ &&
           bridge_->sendCommand({{"action", action}, {"type", "settings"}, {"data", data}}).value("success").toBool();
}

void BrowserModel::loadBrowsersLists()
{
    paired_.clear();
    rejected_.clear();
    rows_.clear();
    rejected_ = query("get_rejected_browsers", "rejected");
    paired_ = query("get_authorized_browsers", "paired");
    // Paired rows come first: with 2 paired and 1 rejected, row 2 is the rejected one.
    rows_ = paired_ + rejected_;
}

void BrowserModel::refreshModel()
{
    // The row count may change, so views are told before rows_ is replaced and reread everything
    // afterwards.
    beginResetModel();
    loadBrowsersLists();
    endResetModel();
}

bool BrowserModel::removeRejectedBrowser(const QString& path)
{
    if (!send("delete_failed_browser", {{"path", path}}))
        return false;
    refreshModel();
    return true;
}

bool BrowserModel::removePairedBrowser(const QString& path, const QString& username)
{
    // The pairing goes by user name, the rejection record by path. If this first step fails,
    // nothing else is tried; a false result after it still means the pairing was removed.
    if (!send("delete_paired_browser", {{"username", username}}))
        return false;
    const bool forgotten = send("delete_failed_browser", {{"path", path}});
    // The pairing is gone either way: the list shows it.
    refreshModel();
    return forgotten;
}
