// Vault, master and audit commands over vaults that hold items: the
// credentials item a primary vault keeps for a secondary vault, and the
// breached-password commands' counts.
#include "../support/CoreConfig.h"
#include "../support/EventLog.h"
#include "audit/AndAppAssociationChecker.h"
#include "audit/AuditConfig.h"
#include "audit/AuditTower.h"
#include "audit/PwnedPasswordsChecker.h"
#include "cmd/AppLoginMatcher.h"
#include "cmd/CommandProcessor.h"
#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"
#include "records/Icon.h"
#include "records/Item.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include "../cmd/CmdTestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

using namespace Kelvra;

namespace {

const char* const kSecond = "1b4e28ba-2fa1-4d2c-883f-0016d3cca427";

std::string command(const std::string& type, const std::string& action, const nlohmann::json& data = {},
                    const std::string& vault = "primary")
{
    return nlohmann::json{{"type", type},
                          {"action", action},
                          {"data", data.is_null() ? nlohmann::json::object() : data},
                          {"vault_uuid", vault}}
        .dump();
}

nlohmann::json run(const std::string& request)
{
    return nlohmann::json::parse(CommandProcessor::instance().process(request));
}

nlohmann::json runWithSecret(const std::string& request, const char* secret)
{
    return nlohmann::json::parse(CommandProcessor::instance().processWithSecret(request, SecureString(secret)));
}

std::unique_ptr<SecureString> secure(const char* text) { return std::make_unique<SecureString>(text); }

// A login with one password field per given password (uids 1, 2, ...).
std::unique_ptr<Item> login(const std::string& uuid, const std::string& title,
                            const std::vector<const char*>& passwords, int32_t trashed = 0)
{
    auto item = std::make_unique<Item>(uuid, "", 1, 1, 1, title, "", secure(""), Icon(), 0, trashed, 0, 1, "login",
                                       "login.default", 0, 0, 0);
    int32_t uid = 1;
    for (const char* password : passwords) {
        auto field = std::make_unique<ItemField>(uuid, uid, "Password", "password", secure(password), 0, 1, 1, 1, 1,
                                                 uid, 0, 0, 0);
        field->changed = true;
        item->fields.push_back(std::move(field));
        ++uid;
    }
    return item;
}

using TestSupport::Event;
using Recorder = TestSupport::EventLog;

std::shared_ptr<Vault> vault(const std::string& uuid) { return VaultManager::instance().getVault(uuid); }

std::unique_ptr<Item> storedItem(const std::string& vaultUuid, const std::string& itemUuid)
{
    auto v = vault(vaultUuid);
    auto lock = v->lock();
    return v->itemManager()->getItem(itemUuid);
}

std::string text(const SecureString& s) { return std::string(s.data(), s.size()); }

class VaultCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // No breach check may leave this machine.
        AuditConfig::setFirstRangeServiceBase("http://127.0.0.1:9");
        AuditConfig::setSecondRangeServiceBase("http://127.0.0.1:9");
        recorder = std::make_shared<Recorder>();
        NotificationManager::instance().addSubscriber(recorder);
        dir = new CmdTest::TempDir();
        const std::string root = dir->path();
        ASSERT_TRUE(run(command("master", "config", TestSupport::coreConfigData(root))).value("success", false));
        ASSERT_TRUE(
            runWithSecret(command("master", "create", {{"vault_name", "Main"}}), "pw-1").value("success", false));
        ASSERT_TRUE(runWithSecret(command("master", "create", {{"vault_name", "Second"}}, kSecond), "pw-2")
                        .value("success", false));
    }
    static void TearDownTestSuite()
    {
        PwnedPasswordsChecker::getInstance().stopAndWait();
        // A batch whose hashes a worker was still making may start after the wait: it too must find
        // no range service but this machine's closed port.
        AuditConfig::reset();
        AuditConfig::setFirstRangeServiceBase("http://127.0.0.1:9");
        AuditConfig::setSecondRangeServiceBase("http://127.0.0.1:9");
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { recorder->take(); }
    void TearDown() override
    {
        PwnedPasswordsChecker::getInstance().stopAndWait();
        PwnedPasswordsChecker::getInstance().setItemsToCheck({});
    }

    static void addItem(const std::string& vaultUuid, std::unique_ptr<Item> item)
    {
        auto v = vault(vaultUuid);
        auto lock = v->lock();
        ASSERT_TRUE(v->addItem(std::move(item)));
    }
    static void removeItem(const std::string& vaultUuid, const std::string& itemUuid)
    {
        auto v = vault(vaultUuid);
        auto lock = v->lock();
        v->itemManager()->purgeItem(itemUuid);
    }

    static CmdTest::TempDir* dir;
    static std::shared_ptr<Recorder> recorder;
};

