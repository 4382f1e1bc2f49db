#pragma once

#include "assistant/bridge/SecureJson.h"

#include <QObject>
#include <QString>

#include <memory>

// The browser channel's notifications for the assistant on the GUI thread, never
// inside the publisher's call; the core's own events reach the program through
// NotificationManagerUI. The assistant's answers go back to the channel through notifyHelper.
class HelperNotificationBridge : public QObject {
    Q_OBJECT
public:
    static constexpr int kHelperDelayMillis = 200;

    // Subscribes to the core's publisher when `subscribe` is set (tests feed the bridge themselves).
    explicit HelperNotificationBridge(bool subscribe, QObject* parent = nullptr);
    ~HelperNotificationBridge() override;

    // From any thread. Data that is not JSON is dropped, its name logged.
    void postHelperNotification(const std::string& name, const std::string& data, const std::string& clientUuid);

    // Synchronous: the channel has handled the answer when this returns. Data
    // holding a text that is not UTF-8 is refused: false, nothing sent.
    bool notifyHelper(const QString& name, const SecureJson& data, const QString& clientUuid) const;

signals:
    void helperNotification(QString name, SecureJson data, QString clientUUID);

private:
    struct Link;
    std::shared_ptr<Link> link_;
};
