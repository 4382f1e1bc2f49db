#pragma once

#include "items/models/ListModelBase.h"

class CommandProcessorUI;

// The attachments of the item page, with separator rows between them. Renames
// and saves to a file reach the core at once.
class DetailAttachmentsModel : public ListModelBase {
    Q_OBJECT
    Q_PROPERTY(int attCount READ attCount WRITE setAttCount NOTIFY attCountChanged)
public:
    explicit DetailAttachmentsModel(CommandProcessorUI* bridge, QObject* parent = nullptr);

    int attCount() const { return attCount_; }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setAttachments(const QVariantList& rows);
    void setVaultUuid(const QString& vaultUuid) { vaultUuid_ = vaultUuid; }
    void setItemUuid(const QString& itemUuid) { itemUuid_ = itemUuid; }
    QString vaultUuid() const { return vaultUuid_; }
    QString itemUuid() const { return itemUuid_; }

signals:
    void attCountChanged(int attCount);

public slots:
    void setAttCount(int attCount);

public:
    Q_INVOKABLE QString getStringFromTime(qlonglong timestamp) const;
    Q_INVOKABLE QString getStringFromSize(qlonglong size) const;
    Q_INVOKABLE int indexOfUuid(const QString& uuid) const;
    // `path` must name a local file (a path or a file URL).
    Q_INVOKABLE bool saveToDisk(const QString& path, const QString& uuid);
    Q_INVOKABLE bool renameAttachment(const QString& name, const QString& uuid);

private:
    CommandProcessorUI* bridge_;
    QString vaultUuid_;
    QString itemUuid_;
    int attCount_ = 0;
};

int indexOfRowUuid(const QVariantList& rows, const QString& uuid);
