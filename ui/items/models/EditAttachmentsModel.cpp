/*
 * Keeps an editable list of attachments together with its difference from what the core has
 * stored. rows_ is the list being edited; added_ and removed_ record new files and dropped stored
 * rows, while a new order is marked by "changed" on the row itself. setAttachments starts an edit
 * with both records empty, and the item and vault uuids must be set before files are added.
 * saveAttachments sends additions, then order changes, then removals, and keeps whatever the core
 * refused for the next save.
 */
#include "items/models/EditAttachmentsModel.h"

#include "items/models/AttachmentRoles.h"
#include "items/models/DetailAttachmentsModel.h"
#include "items/services/LocalPath.h"

#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/util/UIUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMimeDatabase>
#include <QSaveFile>

#include <algorithm>

namespace {

qint64 now() { return QDateTime::currentSecsSinceEpoch(); }

} // namespace

EditAttachmentsModel::EditAttachmentsModel(CommandProcessorUI* bridge, const QString& tempFolder, QObject* parent)
    : ListModelBase(parent), bridge_(bridge), tempFolder_(tempFolder)
{
}

QVariant EditAttachmentsModel::data(const QModelIndex& index, int role) const
{
    if (!isRow(index.row()))
        return {};
    const QVariantMap row = rowAt(index.row());
    switch (role) {
    // The title role reads the row's "name", and the time role its "updated_at".
    case Qt::UserRole + 1:
        return row.value("name").toString();
    case Qt::UserRole + 2:
        return row.value("size").toInt();
    case Qt::UserRole + 3:
        return row.value("updated_at").toInt();
    case Qt::UserRole + 4:
        return row.value("uuid").toString();
    default:
        return {};
    }
}

QHash<int, QByteArray> EditAttachmentsModel::roleNames() const { return attachmentRoleNames(); }

void EditAttachmentsModel::setAttachments(const QVariantList& rows)
{
    beginResetModel();
    rows_ = rows;
    // The incoming rows count as stored, so earlier unsaved additions and removals are forgotten.
    removed_.clear();
    added_.clear();
    setAttachmentCount(rows_.size());
    endResetModel();
}

void EditAttachmentsModel::setAttachmentCount(int attachmentCount)
{
    if (attachmentCount_ == attachmentCount)
        return;
    attachmentCount_ = attachmentCount;
    emit attachmentCountChanged(attachmentCount_);
}

int EditAttachmentsModel::indexOfUuid(const QString& uuid) const { return indexOfRowUuid(rows_, uuid); }

int EditAttachmentsModel::nextOrder() const
{
    // Starting at 1 gives the first file of an empty list order 2; with orders 1 to 3 present the
    // next is 4.
    int largest = 1;
    for (const QVariantList* list : {&rows_, &added_})
        for (const QVariant& row : *list)
            largest = std::max(largest, row.toMap().value("orde").toInt());
    return largest + 1;
}

QVariantMap EditAttachmentsModel::rowForFile(const QString& path, int order, bool reportEmpty)
{
    const QString local = localFilePath(path);
    QFile file(local);
    if (local.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        // An unreadable file is named as such and leaves the other files of the call alone.
        emit attachmentCouldNotRead(path);
        return {};
    }
    if (file.size() == 0) {
        if (reportEmpty)
            emit attachmentCouldNotRead(path);
        return {};
    }
    // The type is told by the first bytes; the whole content is read only to re-encode a picture.
    const QMimeType mime = QMimeDatabase().mimeTypeForData(file.peek(65536));
    const QString name = QFileInfo(local).fileName();
    QString source = local;
    QString mimeName = mime.name();
    qint64 size = file.size();
    // A file of exactly 5242880 bytes still passes unchanged.
    if (size > kMaxAttachmentBytes) {
        const bool picture = mimeName.startsWith("image") && !mimeName.endsWith("gif");
        // peek left the read position at the start, so readAll still returns the whole file. GIFs
        // and files that are not pictures get no smaller version and end as too large.
        const QByteArray smaller = picture ? compressImageForAttachment(file.readAll()) : QByteArray();
        const QString target = tempFolder_ + "temp_" + name;
        QSaveFile out(target);
        // The checks stop at the first failure, so the target is opened only for a result that
        // fits. QSaveFile puts the file in place at commit, so a failed write leaves no partial
        // file there.
        const bool written = !smaller.isEmpty() && smaller.size() <= kMaxAttachmentBytes &&
                             out.open(QIODevice::WriteOnly) && out.write(smaller) == smaller.size() && out.commit();
        if (!written) {
            emit attachmentIsLarge(path);
            return {};
        }
        // The stored attachment is the re-encoded picture: its size and type go with it.
        source = target;
        size = smaller.size();
        mimeName = QMimeDatabase().mimeTypeForData(smaller).name();
    }
    // "name" stays that of the chosen file even when "path" points to the re-encoded copy.
    return {{"name", name},           {"size", size},        {"uuid", bridge_ ? generateUuid(*bridge_) : QString()},
            {"mime", mimeName},       {"updated_at", now()}, {"orde", order},
            {"item_uuid", itemUuid_}, {"path", source}};
}

