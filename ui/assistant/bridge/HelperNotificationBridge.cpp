/*
 * Carries browser notifications to the GUI thread and the assistant's answers back to the
 * publisher. Link receives a message, postHelperNotification parses it and sets a timer, and
 * helperNotification is emitted when that fires. The publisher shares Link and may keep it longer
 * than the bridge lives, so the mutex-guarded target is its one way back here. Answers use no
 * timer: the bridge's own notifyHelper passes them on within the caller's call.
 */
#include "assistant/bridge/HelperNotificationBridge.h"

#include "shell/bridge/GuiThreadTimer.h"

#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "utils/Log.h"
#include "utils/SecureMemory.h"

#include <QPointer>

#include <mutex>

namespace {

constexpr const char* kTag = "HelperNotificationBridge";

} // namespace

// Outlives the bridge in the publisher's list; events after its end are dropped.
struct HelperNotificationBridge::Link : Kelvra::INMSubscriber {
    std::mutex mutex;
    HelperNotificationBridge* target = nullptr;

    void notify(const std::string&, const std::string&, const std::string&, std::string) override {}
    void notifySecure(const std::string&, const std::string&, const Kelvra::SecureString&, std::string) override {}
    void notifyHelper(const std::string& name, const std::string& data, const std::string& clientUuid) override
    {
        // Held for the whole delivery, so the destructor waits for one in progress; the work under
        // it is just parsing and setting a timer.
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
    // Once this lock is taken no delivery is running, and later ones find a null target and do
    // nothing.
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
    // The bridge may be destroyed during the 200 ms delay; the pointer is then null and the event
    // is dropped.
    QPointer<HelperNotificationBridge> self(this);
    const QString qName = QString::fromStdString(name);
    const QString qClient = QString::fromStdString(clientUuid);
    fireOnGuiThread(
        kHelperDelayMillis,
        [self, qName, parsed, qClient] {
            if (self)
                emit self->helperNotification(qName, parsed, qClient);
        },
        Qt::PreciseTimer);
}

bool HelperNotificationBridge::notifyHelper(const QString& name, const SecureJson& data,
                                            const QString& clientUuid) const
{
    std::string text;
    try {
        // Strict: a text that is not UTF-8 would reach the browser altered.
        const Kelvra::SecureString dumped = data.dump(-1, ' ', false, SecureJson::error_handler_t::strict);
        // The publisher takes a plain std::string, which does not wipe itself, so this copy is
        // overwritten after the call.
        text.assign(dumped.data(), dumped.size());
    } catch (const std::exception&) {
        KLOG(Kelvra::LogError, kTag) << "answer with text that is not UTF-8 not sent:" << name.toStdString();
        return false;
    }
    Kelvra::NotificationManager::instance().notifyHelper(name.toStdString(), text, clientUuid.toStdString());
    // The answer may carry a PIN or a password; the channel has taken its copy.
    Kelvra::secureZero(&text[0], text.size());
    return true;
}
