#pragma once

#include <QJsonObject>
#include <QQuickItem>
#include <QString>

class CommandProcessorUI;

// Loads one attachment's content for a screen, in the background: as text
// (type 1) or as its Base64 text (type 2). When the core has no data, the
// sync engine's download status of the attachment is reported instead.
class AttachmentData : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString data READ data NOTIFY dataChanged)
public:
    explicit AttachmentData(QQuickItem* parent = nullptr);
    // The loaded content is decrypted: it is wiped when replaced and here.
    ~AttachmentData() override;

    // The command bridge of every instance the screens make.
    static void setCommandBridge(CommandProcessorUI* bridge);

signals:
    void dataChanged(QString data);
    void errorOccured(int status);

public slots:
    QString data() const { return data_; }
    void getData(QJsonObject resultJSON);

public:
    // Starts a load; answers the content loaded so far.
    Q_INVOKABLE QString fetchData(QString vaultUUID, QString attachmentUUID, int type);

private:
    int downloadStatus() const;
    void replaceData(QString content);

    QString vaultUuid_;
    QString attachmentUuid_;
    int type_ = 0;
    QString data_;
    // Only the answer to the latest load counts: an earlier one is dropped.
    quint64 latestLoad_ = 0;
};
