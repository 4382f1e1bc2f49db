/*
 * Records published events so that a test can check them later. Each recorder is created and
 * subscribed on first use, keeps the events whose type is one of its groups, and hands them over
 * through take(), which also empties it. Publishing and taking may happen on different threads, as
 * a mutex guards the list. Events published before the first use are not seen.
 */
#pragma once
// Keeps the core's events of one group, as published through the notification manager.

#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace AuditTest {

struct Published {
    std::string name, type, vault;
    nlohmann::json data;
};

// Subscribers cannot be removed, so each recorder lives for the whole test run.
class EventRecorder : public Kelvra::INMSubscriber {
public:
    explicit EventRecorder(std::vector<std::string> groups) : groups_(std::move(groups)) {}

    static EventRecorder& alerts()
    {
        // The static reference is initialised once, so later calls return the same recorder and do
        // not subscribe another.
        static EventRecorder& recorder = shared({"alert"});
        return recorder;
    }
    static EventRecorder& auditAndItems()
    {
        static EventRecorder& recorder = shared({"audit", "item"});
        return recorder;
    }

    void notify(const std::string& name, const std::string& type, const std::string& data,
                std::string vaultUuid) override
    {
        bool wanted = false;
        // The groups are compared with the event's type, not its name.
        for (const std::string& g : groups_)
            wanted = wanted || g == type;
        if (!wanted)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        // With exceptions turned off, data that is not valid JSON is kept as a discarded value and
        // does not throw into the publisher.
        events_.push_back({name, type, vaultUuid, nlohmann::json::parse(data, nullptr, false)});
    }
    void notifySecure(const std::string&, const std::string&, const Kelvra::SecureString&, std::string) override {}
    void notifyHelper(const std::string&, const std::string&, const std::string&) override {}

    std::vector<Published> take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The list is swapped for an empty one under the lock, so no event is lost or returned
        // twice.
        return std::exchange(events_, {});
    }
    // Uses take(), so asking for the names also removes the events.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const Published& p : take())
            out.push_back(p.name);
        return out;
    }

private:
    static EventRecorder& shared(std::vector<std::string> groups)
    {
        auto recorder = std::make_shared<EventRecorder>(std::move(groups));
        Kelvra::NotificationManager::instance().addSubscriber(recorder);
        static std::vector<std::shared_ptr<EventRecorder>> keep;
        // The list holds shared pointers, so a recorder stays at its address when the list grows
        // and the returned reference remains valid.
        keep.push_back(recorder);
        return *recorder;
    }

    std::vector<std::string> groups_;
    std::mutex mutex_;
    std::vector<Published> events_;
};

} // namespace AuditTest