CmdTest::TempDir* VaultCommands::dir = nullptr;
std::shared_ptr<Recorder> VaultCommands::recorder;

// The credentials item follows the vault: a rename retitles it, a password
// change writes the new password into it and brings it back from the trash.
TEST_F(VaultCommands, CredentialsItemFollowsRenameAndPasswordChange)
{
    addItem("primary", login(kSecond, "Kelvra Vault-Second", {"pw-2", "pw-2"}, 1));

    EXPECT_EQ(run(command("vault", "change_vault_name", {{"vault_name", "Renamed"}}, kSecond)),
              nlohmann::json({{"success", true}}));
    auto item = storedItem("primary", kSecond);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Kelvra Vault-Renamed");
    std::vector<std::string> names;
    for (const auto& e : recorder->take())
        names.push_back(e.name + "/" + e.type + "/" + e.vault);
    EXPECT_EQ(names, (std::vector<std::string>{"itemchanged/item/primary", "reload/vault/primary"}));

    EXPECT_TRUE(runWithSecret(command("master", "change_password", {}, kSecond), "pw-2b").value("success", false));
    item = storedItem("primary", kSecond);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->trashed, 0);
    EXPECT_EQ(item->title, "Kelvra Vault-Renamed");
    int vaultPasswordFields = 0;
    for (const auto& field : item->fields) {
        EXPECT_EQ(text(*field->value), "pw-2b");
        ASSERT_FALSE(field->history.empty());
        EXPECT_EQ(text(*field->history.front()->value), "pw-2");
        vaultPasswordFields += field->vaultPassword ? 1 : 0;
    }
    EXPECT_EQ(vaultPasswordFields, 1);
    // The primary vault keeps what the secondary vault now opens with.
    EXPECT_EQ(text(*CommandProcessor::instance().getMasterPasswordForVault(kSecond)), "pw-2b");
    removeItem("primary", kSecond);

    // Without a credentials item a password change makes none.
    EXPECT_TRUE(runWithSecret(command("master", "change_password", {}, kSecond), "pw-2").value("success", false));
    EXPECT_FALSE(storedItem("primary", kSecond));
}

// To a vault still open the derived key is only checked, and the answer is the bare result.
TEST_F(VaultCommands, DerivedKeyOnAnOpenVaultIsCheckedAndAnsweredBare)
{
    const auto key = CommandProcessor::instance().processSecure("get_derived_key_for_vault", {}, "primary");
    ASSERT_TRUE(key);
    const std::string request = command("master", "open_derived");
    EXPECT_EQ(nlohmann::json::parse(CommandProcessor::instance().processWithSecret(request, *key)),
              nlohmann::json(true));
    EXPECT_EQ(runWithSecret(request, "00ff"), nlohmann::json(false));
}

// Renaming a vault leaves the primary vault's items alone when none is its
// credentials item; the primary vault's own rename looks for an item "primary".
TEST_F(VaultCommands, RenameWithoutCredentialsItemTouchesNoItem)
{
    addItem("primary", login("22222222-2222-4222-8222-222222222222", "Unrelated", {"x"}));
    EXPECT_EQ(run(command("vault", "change_vault_name", {{"vault_name", "Second"}}, kSecond)),
              nlohmann::json({{"success", true}}));
    EXPECT_EQ(run(command("vault", "change_vault_name", {{"vault_name", "Main"}})),
              nlohmann::json({{"success", true}}));
    for (const auto& e : recorder->take())
        EXPECT_NE(e.name, "itemchanged");
    EXPECT_EQ(storedItem("primary", "22222222-2222-4222-8222-222222222222")->title, "Unrelated");
    removeItem("primary", "22222222-2222-4222-8222-222222222222");
}

