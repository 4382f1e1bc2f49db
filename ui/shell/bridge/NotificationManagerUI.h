#pragma once

#include "utils/SecureString.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <memory>

class CommandProcessorUI;

// The core's events on the GUI thread: each one is re-emitted on the event
// loop's next pass, never inside the publisher's call, by a one-shot timer of
// its own that goes once it has fired.
class NotificationManagerUI : public QObject {
    Q_OBJECT
public:
    static constexpr int kRepostMillis = 0;

    // Subscribes to the events of `bridge`'s core when one is given.
    explicit NotificationManagerUI(CommandProcessorUI* bridge = nullptr, int repostMillis = kRepostMillis,
                                   QObject* parent = nullptr);
    ~NotificationManagerUI() override;

    // Callable from any thread; `data` is JSON text (anything but an object gives an empty one).
    void notify(const QString& name, const QString& type, const QString& data, const QString& vaultUuid);
    // The same for an event whose data holds a secret; it reaches only the secure
    // signals. The text is parsed where it lies, in the caller's memory: no copy
    // of the text itself is made. The values parsed from it are Qt's own copies,
    // held until the signals have gone, and are not wiped when released.
    // Throws std::invalid_argument, queueing nothing, when `data` is not a JSON
    // object or array; the error's text quotes none of the data.
    void notifySecure(const QString& name, const QString& type, const Kelvra::SecureString& data,
                      const QString& vaultUuid);

signals:
    void notification(QString name, QString type, QJsonObject data, QString vaultUUID);
    void notificationSecure(QString name, QString type, QJsonObject data, QString vaultUUID);
    // The same secure event with its data as it was published: an array stays an array.
    void notificationSecureData(QString name, QString type, QJsonValue data, QString vaultUUID);

private:
    struct Link;
    std::shared_ptr<Link> link_;
    int repostMillis_;
};
