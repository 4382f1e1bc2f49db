/*
 * Carries the core's events from whatever thread publishes them to Qt signals on the GUI thread.
 * The constructor subscribes two callbacks, plain and secure, that reach the object through a
 * shared Link instead of a raw pointer. A callback locks the Link, checks its target and calls
 * notify or notifySecure, which parse the JSON at once and queue the signal through
 * fireOnGuiThread. The destructor clears the target under the same mutex, so a late event finds
 * nothing to call.
 */
#include "shell/bridge/NotificationManagerUI.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/CoreEntry.h"
#include "shell/bridge/GuiThreadTimer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <functional>
#include <mutex>
#include <stdexcept>

// Outlives this object in the core's subscriber list; events after its end are dropped.
struct NotificationManagerUI::Link {
    // Held for the whole of a delivery, not just the check of `target`, so the object cannot be
    // destroyed halfway through one.
    std::mutex mutex;
    NotificationManagerUI* target = nullptr;
};

NotificationManagerUI::NotificationManagerUI(CommandProcessorUI* bridge, int repostMillis, QObject* parent)
    : QObject(parent), link_(std::make_shared<Link>()), repostMillis_(repostMillis)
{
    link_->target = this;
    if (!bridge)
        return;
    // The interface's own announcements are already made on a pass of their own
    // (never inside a caller's call) and must arrive before the work they announce.
    connect(bridge, &CommandProcessorUI::localNotification, this, &NotificationManagerUI::notification);
    if (!bridge->core())
        return;
    // The callbacks keep a weak reference and link_ is the owner: once the object has gone, lock()
    // gives null and the event is dropped.
    std::weak_ptr<Link> link = link_;
    bridge->core()->subscribeEvents(
        [link](const std::string& name, const std::string& type, const std::string& data, const std::string& vault) {
            const auto alive = link.lock();
            if (!alive)
                return;
            std::lock_guard<std::mutex> guard(alive->mutex);
            if (alive->target)
                alive->target->notify(QString::fromStdString(name), QString::fromStdString(type),
                                      QString::fromStdString(data), QString::fromStdString(vault));
        });
    bridge->core()->subscribeSecureEvents([link](const std::string& name, const std::string& type,
                                                 const Kelvra::SecureString& data, const std::string& vault) {
        const auto alive = link.lock();
        if (!alive)
            return;
        std::lock_guard<std::mutex> guard(alive->mutex);
        if (alive->target)
            alive->target->notifySecure(QString::fromStdString(name), QString::fromStdString(type), data,
                                        QString::fromStdString(vault));
    });
}

NotificationManagerUI::~NotificationManagerUI()
{
    // Waits for a delivery in progress on another thread; a callback that gets the mutex later
    // sees a null target.
    std::lock_guard<std::mutex> guard(link_->mutex);
    link_->target = nullptr;
}

void NotificationManagerUI::notify(const QString& name, const QString& type, const QString& data,
                                   const QString& vaultUuid)
{
    const QJsonObject object = QJsonDocument::fromJson(data.toUtf8()).object();
    // The object may be deleted between queueing and firing; the QPointer is then null and the
    // event is dropped.
    QPointer<NotificationManagerUI> self(this);
    fireOnGuiThread(repostMillis_, [self, name, type, object, vaultUuid] {
        if (self)
            emit self->notification(name, type, object, vaultUuid);
    });
}

void NotificationManagerUI::notifySecure(const QString& name, const QString& type, const Kelvra::SecureString& data,
                                         const QString& vaultUuid)
{
    // Read in place: the bytes are not copied into an array that nothing wipes.
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(data.data(), static_cast<int>(data.size())), &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        throw std::invalid_argument("secure event " + name.toStdString() +
                                    ": data is not valid JSON: " + error.errorString().toStdString());
    const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    QPointer<NotificationManagerUI> self(this);
    fireOnGuiThread(repostMillis_, [self, name, type, value, vaultUuid] {
        if (!self)
            return;
        // For the data [1,2] this signal carries an empty object, while the next one carries the
        // array itself.
        emit self->notificationSecure(name, type, value.toObject(), vaultUuid);
        emit self->notificationSecureData(name, type, value, vaultUuid);
    });
}
