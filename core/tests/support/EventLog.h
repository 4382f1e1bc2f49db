#pragma once

#include "notify/INMSubscriber.h"
#include "utils/SecureString.h"

#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

struct Event {
    std::string name, type, data, vault;
};

// Keeps the plain events it is sent (secure and helper ones are dropped) until a test takes them.
class EventLog : public Kelvra::INMSubscriber {
public:
    void notify(const std::string& name, const std::string& type, const std::string& data,
                std::string vaultUuid) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({name, type, data, vaultUuid});
    }
    void notifySecure(const std::string&, const std::string&, const Kelvra::SecureString&, std::string) override {}
    void notifyHelper(const std::string&, const std::string&, const std::string&) override {}
    std::vector<Event> take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(events_);
    }

private:
    std::mutex mutex_;
    std::vector<Event> events_;
};

} // namespace TestSupport