void EditAttachmentsModel::addAttachmentsFromFileUrls(const QStringList& fileUrls)
{
    if (itemUuid_.isEmpty() || vaultUuid_.isEmpty())
        return;
    const int first = nextOrder();
    QVariantList added;
    for (int i = 0; i < fileUrls.size(); ++i) {
        // An empty file is reported only when it is the sole one of the call; among several it is
        // passed over silently. Skipped files leave gaps: with first = 4 and the second of three
        // unreadable, the orders are 4 and 6.
        const QVariantMap row = rowForFile(fileUrls.at(i), first + i, fileUrls.size() < 2);
        if (!row.isEmpty())
            added.append(row);
    }
    if (added.isEmpty())
        return;
    // The last index is inclusive: 3 rows plus 2 new ones announce 3 to 4.
    beginInsertRows(QModelIndex(), rows_.size(), rows_.size() + added.size() - 1);
    rows_.append(added);
    endInsertRows();
    added_.append(added);
    setAttachmentCount(rows_.size());
}

void EditAttachmentsModel::remove(int index)
{
    if (!isRow(index))
        return;
    const QVariantMap row = rowAt(index);
    // A file added in this edit was never stored: dropping it is all there is to do.
    const int addedAt = indexOfRowUuid(added_, row.value("uuid").toString());
    if (addedAt >= 0)
        added_.removeAt(addedAt);
    else
        removed_.append(row);
    beginRemoveRows(QModelIndex(), index, index);
    rows_.removeAt(index);
    endRemoveRows();
    setAttachmentCount(rows_.size());
}

// Positions count from 1, and a uuid missing from the list gets 0. rows_ itself keeps its
// sequence; rows whose number already fits are not marked.
void EditAttachmentsModel::rearrangeWithOrderedUUids(const QVariantList& orderedUUIDs)
{
    QStringList order;
    for (const QVariant& uuid : orderedUUIDs)
        order.append(uuid.toString());
    for (QVariant& element : rows_) {
        QVariantMap row = element.toMap();
        const int position = order.indexOf(row.value("uuid").toString()) + 1;
        if (row.value("orde").toInt() == position)
            continue;
        row["orde"] = position;
        row["changed"] = 1;
        row["updated_at"] = now();
        element = row;
    }
}

bool EditAttachmentsModel::isReordered() const
{
    return std::any_of(rows_.cbegin(), rows_.cend(),
                       [](const QVariant& row) { return row.toMap().value("changed").toInt() != 0; });
}

bool EditAttachmentsModel::hasPendingChanges() const
{
    return !added_.isEmpty() || !removed_.isEmpty() || isReordered();
}

// The order of the sent rows is stored now: it is no longer a change to save.
void EditAttachmentsModel::forgetNewOrder(const QVariantList& sent)
{
    // A sent row that the list no longer holds is skipped; "orde" stays and only the marker goes.
    for (const QVariant& row : sent) {
        const int at = indexOfUuid(row.toMap().value("uuid").toString());
        if (at < 0)
            continue;
        QVariantMap stored = rows_.at(at).toMap();
        stored.remove("changed");
        rows_[at] = stored;
    }
}

bool EditAttachmentsModel::send(const char* action, const QJsonObject& data, QString* error)
{
    const QJsonObject reply =
        bridge_ ? bridge_->sendCommand({{"action", action}, {"type", "attachment"}, {"data", data}}) : QJsonObject();
    if (Shell::replySucceeded(reply))
        return true;
    // The caller's string must start out empty, or the text already in it hides the core's error.
    if (error && error->isEmpty())
        *error = reply.value("error").toString();
    return false;
}

bool EditAttachmentsModel::saveAttachments(QString* error)
{
    bool ok = true;
    QVariantList changed;
    for (const QVariant& row : rows_) {
        const QVariantMap map = row.toMap();
        // Reordered additions are left out here because they travel with add_attachment below.
        if (map.value("changed").toInt() != 0 && indexOfRowUuid(added_, map.value("uuid").toString()) < 0)
            changed.append(map);
    }
    if (!added_.isEmpty()) {
        // An addition that was reordered afterwards goes with its latest order.
        QVariantList additions;
        // rearrangeWithOrderedUUids changes only rows_, so the copy in added_ may hold an old
        // order.
        for (const QVariant& row : added_) {
            const int at = indexOfUuid(row.toMap().value("uuid").toString());
            additions.append(at >= 0 ? rows_.at(at) : row);
        }
        if (send("add_attachment",
                 {{"attachments", QJsonArray::fromVariantList(additions)}, {"vault_uuid", vaultUuid_}}, error)) {
            added_.clear();
            forgetNewOrder(additions);
        } else {
            ok = false;
        }
    }
    // This runs even when the additions failed; ok remembers the earlier failure.
    if (!changed.isEmpty()) {
        if (send("update_attachment",
                 {{"attachments", QJsonArray::fromVariantList(changed)}, {"vault_uuid", vaultUuid_}}, error))
            forgetNewOrder(changed);
        else
            ok = false;
    }
    QVariantList stillRemoved;
    for (const QVariant& row : removed_) {
        const QVariantMap map = row.toMap();
        // An empty row names nothing to delete and drops out of the record.
        if (map.isEmpty())
            continue;
        if (!send("delete_attachment",
                  {{"uuid", map.value("uuid").toString()}, {"vault_uuid", vaultUuid_}, {"item_uuid", itemUuid_}},
                  error)) {
            ok = false;
            stillRemoved.append(row);
        }
    }
    removed_ = stillRemoved;
    return ok;
}