// Counts of the batch check and of the status over one vault and over all:
// trashed items and checked fields are left out unless everything is rechecked.
TEST_F(VaultCommands, PwnedCountsFollowTheCheckedState)
{
    addItem("primary", login("33333333-3333-4333-8333-333333333333", "A", {"alpha-1", "alpha-2"}));
    addItem(kSecond, login("44444444-4444-4444-8444-444444444444", "B", {"beta-1"}));
    addItem(kSecond, login("55555555-5555-4555-8555-555555555555", "Trashed", {"gamma-1"}, 1));

    const nlohmann::json status = run(command("audit", "get_pwned_status", {{"vault_uuid", "all"}, {"tag", 1}}));
    EXPECT_EQ(status, nlohmann::json({{"vault_uuid", "all"},
                                      {"tag", 1},
                                      {"totalCount", 3},
                                      {"toCheckCount", 3},
                                      {"pwnedCount", 0},
                                      {"isCheckedOnce", false}}));
    EXPECT_EQ(run(command("audit", "get_pwned_status", {{"vault_uuid", kSecond}})).value("totalCount", -1), 1);

    const nlohmann::json all = run(command("audit", "check_pwned_all", {{"vault_uuid", "all"}}));
    EXPECT_EQ(all.value("totalCount", -1), 3);
    EXPECT_EQ(all.value("toCheckCount", -1), 3);
    EXPECT_FALSE(all.contains("success"));
    EXPECT_EQ(run(command("audit", "check_pwned_all", {{"vault_uuid", kSecond}, {"pwned_checker_type", "NONE"}}))
                  .value("totalCount", -1),
              0);
    PwnedPasswordsChecker::getInstance().stopAndWait();

    // Once every field carries a check time only a recheck queues them again.
    for (const char* uuid : {"primary", kSecond}) {
        auto v = vault(uuid);
        auto lock = v->lock();
        ASSERT_EQ(sqlite3_exec(v->connection(), "update itemfield set pwned_check_time=1", nullptr, nullptr, nullptr),
                  0);
    }
    EXPECT_EQ(run(command("audit", "check_pwned_all", {{"vault_uuid", "all"}})).value("totalCount", -1), 0);
    EXPECT_TRUE(run(command("audit", "get_pwned_status", {{"vault_uuid", "all"}})).value("isCheckedOnce", false));
    PwnedPasswordsChecker::getInstance().stopAndWait();
    EXPECT_EQ(run(command("audit", "check_pwned_all", {{"vault_uuid", "all"}, {"recheck_all", true}}))
                  .value("totalCount", -1),
              3);
    PwnedPasswordsChecker::getInstance().stopAndWait();

    // The second service's hashes are made off the command thread; the reply
    // still counts what will be queued, and the queue fills shortly after.
    EXPECT_EQ(run(command("audit", "check_pwned_all",
                          {{"vault_uuid", kSecond}, {"pwned_checker_type", "VOLPRAX"}, {"recheck_all", true}}))
                  .value("totalCount", -1),
              1);
    auto& checker = PwnedPasswordsChecker::getInstance();
    for (int i = 0; i < 200 && checker.queueSize() == 0 && !checker.isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(checker.queueSize() > 0 || checker.isRunning());
    checker.stopAndWait();

    removeItem("primary", "33333333-3333-4333-8333-333333333333");
    removeItem(kSecond, "44444444-4444-4444-8444-444444444444");
    removeItem(kSecond, "55555555-5555-4555-8555-555555555555");
}

TEST_F(VaultCommands, AuditStatusOfOneItem)
{
    addItem("primary", login("66666666-6666-4666-8666-666666666666", "Weak", {"abc"}));
    const nlohmann::json reply = run(command(
        "audit", "get_audit_status", {{"vault_uuid", "primary"}, {"uuid", "66666666-6666-4666-8666-666666666666"}}));
    EXPECT_TRUE(reply.value("isWeak", false)) << reply.dump();
    EXPECT_FALSE(reply.value("isPwned", true));
    EXPECT_FALSE(reply.value("isIdentical", true));
    EXPECT_EQ(reply.value("uuid", ""), "66666666-6666-4666-8666-666666666666");
    EXPECT_EQ(run(command("audit", "get_audit_status", {{"vault_uuid", "2c4e28ba-2fa1-4d2c-883f-0016d3cca427"}})),
              nlohmann::json({{"error", "Wrong vault uuid"}, {"error_code", -1}, {"success", false}}));
    removeItem("primary", "66666666-6666-4666-8666-666666666666");
}

// An item belongs to an app when one of its url fields names a domain the
// app is associated with; logins are matched only while the application is open.
TEST_F(VaultCommands, AppAssociationMatching)
{
    auto checker =
        AuditTower::getInstance().getChecker<AndAppAssociationChecker>(AndAppAssociationChecker::kRegistryKey);
    ASSERT_TRUE(checker);
    ASSERT_TRUE(checker->update(nlohmann::json::array(
        {{{"domain", "example.com"}, {"package_name", "com.example.app"}, {"sha_256", "AB:CD"}}})));
    const std::string uuid = "77777777-7777-4777-8777-777777777777";
    auto item = login(uuid, "Site", {"pw"});
    auto url = std::make_unique<ItemField>(uuid, 9, "URL", "url", secure("https://example.com/login"), 0, 0, 1, 1, 1, 9,
                                           0, 0, 0);
    url->changed = true;
    item->fields.push_back(std::move(url));
    addItem("primary", std::move(item));

    struct Case {
        nlohmann::json data;
        nlohmann::json reply;
    };
    const Case cases[] = {
        {{{"uuid", uuid}, {"android_package_name", "com.example.app"}, {"android_package_key", "AB:CD"}},
         {{"success", true}, {"url_found", true}}},
        {{{"uuid", uuid}, {"android_package_name", "com.example.app"}, {"android_package_key", "EF:01"}},
         {{"success", true}, {"url_found", false}}},
        {{{"uuid", uuid}, {"android_package_name", "com.other.app"}, {"android_package_key", "AB:CD"}},
         {{"success", true}, {"url_found", false}}},
        {{{"android_package_name", "com.example.app"}, {"android_package_key", "AB:CD"}},
         {{"error", "Data needs to contain single vault and single item's uuid"},
          {"error_code", -1},
          {"success", false}}},
        {{{"uuid", uuid}, {"vault_uuid", "2c4e28ba-2fa1-4d2c-883f-0016d3cca427"}},
         {{"error", "Data needs to contain single vault and single item's uuid"},
          {"error_code", -1},
          {"success", false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppLoginMatcher::matchItemPackageShaForItem(c.data), c.reply) << c.data.dump();

    const std::string match = command("item", "match_item_pkg_sha_username_password",
                                      {{"vault_uuid", "all"},
                                       {"android_package_name", "com.example.app"},
                                       {"android_package_key", "AB:CD"},
                                       {"autofill_info", "com.example.app"}});
    // No credentials given: the app's associated site is looked up in the login cache, and its
    // logins are offered for a choice without counting as found.
    const nlohmann::json reply = run(match);
    EXPECT_FALSE(reply.value("found", true));
    EXPECT_FALSE(reply.value("username_found", true));
    ASSERT_EQ(reply["matched_items"].size(), 1u) << reply.dump();
    EXPECT_EQ(reply["matched_items"][0]["uuid"], uuid);
    ASSERT_TRUE(run(command("master", "lock_opened")).value("success", false));
    EXPECT_EQ(
        run(match),
        nlohmann::json({{"error", "App is not opened. Current State:4"}, {"error_code", -1}, {"success", false}}));
    ASSERT_TRUE(run(command("master", "unlock_opened")).value("success", false));
    removeItem("primary", uuid);
}

} // namespace

// A data folder that cannot be made, or a file in its place, is refused before
// the open vaults are closed: the program stays with the folder it has.
TEST_F(VaultCommands, DataFolderThatCannotBeMadeIsRefusedAndChangesNothing)
{
    const std::string file = dir->path() + "/not-a-folder";
    CmdTest::writeText(file, "x");
    for (const std::string& path : {dir->path() + "/no-such-parent/data", file}) {
        SCOPED_TRACE(path);
        const auto reply = run(command("config", "change_rootpath", {{"new_path", path}}));
        EXPECT_EQ(reply.value("success", true), false);
        EXPECT_EQ(reply.value("error_code", 0), -1);
        EXPECT_TRUE(reply.contains("error"));
        ASSERT_TRUE(vault("primary"));
        EXPECT_TRUE(vault("primary")->isOpen());
        EXPECT_EQ(run(command("vault", "change_vault_name", {{"vault_name", "Main"}})),
                  nlohmann::json({{"success", true}}));
    }
    EXPECT_FALSE(std::filesystem::exists(dir->path() + "/no-such-parent"));
}
