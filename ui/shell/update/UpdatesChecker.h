#pragma once

#include <QJsonObject>
#include <QQuickItem>
#include <QString>

#include <functional>

// What the update screens bind to: one manual check of the core's update checker and its
// outcome as a description text and flags, plus the download address and checksum of an
// offered set-up program.
class UpdatesChecker : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(bool error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable WRITE setUpdateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(QJsonObject data READ data WRITE setData NOTIFY dataChanged)
public:
    using CheckRequester = std::function<void()>;

    explicit UpdatesChecker(QQuickItem* parent = nullptr);

    // The object whose notification(QString, QString, QJsonObject, QString) carries the core's
    // events to the user interface; none means no result ever arrives.
    static void setNotificationSource(QObject* source);
    // Empty: a manual check of the core's update checker.
    static void setCheckRequester(CheckRequester requester);

    QString description() const { return description_; }
    bool error() const { return error_; }
    bool running() const { return running_; }
    bool updateAvailable() const { return updateAvailable_; }
    QJsonObject data() const { return data_; }

    Q_INVOKABLE void checkUpdate();
    Q_INVOKABLE QString getDownloadUrl() const { return downloadUrl_; }
    Q_INVOKABLE QString getChecksum() const { return checksum_; }

signals:
    void descriptionChanged(QString description);
    void errorChanged(bool error);
    void runningChanged(bool running);
    void updateAvailableChanged(bool updateAvailable);
    void dataChanged(QJsonObject data);

public slots:
    void handleNotification(const QString& name, const QString& type, const QJsonObject& data);
    void setDescription(const QString& description);
    void setError(bool error);
    void setRunning(bool running);
    void setUpdateAvailable(bool updateAvailable);
    void setData(const QJsonObject& data);

private:
    void listen(bool on);

    QString description_;
    bool error_ = false;
    bool running_ = false;
    bool updateAvailable_ = false;
    QJsonObject data_;
    QString downloadUrl_;
    QString checksum_;
    QMetaObject::Connection connection_;
};
