#include "AuditTestSupport.h"
#include "EventRecorder.h"

#include "alerts/AlertManager.h"
#include "alerts/AlertVaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace Kelvra;
using nlohmann::json;

namespace {

constexpr int64_t kNow = 1704067200;

class FakeVaults : public AlertVaults {
public:
    std::vector<std::string> open;
    std::map<std::string, BreachedItems> breached;
    std::map<std::string, int64_t> items;

    std::vector<std::string> openVaultUuids() override { return open; }
    BreachedItems breachedItemsAndDomains(const std::string& vaultUuid) override { return breached[vaultUuid]; }
    int64_t itemsCount(const std::string& vaultUuid) override { return items[vaultUuid]; }
};

class Alerts : public ::testing::Test {
protected:
    void SetUp() override
    {
        recorder().take();
        settings_ = std::make_shared<AuditTest::MapSettings>();
        vaults_ = std::make_shared<FakeVaults>();
        alerts().reset();
        alerts().setSettings(settings_);
        alerts().setVaults(vaults_);
        alerts().setClock([this] { return now_; });
    }
    void TearDown() override
    {
        alerts().setSettings(nullptr);
        alerts().setVaults(nullptr);
        alerts().setClock(nullptr);
        alerts().reset();
    }
    static AlertManager& alerts() { return AlertManager::getInstance(); }
    static AuditTest::EventRecorder& recorder() { return AuditTest::EventRecorder::alerts(); }
    void set(const std::string& key, const std::string& value, const std::string& vault = "primary")
    {
        settings_->setStringForKey(key, value, vault);
    }
    std::string get(const std::string& key, const std::string& vault = "primary")
    {
        return settings_->stringForKey(key, vault, "<none>");
    }

