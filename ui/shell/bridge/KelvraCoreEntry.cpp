// The one place of the user interface that includes the core's command entry.
#include "shell/bridge/CoreEntry.h"

#include "cmd/CommandProcessor.h"
#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "sync/CloudCommandProcessor.h"

#include <nlohmann/json.hpp>

namespace Shell {

namespace {

// Hands the core's plain and secure events on; helper events have their own receivers.
class EventForwarder final : public Kelvra::INMSubscriber {
public:
    // Leaves `secureSink_` empty, so this subscriber drops secure events.
    explicit EventForwarder(CoreEntry::EventSink sink) : sink_(std::move(sink)) {}
    // Either sink may be empty; events of that kind are then ignored.
    EventForwarder(CoreEntry::EventSink sink, CoreEntry::SecureEventSink secureSink)
        : sink_(std::move(sink)), secureSink_(std::move(secureSink))
    {
    }
    void notify(const std::string& name, const std::string& type, const std::string& data,
                std::string vaultUuid) override
    {
        // Calling an empty std::function would throw std::bad_function_call into the publisher.
        if (sink_)
            sink_(name, type, data, vaultUuid);
    }
    void notifySecure(const std::string& name, const std::string& type, const Kelvra::SecureString& data,
                      std::string vaultUuid) override
    {
        if (secureSink_)
            secureSink_(name, type, data, vaultUuid);
    }
    void notifyHelper(const std::string&, const std::string&, const std::string&) override {}

private:
    // Both sinks are set at construction and never replaced.
    CoreEntry::EventSink sink_;
    CoreEntry::SecureEventSink secureSink_;
};

// Holds no state of its own: each call goes to a process-wide singleton, so two instances share
// one core.
class KelvraCoreEntry final : public CoreEntry {
public:
    std::string process(const std::string& request) override { return core().process(request); }
    std::string processWithSecret(const std::string& request, const Kelvra::SecureString& secret) override
    {
        return core().processWithSecret(request, secret);
    }
    // Goes to the cloud processor's singleton, not to core() like the commands around it.
    std::unique_ptr<Kelvra::SecureString> processCloud(const Kelvra::SecureString& request) override
    {
        const std::string reply =
            Kelvra::CloudCommandProcessor::getInstance().processCommand(std::string(request.data(), request.size()));
        // The length is passed explicitly, so a zero byte inside the reply does not cut it short.
        return std::make_unique<Kelvra::SecureString>(reply.data(), reply.size());
    }
    Kelvra::NativeListResult processNativeList(const std::string& action, const std::string& data,
                                               const std::string& vaultUuid) override
    {
        return core().processNativeList(action, data, vaultUuid);
    }
    std::string processShare(const std::string& request, const std::string& vaultUuid) override
    {
        return core().processShare(request, vaultUuid);
    }
    std::unique_ptr<Kelvra::SecureString> processSecure(const std::string& action,
                                                        const std::string& vaultUuid) override
    {
        // The action takes no data through this interface, so the core gets an empty JSON object.
        return core().processSecure(action, nlohmann::json::object(), vaultUuid);
    }
    std::string encryptSecret(const Kelvra::SecureString& secret) override { return core().encryptSecret(secret); }
    std::unique_ptr<Kelvra::SecureString> decryptSecret(const std::string& protectedText) override
    {
        return core().decryptSecret(protectedText);
    }
    void setActiveVault(const std::string& vaultUuid) override { core().setActiveVault(vaultUuid); }
    void afterUnlock(bool firstUnlock) override { core().afterUnlock(firstUnlock); }
    // Each call adds one more forwarder and replaces none. Nothing here unsubscribes, so a sink
    // must cope with events that come after its owner has gone, as NotificationManagerUI's do
    // through a weak reference.
    void subscribeEvents(EventSink sink) override
    {
        Kelvra::NotificationManager::instance().addSubscriber(std::make_shared<EventForwarder>(std::move(sink)));
    }
    void subscribeSecureEvents(SecureEventSink sink) override
    {
        // The empty plain sink keeps this forwarder from passing on plain events, which belong to
        // the sinks given to subscribeEvents.
        Kelvra::NotificationManager::instance().addSubscriber(
            std::make_shared<EventForwarder>(CoreEntry::EventSink(), std::move(sink)));
    }

private:
    static Kelvra::CommandProcessor& core() { return Kelvra::CommandProcessor::instance(); }
};

} // namespace

// The class sits in an unnamed namespace, so other files can obtain one only through this
// function.
std::shared_ptr<CoreEntry> makeKelvraCoreEntry() { return std::make_shared<KelvraCoreEntry>(); }

} // namespace Shell
