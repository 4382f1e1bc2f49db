// The audit on a real vault of the registry: the secure settings load the shipped reference
// data, each vault's inspector answers, the breach alert walks the open vaults, and a pwned
// result lands in the vault through the checker's own host.
#include "../registry/RegistrySupport.h"
#include "EventRecorder.h"

#include "alerts/AlertManager.h"
#include "audit/AuditTower.h"
#include "audit/PwnedPasswordsChecker.h"
#include "audit/SecurityInspector.h"
#include "cmd/CoreStartup.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Config.h"
#include "utils/Utility.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace Kelvra;
using nlohmann::json;

namespace {

// Builds a login with a password as field 1 and a website as field 2. The given time goes into
// both time arguments of both fields, so it alone decides whether the password is older than a
// breach. The item's vault is left empty.
std::unique_ptr<Item> login(const std::string& uuid, const std::string& url, int64_t passwordChanged)
{
    auto item = std::make_unique<Item>(uuid, "", 1, 1, 1, "Shop", "", RegistryTest::secure(""), Icon(), 0, 0, 0, 1,
                                       "login", "login.default", 0, 0, 0);
    auto password = std::make_unique<ItemField>(uuid, 1, "Password", "password", RegistryTest::secure("hunter2"), 0, 1,
                                                1, passwordChanged, passwordChanged, 1, 0, 0, 0);
    auto address = std::make_unique<ItemField>(uuid, 2, "Website", "url", RegistryTest::secure(url), 0, 0, 1,
                                               passwordChanged, passwordChanged, 2, 0, 0, 0);
    password->changed = address->changed = true;
    item->fields.push_back(std::move(password));
    item->fields.push_back(std::move(address));
    return item;
}

class AuditWiring : public ::testing::Test {
protected:
    // The order matters: the data path must be set before the secure settings are opened, since
    // the reference data is loaded at that point. The secure settings in turn are opened only
    // after the primary vault has been created.
    void SetUp() override
    {
        installCoreServices();
        manager().reset();
        Utility::setDeletionRoot(root_.path());
        const std::string data = root_.path() + "auditTowerData.json";
        // The stream is a temporary, so the file is complete and closed when this statement ends.
        // Both data times are equal, which makes the expected timestamp 1700000000.
        std::ofstream(data) << json{
            {"breached_domains",
             {{{"id", 1},
               {"uuid", "b-1"},
               {"name", "Shop"},
               {"domain", "shop.example.co.uk"},
               {"breach_date", "1600000000"}}}},
            {"2fa_domains", json::array()},
            {"breach_timestamp", "1700000000"},
            {"two_factor_auth_timestamp",
             "1700000000"}}.dump();
        AuditTower::getInstance().setDataPath(data);
        // The data directory is new and holds no vault yet, so loading must fail before one is
        // created.
        ASSERT_FALSE(manager().loadPrimaryVault(root_.path()));
        primary_ = manager().createPrimaryVault("Main", *RegistryTest::secure("correct horse"), "", nullptr, 1000);
        ASSERT_TRUE(primary_);
        ASSERT_TRUE(manager().openOrCreateSecureSettings());
        AlertManager::getInstance().reset();
        // Creating the vault may already have published events. They are thrown away here, so the
        // test sees only what it causes itself. The first call also subscribes the recorder.
        AuditTest::EventRecorder::alerts().take();
        AuditTest::EventRecorder::auditAndItems().take();
    }
    void TearDown() override
    {
        // The fixture gives up its own reference to the vault before the manager is reset. The
        // static services are then cleared of paths into the directory that goes away with root_.
        primary_.reset();
        manager().reset();
        AuditTower::getInstance().setDataPath("");
        AlertManager::getInstance().reset();
        Config::getInstance().setRootPath("");
        Utility::setDeletionRoot("");
    }
    static VaultManager& manager() { return VaultManager::instance(); }

    // Declared before the vault pointer and so destroyed after it, which keeps the directory in
    // place for as long as the fixture holds the vault.
    RegistryTest::DataRoot root_;
    VaultManager::VaultPtr primary_;
};

TEST_F(AuditWiring, BreachAlertAndPwnedResultGoThroughTheRegistry)
{
    // The shipped data was loaded when the secure settings opened; its data time is the timestamp.
    EXPECT_EQ(AuditTower::getInstance().getLastUpdateTimeText(), "1700000000");

    const std::string breached = RegistryTest::uuidN(1);
    const std::string safe = RegistryTest::uuidN(2);
    // The breach is dated 1600000000. This password was last changed one second earlier and counts
    // as exposed; the next one was changed one second later and does not. Both items have the same
    // address, so only the time separates them.
    ASSERT_TRUE(primary_->addItem(login(breached, "https://shop.example.co.uk/account", 1599999999)));
    ASSERT_TRUE(primary_->addItem(login(safe, "https://shop.example.co.uk/account", 1600000001)));

    AlertManager::getInstance().raiseBreachAlert();
    const std::vector<AuditTest::Published> alerts = AuditTest::EventRecorder::alerts().take();
    // Two items match the domain, yet a single alert is expected, and it lists only the item with
    // the older password.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].name, "alert_breach_item");
    EXPECT_EQ(alerts[0].data, (json{{"breachCount", 1},
                                    {"breachDomains", {"shop.example.co.uk"}}, // the host matched
                                    {"items", {{{"uuid", breached}, {"vault_uuid", "primary"}}}},
                                    {"p", 52}}));

    // A batch answer for the safe item's password marks it breached in the vault.
    auto& checker = PwnedPasswordsChecker::getInstance();
    // With no host set from outside, the result has to reach the vault through the checker's own
    // host.
    checker.setHost(nullptr);
    // The details tell the checker where the answer belongs. Field uid 1 is the password field
    // that login() creates.
    checker.handleCheckResult(json{{"error", false},
                                   {"isPasswordPwned", true},
                                   {"pwnedPasswordCount", 3},
                                   {"details", {{"vault_uuid", "primary"}, {"uuid", safe}, {"item_field_uid", 1}}}}
                                  .dump());
    {
        // The inspector is used with the vault's lock held. The inner block releases the lock
        // before the events are examined.
        auto lock = primary_->lock();
        ASSERT_TRUE(primary_->securityInspector());
        // The earlier item was part of the breach alert but is not listed here, so the two kinds
        // of finding are kept apart.
        EXPECT_EQ(primary_->securityInspector()->getPwnedItemUUIDs(), std::vector<std::string>{safe});
    }
    std::vector<std::string> names;
    for (const auto& e : AuditTest::EventRecorder::auditAndItems().take())
        names.push_back(e.name + "/" + e.type);
    // One recorder listens to both groups, so the list also fixes the order: the event of the item
    // comes before the audit result.
    EXPECT_EQ(names, (std::vector<std::string>{"item_pwned/item", "pwnd_result/audit"}));
}

} // namespace
