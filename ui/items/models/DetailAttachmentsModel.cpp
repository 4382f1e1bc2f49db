/*
 * Holds the attachment rows of an item and passes two commands about them to the core. Rows come
 * in through setAttachments, which also sets the count; setVaultUuid has to come before a save or
 * rename, since both commands carry that vault. Each command reports success from the core's reply
 * and leaves rows_ as it was.
 */
#include "items/models/DetailAttachmentsModel.h"

#include "items/models/AttachmentRoles.h"
#include "items/services/LocalPath.h"

#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/util/UIUtils.h"

// A linear search that returns the first match or -1; a row with no "uuid" compares as an empty
// string.
int indexOfRowUuid(const QVariantList& rows, const QString& uuid)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).toMap().value("uuid").toString() == uuid)
            return i;
    return -1;
}

DetailAttachmentsModel::DetailAttachmentsModel(CommandProcessorUI* bridge, QObject* parent)
    : ListModelBase(parent), bridge_(bridge)
{
}

// Returns an empty value for every index and role, so rows cannot be read through roles.
QVariant DetailAttachmentsModel::data(const QModelIndex&, int) const { return {}; }

QHash<int, QByteArray> DetailAttachmentsModel::roleNames() const { return attachmentRoleNames(); }

void DetailAttachmentsModel::setAttachments(const QVariantList& rows)
{
    resetRows(rows);
    // The count takes in every row of the list, separators included.
    setAttCount(rows_.size());
}

void DetailAttachmentsModel::setAttCount(int attCount)
{
    if (attCount_ == attCount)
        return;
    attCount_ = attCount;
    emit attCountChanged(attCount_);
}

QString DetailAttachmentsModel::getStringFromTime(qlonglong timestamp) const
{
    return timeAgoText(static_cast<quint32>(timestamp));
}

QString DetailAttachmentsModel::getStringFromSize(qlonglong size) const
{
    if (size < 1024)
        return QString("%1 Bytes").arg(size);
    // Whole-number division rounds down: 1536 bytes show as "1 KB".
    if (size < 1048576)
        return QString("%1 KB").arg(size / 1024);
    const float megabytes = static_cast<float>(static_cast<double>(size) / 1048576.0);
    return QString("%1 MB").arg(QString::number(static_cast<double>(megabytes), 'g', 1));
}

int DetailAttachmentsModel::indexOfUuid(const QString& uuid) const { return indexOfRowUuid(rows_, uuid); }

bool DetailAttachmentsModel::saveToDisk(const QString& path, const QString& uuid)
{
    // Only an absolute local path: the core writes wherever it is told.
    const QString local = localFilePath(path);
    if (local.isEmpty() || !bridge_)
        return false;
    const QJsonObject reply =
        bridge_->sendCommand({{"action", "get_data"},
                              {"type", "attachment"},
                              {"data", QJsonObject{{"uuid", uuid}, {"path", local}, {"vault_uuid", vaultUuid_}}}});
    return Shell::replySucceeded(reply);
}

bool DetailAttachmentsModel::renameAttachment(const QString& name, const QString& uuid)
{
    if (!bridge_)
        return false;
    // The vault goes both inside "data" and at the top level here, unlike in saveToDisk.
    const QJsonObject reply =
        bridge_->sendCommand({{"action", "rename_attachment"},
                              {"type", "attachment"},
                              {"data", QJsonObject{{"uuid", uuid}, {"name", name}, {"vault_uuid", vaultUuid_}}},
                              {"vault_uuid", vaultUuid_}});
    return Shell::replySucceeded(reply);
}
