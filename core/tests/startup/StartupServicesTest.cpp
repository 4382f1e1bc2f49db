/*
 * Drives the command entry through configuration, vault creation, locking, unlocking and erasing,
 * and checks what is counted and published. An EventLog is subscribed before the first command,
 * and each take() empties it, so a later check sees just what came since. Counters and switches
 * are written straight into SecureSettings between commands, and must be in place before the
 * command that acts on them.
 */
#include "../support/CoreConfig.h"
#include "../support/EventLog.h"
#include "../support/TempDir.h"
#include "alerts/AlertManager.h"
#include "cmd/CommandProcessor.h"
#include "notify/NotificationManager.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Kelvra;
using nlohmann::json;

namespace {

std::string command(const std::string& type, const std::string& action, const json& data = json::object())
{
    return json{{"type", type}, {"action", action}, {"data", data}, {"vault_uuid", "primary"}}.dump();
}

// A reply without "success" counts as a failure.
bool succeeded(const std::string& reply) { return json::parse(reply).value("success", false); }

// With empty `data` the name alone decides; otherwise the text must match exactly, so even a blank
// inside the JSON counts.
bool published(const std::vector<TestSupport::Event>& events, const std::string& name, const std::string& data = "")
{
    return std::any_of(events.begin(), events.end(),
                       [&](const TestSupport::Event& e) { return e.name == name && (data.empty() || e.data == data); });
}

} // namespace

// Only the command entry is set up: the alerts and the site-icon switch that
// the unlock and erase sequences reach are the ones the core installs itself.
TEST(StartupServices, UnlockCountsMasterPasswordUsesAndEraseAllSwitchesSiteIconsOff)
{
    TestSupport::TempDir dir;
    auto events = std::make_shared<TestSupport::EventLog>();
    NotificationManager::instance().addSubscriber(events);
    auto& core = CommandProcessor::instance();
    ASSERT_TRUE(succeeded(core.process(command("master", "config", TestSupport::coreConfigData(dir.path())))));
    ASSERT_TRUE(
        succeeded(core.processWithSecret(command("master", "create", {{"vault_name", "Main"}}), SecureString("pw-1"))));

    // Four uses so far, the first of them six days ago: the fifth is due for the quick-unlock alert.
    auto& settings = SecureSettings::instance();
    // 6 * 86400 puts the first use 518400 seconds back; the next open raises the count from 4 to
    // 5.
    ASSERT_TRUE(settings.setInt64ForKey("first_use", currentTimeSeconds() - 6 * 86400, SecureSettings::kPrimary));
    ASSERT_TRUE(settings.setInt64ForKey("mp_used_count", 4, SecureSettings::kPrimary));
    AlertManager::getInstance().reset();
    ASSERT_TRUE(succeeded(core.process(command("master", "lock_closed"))));
    // Discards what creation and locking published, so the alert checked below must come from the
    // open.
    events->take();
    ASSERT_TRUE(succeeded(core.processWithSecret(command("master", "open"), SecureString("pw-1"))));
    EXPECT_EQ(settings.int64ForKey("mp_used_count", 0, SecureSettings::kPrimary), 5);
    EXPECT_TRUE(published(events->take(), "alert_setup_quickunlock"));

    // Switched on first, so that erasing has a change to announce.
    ASSERT_TRUE(settings.setIntForKey(SecureSettings::kFavUrlIconsKey, 1, SecureSettings::kPrimary));
    ASSERT_TRUE(succeeded(core.process(command("master", "erase_all"))));
    EXPECT_TRUE(published(events->take(), "favicon_enabled_changed", R"({"enabled":false})"));
}
