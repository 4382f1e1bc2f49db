#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

class CommandProcessorUI;

// The core's events on the GUI thread: each one is re-posted after a short
// delay as `notification`; the user interface posts events of its own the same way.
class NotificationManagerUI : public QObject {
    Q_OBJECT
public:
    static constexpr int kRepostMillis = 300;

    // Subscribes to the events of `bridge`'s core when one is given.
    explicit NotificationManagerUI(CommandProcessorUI* bridge = nullptr, int repostMillis = kRepostMillis,
                                   QObject* parent = nullptr);
    ~NotificationManagerUI() override;

    // Callable from any thread; `data` is JSON text (anything but an object gives an empty one).
    void notify(const QString& name, const QString& type, const QString& data, const QString& vaultUuid);
    // The same for an event whose data holds a secret; it reaches only `notificationSecure`.
    void notifySecure(const QString& name, const QString& type, const QString& data, const QString& vaultUuid);

signals:
    void notification(QString name, QString type, QJsonObject data, QString vaultUUID);
    void notificationSecure(QString name, QString type, QJsonObject data, QString vaultUUID);

private:
    struct Link;
    std::shared_ptr<Link> link_;
    int repostMillis_;
};