    int64_t now_ = kNow;
    std::shared_ptr<AuditTest::MapSettings> settings_;
    std::shared_ptr<FakeVaults> vaults_;
};

TEST_F(Alerts, CountersCarryOverRunsAndFirstUseIsWrittenOnce)
{
    set("item_count", "7");
    set("login_count", "3");
    set("mp_used_count", "2");
    // The master password is counted before the counters are loaded on the first unlock.
    alerts().handleMasterPasswordUsed();
    alerts().loadCounters();
    EXPECT_EQ(get("mp_used_count"), "3");
    EXPECT_EQ(get("first_use"), std::to_string(kNow));

    struct Case {
        const char* category;
        const char* items;
        const char* logins;
    };
    const Case cases[] = {
        {"login", "8", "4"}, {"logins", "9", "4"}, {"Login", "10", "4"}, {"card", "11", "4"}, {"login", "12", "5"}};
    for (const Case& c : cases) {
        alerts().handleItemAdded(c.category, "v-1");
        EXPECT_EQ(get("item_count"), c.items) << c.category;
        EXPECT_EQ(get("login_count"), c.logins) << c.category;
    }

    // A later run keeps the first use.
    alerts().reset();
    now_ = kNow + 1000;
    alerts().loadCounters();
    EXPECT_EQ(get("first_use"), std::to_string(kNow));
}

TEST_F(Alerts, SyncSetupAlertForAVaultWithFiveItemsAndNoSync)
{
    struct Case {
        const char* name;
        int64_t items;
        const char* syncKind; // null: not stored
        bool dismissed;
        bool alert;
    };
    const Case cases[] = {
        {"four items", 4, nullptr, false, false},      {"fifth item, no sync", 5, nullptr, false, true},
        {"more items, sync off", 9, "0", false, true}, {"kind 1", 6, "1", false, true},
        {"cloud sync", 6, "2", false, false},          {"WebDAV sync", 6, "9", false, false},
        {"dismissed", 6, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SetUp();
        vaults_->items["v-1"] = c.items;
        if (c.syncKind)
            set("sync_enabled", c.syncKind, "v-1");
        if (c.dismissed)
            set("alert_setup_sync", "1");
        alerts().handleItemAdded("login", "v-1");
        const std::vector<AuditTest::Published> events = recorder().take();
        ASSERT_EQ(events.size(), c.alert ? 1u : 0u) << c.name;
        if (c.alert) {
            EXPECT_EQ(events[0].name, "alert_setup_sync");
            EXPECT_EQ(events[0].vault, "primary");
            EXPECT_EQ(events[0].data, (json{{"p", 39}, {"vault_uuid", "v-1"}})) << c.name;
        }
    }
}

TEST_F(Alerts, QuickUnlockAlertAfterFiveUsesAndFiveDays)
{
    struct Case {
        const char* name;
        int uses;
        int64_t sinceFirstUse;
        const char* setting; // set to 1 when given
        bool alert;
    };
    const Case cases[] = {
        {"fifth use after five days", 5, 432000, nullptr, true},
        {"fourth use", 4, 900000, nullptr, false},
        {"too early", 5, 431999, nullptr, false},
        {"touch unlock on", 7, 900000, "SP_TOUCH_ID_ENABLED", false},
        {"PIN unlock on", 7, 900000, "SP_QUICK_PIN_ENABLED", false},
        {"dismissed", 7, 900000, "alert_setup_quickunlock", false},
    };
    for (const Case& c : cases) {
        SetUp();
        set("first_use", std::to_string(kNow));
        set("mp_used_count", std::to_string(c.uses - 1));
        if (c.setting)
            set(c.setting, "1");
        now_ = kNow + c.sinceFirstUse;
        alerts().handleMasterPasswordUsed();
        const std::vector<AuditTest::Published> events = recorder().take();
        ASSERT_EQ(events.size(), c.alert ? 1u : 0u) << c.name;
        if (c.alert) {
            EXPECT_EQ(events[0].name, "alert_setup_quickunlock");
            EXPECT_EQ(events[0].data, (json{{"p", 40}}));
        }
    }
}

TEST_F(Alerts, BreachAlertCoversEveryOpenVaultPrimaryFirst)
{
    alerts().raiseBreachAlert();
    EXPECT_TRUE(recorder().take().empty()); // nothing breached, no alert

    vaults_->open = {"primary", "v-2"};
    vaults_->breached["primary"] = {{"i-1", {"example.co.uk"}}};
    vaults_->breached["v-2"] = {{"i-2", {"example.co.uk", "other.example"}}};
    vaults_->breached["v-closed"] = {{"i-3", {"closed.example"}}};
    EXPECT_EQ(alerts().getBreachedItemCount(), 2);
    EXPECT_EQ(alerts().getBreachedDomains(), (std::set<std::string>{"example.co.uk", "other.example"}));

    alerts().raiseBreachAlert();
    const std::vector<AuditTest::Published> events = recorder().take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "alert_breach_item");
    EXPECT_EQ(events[0].vault, "primary");
    EXPECT_EQ(events[0].data,
              (json{{"breachCount", 2},
                    {"breachDomains", {"example.co.uk", "other.example"}},
                    {"items", {{{"uuid", "i-1"}, {"vault_uuid", "primary"}}, {{"uuid", "i-2"}, {"vault_uuid", "v-2"}}}},
                    {"p", 52}}));
}

TEST_F(Alerts, AdvisoriesAndSkippedVersionsAreRemembered)
{
    struct Case {
        const char* stored;
        const char* tag;
        bool shown;
    };
    const Case cases[] = {
        {",ab", "ab", true},    {",ab", "a", false}, // a prefix of a shown tag is another advisory
        {",ab,cd", "cd", true}, {",ab,cd", "c", false}, {"", "", true}, {"", "x", false},
    };
    for (const Case& c : cases) {
        set("advisory_shown", c.stored);
        EXPECT_EQ(alerts().isAdvisoryShown(c.tag), c.shown) << c.stored << " / " << c.tag;
    }
    set("advisory_shown", "");
    alerts().setAdvisoryShown("t-1");
    alerts().setAdvisoryShown("t-2");
    alerts().setAdvisoryShown("t-1");
    EXPECT_EQ(get("advisory_shown"), ",t-1,t-2");

    EXPECT_FALSE(alerts().isVersionSkipped("2.1"));
    alerts().skipVersion("2.1");
    EXPECT_TRUE(alerts().isVersionSkipped("2.1"));
    EXPECT_FALSE(alerts().isVersionSkipped("2.1.1"));
    alerts().skipVersion("2.2");
    EXPECT_FALSE(alerts().isVersionSkipped("2.1"));
}

} // namespace
