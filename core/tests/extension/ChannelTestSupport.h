/*
 * Shared support for tests that need the settings database or want to watch notifications. The
 * notification manager calls the recorder, which stores each note under a mutex and then runs the
 * test's reaction, if one is set; tests read back copies. The recorder outlives single tests, so
 * the fixture resets it before and after each one, along with opening and closing a temporary
 * database.
 */
#pragma once

#include "../support/TempDir.h"
#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "settings/SecureSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ChannelTest {

struct HelperNote {
    std::string name;
    std::string data;
    std::string clientUuid;
};

// What the channel tells the assistant window, recorded; a test may react to
// each note (as the user in the assistant would). Registered once per process,
// since the notification lists never shrink.
class AssistantRecorder : public Kelvra::INMSubscriber {
public:
    using Reaction = std::function<void(const HelperNote&)>;

    static AssistantRecorder& instance()
    {
        // The static initializer runs once even with several threads, and the static pointer keeps
        // the recorder alive until the process exits.
        static std::shared_ptr<AssistantRecorder> recorder = [] {
            auto r = std::make_shared<AssistantRecorder>();
            Kelvra::NotificationManager::instance().addHelperUISubscriber(r);
            Kelvra::NotificationManager::instance().addSubscriber(r);
            return r;
        }();
        return *recorder;
    }

    // Drops everything recorded and replaces the reaction; without an argument the recorder only
    // records. A notifyHelper call already under way may still run the old reaction, as it works
    // on its own copy.
    void reset(Reaction reaction = nullptr)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notes_.clear();
        events_.clear();
        reaction_ = std::move(reaction);
    }
    std::vector<HelperNote> notes() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy, so the caller can walk it unlocked while more notes arrive.
        return notes_;
    }
    std::vector<std::string> events() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

    void notify(const std::string& name, const std::string& type, const std::string&, std::string) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Name "a" with type "b" is kept as "a/b"; the other two arguments are dropped.
        events_.push_back(name + "/" + type);
    }
    void notifySecure(const std::string&, const std::string&, const Kelvra::SecureString&, std::string) override {}
    void notifyHelper(const std::string& name, const std::string& data, const std::string& clientUuid) override
    {
        Reaction reaction;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            notes_.push_back({name, data, clientUuid});
            reaction = reaction_;
        }
        // Called after the lock is released, because a reaction may call notes() or reset(), which
        // take the same non-recursive mutex and would deadlock.
        if (reaction)
            reaction({name, data, clientUuid});
    }

private:
    mutable std::mutex mutex_;
    std::vector<HelperNote> notes_;
    std::vector<std::string> events_;
    Reaction reaction_;
};

// A fresh secure settings database for each test.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here is fatal, so the test body does not run without a database.
        ASSERT_TRUE(Kelvra::SecureSettings::instance().create(dir.file("kelvrasettings.db")));
        AssistantRecorder::instance().reset();
    }
    void TearDown() override
    {
        AssistantRecorder::instance().reset();
        Kelvra::SecureSettings::instance().close();
    }

    // As a member it is destroyed only after TearDown, so the database is closed before its
    // directory object goes away.
    TestSupport::TempDir dir;
};

} // namespace ChannelTest
