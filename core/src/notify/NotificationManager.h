#pragma once

#include "utils/SecureString.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kelvra {

class INMSubscriber;

// The one way the core tells the rest of the program that something happened.
// Delivery is synchronous, in registration order, on the publishing thread. A
// subscriber that throws is logged and skipped; the others still get the event.
// Event data never reaches the log.
class NotificationManager {
public:
    static NotificationManager& instance();

    NotificationManager(const NotificationManager&) = delete;
    NotificationManager& operator=(const NotificationManager&) = delete;

    // Receivers of notify and notifySecure.
    void addSubscriber(std::shared_ptr<INMSubscriber> subscriber);
    // Receivers of what the assistant window sends to the browser-extension side.
    void addHelperSubscriber(std::shared_ptr<INMSubscriber> subscriber);
    // Receivers of what the browser-extension side sends to the assistant window.
    void addHelperUISubscriber(std::shared_ptr<INMSubscriber> subscriber);

    void notify(const std::string& name, const std::string& type, const std::string& data,
                const std::string& vaultUuid);
    void notifySecure(const std::string& name, const std::string& type, const SecureString& data,
                      const std::string& vaultUuid);
    void notifyHelper(const std::string& name, const std::string& data, const std::string& clientUuid);
    void notifyHelperUI(const std::string& name, const std::string& data, const std::string& clientUuid);
    // "local_vault_changed" / "sync" with data "{}" after a sync merged into the vault.
    void notifyLocalVaultChanged(const std::string& vaultUuid);

private:
    using List = std::vector<std::shared_ptr<INMSubscriber>>;
    enum class Channel { Events, Helper, HelperUI };

    NotificationManager() = default;
    ~NotificationManager() = default;
    void add(Channel channel, std::shared_ptr<INMSubscriber> subscriber);
    List snapshot(Channel channel) const;
    template <typename Call>
    void deliver(Channel channel, const char* entry, const std::string& name, Call call) const;

    // Lists are filled at start-up and never shrink; publishers walk a copy,
    // so a late registration cannot race with a delivery.
    mutable std::mutex mutex_;
    List subscribers_;
    List helperSubscribers_;
    List helperUISubscribers_;
};

} // namespace Kelvra
