#pragma once

#include <QJsonObject>
#include <QObject>

// Carries out the core's "utils" events that need the desktop: the Nextcloud
// sign-in page is opened in the user's browser.
class UtilsNotificationHelper : public QObject {
    Q_OBJECT
public:
    // `notifications` emits notification(QString, QString, QJsonObject, QString);
    // none (yet) means the helper hears nothing.
    explicit UtilsNotificationHelper(QObject* notifications, QObject* parent = nullptr);

public slots:
    void handleNotification(const QString& name, const QString& type, const QJsonObject& dataObject,
                            const QString& vaultUUID);
};
