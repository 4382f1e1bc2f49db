#include "assistant/bridge/HelperNotificationBridge.h"

#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "utils/Log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <mutex>

namespace {

constexpr const char* kTag = "HelperNotificationBridge";

// One timer per event, living on the GUI thread; it emits once and goes.
void fireOnGuiThread(int millis, Qt::TimerType type, std::function<void()> emitIt)
{
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(type);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, emitIt = std::move(emitIt)] {
        emitIt();
        timer->deleteLater();
    });
    timer->moveToThread(QCoreApplication::instance()->thread());
    // A queued start even on the GUI thread: nothing is emitted inside the publisher's call.
    QMetaObject::invokeMethod(timer, "start", Qt::QueuedConnection, Q_ARG(int, millis));
}

} // namespace

// Outlives the bridge in the publisher's list; events after its end are dropped.
struct HelperNotificationBridge::Link : Kelvra::INMSubscriber {
    std::mutex mutex;
    HelperNotificationBridge* target = nullptr;

    void notify(const std::string&, const std::string&, const std::string&, std::string) override {}
    void notifySecure(const std::string&, const std::string&, const Kelvra::SecureString&, std::string) override {}
    void notifyHelper(const std::string& name, const std::string& data, const std::string& clientUuid) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (target)
            target->postHelperNotification(name, data, clientUuid);
    }
};

HelperNotificationBridge::HelperNotificationBridge(bool subscribe, QObject* parent)
    : QObject(parent), link_(std::make_shared<Link>())
{
    qRegisterMetaType<SecureJson>();
    link_->target = this;
    if (!subscribe)
        return;
    Kelvra::NotificationManager::instance().addHelperUISubscriber(link_);
}

HelperNotificationBridge::~HelperNotificationBridge()
{
    std::lock_guard<std::mutex> guard(link_->mutex);
    link_->target = nullptr;
}

void HelperNotificationBridge::postHelperNotification(const std::string& name, const std::string& data,
                                                      const std::string& clientUuid)
{
    SecureJson parsed;
    try {
        parsed = SecureJsonText::parse(data);
    } catch (const std::exception&) {
        // The publisher may be inside the WebSocket library's callback: nothing is thrown back.
        KLOG(Kelvra::LogError, kTag) << "assistant notification with unreadable data dropped:" << name;
        return;
    }
    QPointer<HelperNotificationBridge> self(this);
    const QString qName = QString::fromStdString(name);
    const QString qClient = QString::fromStdString(clientUuid);
    fireOnGuiThread(kHelperDelayMillis, Qt::PreciseTimer, [self, qName, parsed, qClient] {
        if (self)
            emit self->helperNotification(qName, parsed, qClient);
    });
}

void HelperNotificationBridge::notifyHelper(const QString& name, const SecureJson& data,
                                            const QString& clientUuid) const
{
    Kelvra::NotificationManager::instance().notifyHelper(name.toStdString(), SecureJsonText::dump(data),
                                                         clientUuid.toStdString());
}
