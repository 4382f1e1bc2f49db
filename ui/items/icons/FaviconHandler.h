#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class CommandProcessorUI;
class NotificationManagerUI;

// The screens' view of the core's site-icon lookups: relays their outcome
// events and asks for a retry.
class FaviconHandler : public QObject {
    Q_OBJECT
public:
    FaviconHandler(CommandProcessorUI* bridge, NotificationManagerUI* events, QObject* parent = nullptr);

signals:
    void faviconProgress(QJsonObject progress);
    void faviconFinished(QJsonObject result);
    void faviconErrorOccured(QJsonObject error);

public slots:
    void handleNotification(QString name, QString type, QJsonObject data, QString vaultUUID);

public:
    // Asks the core to query again when its last query failed.
    Q_INVOKABLE QJsonObject getFavIconStatus();
    // Asks the core to look up every pending site again.
    Q_INVOKABLE QJsonObject retryFavicons();

private:
    QJsonObject send(const char* action);

    CommandProcessorUI* bridge_;
};
