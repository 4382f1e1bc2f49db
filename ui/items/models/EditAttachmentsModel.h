#pragma once

#include "items/models/ListModelBase.h"

class CommandProcessorUI;

// The attachments of the item editor. Additions, removals and a new order are
// collected while the user edits and reach the core only when the item is saved.
class EditAttachmentsModel : public ListModelBase {
    Q_OBJECT
    Q_PROPERTY(int attachmentCount READ attachmentCount WRITE setAttachmentCount NOTIFY attachmentCountChanged)
public:
    static constexpr qint64 kMaxAttachmentBytes = 5242880;

    // Re-encoded pictures are written to `tempFolder` (ending with "/").
    EditAttachmentsModel(CommandProcessorUI* bridge, const QString& tempFolder, QObject* parent = nullptr);

    int attachmentCount() const { return attachmentCount_; }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setAttachments(const QVariantList& rows);
    void setVaultUuid(const QString& vaultUuid) { vaultUuid_ = vaultUuid; }
    void setItemUuid(const QString& itemUuid) { itemUuid_ = itemUuid; }
    QString vaultUuid() const { return vaultUuid_; }
    QString itemUuid() const { return itemUuid_; }
    const QVariantList& added() const { return added_; }
    const QVariantList& removed() const { return removed_; }
    // Additions, removals or a new order not sent yet.
    bool hasPendingChanges() const;

    // Sends the collected changes; false when the core refused any of them (the
    // error of the first refusal in `error`). Sent changes are not pending any more.
    bool saveAttachments(QString* error = nullptr);

signals:
    // The file was not added: it is larger than an attachment may be.
    void attachmentIsLarge(QString path);
    // The file was not added: it is empty or cannot be read.
    void attachmentCouldNotRead(QString path);
    void attachmentCountChanged(int attachmentCount);

public slots:
    void setAttachmentCount(int attachmentCount);

public:
    Q_INVOKABLE int indexOfUuid(const QString& uuid) const;
    Q_INVOKABLE void addAttachmentsFromFileUrls(const QStringList& fileUrls);
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE void rearrangeWithOrderedUUids(const QVariantList& orderedUUIDs);

private:
    int nextOrder() const;
    bool isReordered() const;
    void forgetNewOrder(const QVariantList& sent);
    // The row of one file, or an empty map when it is not added.
    QVariantMap rowForFile(const QString& path, int order, bool reportEmpty);
    bool send(const char* action, const QJsonObject& data, QString* error);

    CommandProcessorUI* bridge_;
    QString tempFolder_;
    QVariantList added_;
    QVariantList removed_;
    int attachmentCount_ = 0;
    QString vaultUuid_;
    QString itemUuid_;
};
