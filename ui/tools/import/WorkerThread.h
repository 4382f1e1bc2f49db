#pragma once

#include <QJsonObject>
#include <QThread>

class CommandProcessorUI;

// Sends one import document to the core's import command off the GUI thread.
// The document holds the imported secrets: it is wiped once it has been sent.
class WorkerThread : public QThread {
    Q_OBJECT
    Q_PROPERTY(QString jsonData READ jsonData WRITE setJsonData NOTIFY jsonDataChanged)
    Q_PROPERTY(QString vaultUUID READ vaultUUID WRITE setVaultUUID NOTIFY vaultUUIDChanged)
    Q_PROPERTY(QString passwordManagerName READ passwordManagerName WRITE setPasswordManagerName NOTIFY
                   passwordManagerNameChanged)
public:
    explicit WorkerThread(CommandProcessorUI* bridge, QObject* parent = nullptr);
    ~WorkerThread() override;

    QString jsonData() const { return jsonData_; }
    QString vaultUUID() const { return vaultUUID_; }
    QString passwordManagerName() const { return passwordManagerName_; }
    // The document as bytes, which the worker wipes after use.
    void takeDocument(QByteArray& document);

signals:
    // The core's reply to the import.
    void completed(QJsonObject reply);
    void jsonDataChanged(QString jsonData);
    void vaultUUIDChanged(QString vaultUUID);
    void passwordManagerNameChanged(QString passwordManagerName);

public slots:
    void setJsonData(const QString& jsonData);
    void setVaultUUID(const QString& vaultUUID);
    void setPasswordManagerName(const QString& passwordManagerName);

protected:
    void run() override;

private:
    CommandProcessorUI* bridge_;
    QByteArray document_;
    QString jsonData_;
    QString vaultUUID_;
    QString passwordManagerName_;
};
