// Restoring vaults from an extracted backup and taking over a vault folder:
// what lands where, and that a failed restore leaves the current vaults alone.
#include "../legacy/LegacyFixture.h"
#include "../support/CoreConfig.h"
#include "../sync/SyncTestSupport.h"

#include "cmd/CommandProcessor.h"
#include "cmd/VaultProcessor.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/Item.h"
#include "records/TemplateCatalog.h"
#include "sync/CloudCommandProcessor.h"
#include "sync/SyncManager.h"
#include "utils/Config.h"
#include "utils/Utility.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Kelvra;

namespace {

// Serves as the secondary vault's uuid in requests and as its folder name, both below the vaults
// path and in the backup folder.
const char* const kSecond = "1b4e28ba-2fa1-4d2c-883f-0016d3cca427";

// Wraps a request in the "master" envelope. `vault` fills vault_uuid; the tests that restore a
// single vault pass kSecond there, and it is then that vault's password which unlocks the restore.
std::string command(const std::string& action, const nlohmann::json& data, const std::string& vault = "primary")
{
    return nlohmann::json{{"type", "master"}, {"action", action}, {"data", data}, {"vault_uuid", vault}}.dump();
}

// The password goes to the processor beside the JSON, not inside it. A reply that is not valid
// JSON makes parse throw, which fails the calling test.
nlohmann::json run(const std::string& action, const nlohmann::json& data, const std::string& secret,
                   const std::string& vault = "primary")
{
    return nlohmann::json::parse(
        CommandProcessor::instance().processWithSecret(command(action, data, vault), SecureString(secret.c_str())));
}

// Only the uuid and the title vary, because the tests find an item by its uuid and then compare
// its title.
std::unique_ptr<Item> item(const std::string& uuid, const std::string& title)
{
    return std::make_unique<Item>(uuid, "", 1000, 1000, 1000, title, "", makeSecureString(""), Icon(), 0, 0, 0, 1,
                                  "login", "login.default", 0, 0, 0);
}

// The lock is held for the whole insertion. A failed ASSERT leaves only this helper, so the
// calling test is marked as failed but still runs on.
void addItem(const std::shared_ptr<Vault>& vault, const std::string& uuid, const std::string& title)
{
    auto guard = vault->lock();
    ASSERT_TRUE(vault->addItem(item(uuid, title)));
}

// Gives the vault a sync entry holding `password`, as a set-up sync does.
void addSyncEntry(const std::shared_ptr<Vault>& vault, const char* password)
{
    // A fixed key of 32 bytes, each set to 7. The tests read back only the password of the entry,
    // never this key.
    SecureMemory::ByteArray key(32, false);
    std::fill(key.data, key.data + key.length, std::uint8_t{7});
    auto guard = vault->lock();
    ASSERT_TRUE(vault->addSyncVaultInfo(SecureString(password), key, nullptr));
}

// Returns a marker text instead of failing, so that an EXPECT_EQ prints whether the vault or only
// its sync entry is missing. The string is built before the guard and the password holder go out
// of scope.
std::string syncEntryOf(const std::shared_ptr<Vault>& vault)
{
    if (!vault)
        return "<no vault>";
    auto guard = vault->lock();
    const auto password = vault->getVaultInfoPassword("sync");
    return password ? password->c_str() : "<none>";
}

std::string titleOf(const std::shared_ptr<Vault>& vault, const std::string& uuid)
{
    if (!vault)
        return "<no vault>";
    auto guard = vault->lock();
    ItemManager* items = vault->itemManager();
    auto meta = items ? items->getItemByUuid(uuid) : nullptr;
    return meta ? meta->title : "<none>";
}

// The configuration and the two folders are made once for the suite, while SetUp rebuilds the
// vaults and a backup for each test. The vault manager and the command processors are singletons
// that outlive a test, so SetUp has to clear them itself.
class RestoreCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
        // afterwards, and the cache name derived from it is as distinct as the root's.
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvra-restore-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        root = pattern + "/";
        // The temporary folder lies outside the data root, as the local cache folder does.
        cache = pattern + "-cache/";
        // temp_path has to be replaced before the config command is sent, since that command is
        // what hands both folders to the program.
        nlohmann::json config = TestSupport::coreConfigData(root);
        config["temp_path"] = cache;
        const auto reply = nlohmann::json::parse(CommandProcessor::instance().process(
            nlohmann::json{{"type", "master"}, {"action", "config"}, {"data", config}, {"vault_uuid", "primary"}}
                .dump()));
        ASSERT_TRUE(reply.value("success", false)) << reply;
        ASSERT_TRUE(TemplateCatalog::instance().load(LegacyTest::dataPath("../../../resources/templates_en.json")));
    }
    static void TearDownTestSuite()
    {
        // The vaults are let go before their folders are deleted. The error_code overloads keep a
        // failed deletion from throwing out of the teardown.
        VaultManager::instance().reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        std::filesystem::remove_all(cache, ec);
    }

    // A backup folder: a primary vault (password "backup pw") holding item B,
    // and a secondary vault holding item S.
    void SetUp() override
    {
        auto& manager = VaultManager::instance();
        // Sync managers registered by the previous test go first, then the vaults they belong to.
        CloudCommandProcessor::getInstance().resetSyncManagers();
        manager.removeAllVaults();
        // The counter is static because each test gets a new fixture object. The first test uses
        // "backup-0/", the next "backup-1/", so a test that deletes or alters its backup cannot
        // disturb a later one.
        backup = cache + "backup-" + std::to_string(counter++) + "/";
        std::filesystem::create_directories(backup);
        auto primary = manager.createPrimaryVault("Backup", SecureString("backup pw"), "", nullptr, 100000);
        ASSERT_TRUE(primary);
        manager.openOrCreateSecureSettings();
        addItem(primary, uuid(0xb), "B");
        addSyncEntry(primary, "backup sync pw");
        auto second =
            manager.createNewVault("Two", kSecond, "vault/v3", SecureString("second pw"), "", nullptr, 100000);
        ASSERT_TRUE(second);
        addItem(second, uuid(0x5), "S");
        {
            // Both vaults are closed, each under its own lock, before their folders are copied, so
            // the backup is not taken from databases still open here.
            auto guard = primary->lock();
            primary->close();
        }
        {
            auto guard = second->lock();
            second->close();
        }
        const std::string vaults = Config::getInstance().getVaultsPath();
        // The copies keep the folder names "primary" and the secondary's uuid, which are the names
        // that the backup_info of a request refers to.
        ASSERT_TRUE(Utility::copyDirectory(vaults + "primary/", backup + "primary/", false));
        ASSERT_TRUE(Utility::copyDirectory(vaults + kSecond + "/", backup + kSecond + "/", false));
        // The backed-up vaults must go before a second primary vault is created. The new one
        // differs from the backup in name, password and item, so a test can tell which of the two
        // is in use.
        manager.removeAllVaults();
        // The vaults in use: a primary vault (password "current pw") holding item C.
        current = manager.createPrimaryVault("Current", SecureString("current pw"), "", nullptr, 100000);
        ASSERT_TRUE(current);
        manager.openOrCreateSecureSettings();
        addItem(current, uuid(0xc), "C");
    }

    // Gives a valid-looking uuid from a small number: 0xb becomes
    // "0000000b-0000-4000-8000-00000000000b". The text is 36 characters long, and the buffer has
    // one more for the terminating null.
    static std::string uuid(int n)
    {
        char text[37];
        std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", n, n);
        return text;
    }
    // The tests set both flags to replace all vaults with the backup, and clear both to add a
    // single vault from it beside the current ones.
    nlohmann::json backupRequest(bool fromBackups, bool welcome, nlohmann::json info)
    {
        return {{"vault_name", "Restored"},
                {"is_restore_from_backups", fromBackups},
                {"welcome", welcome},
                {"backup_info", std::move(info)},
                {"backup_temp_path", backup}};
    }
    // The current primary vault synced: its sync entry and its manager.
    std::shared_ptr<SyncManager> syncCurrent()
    {
        addSyncEntry(current, "current sync pw");
        auto manager = SyncManager::create("primary", current->folderPath(), std::make_shared<SyncTest::FakeAdaptor>());
        // EXPECT is used because ASSERT cannot return from a function that has a result. The
        // caller keeps the returned pointer, so it can still ask the manager whether it was
        // disabled after the processor has dropped it.
        EXPECT_TRUE(CloudCommandProcessor::getInstance().addSyncManager("primary", manager));
        return manager;
    }
    // Yields [{"vault_uuid":"primary"},{"vault_uuid":kSecond}]. The inner double braces matter:
    // they make each entry an object rather than a two-element array.
    static nlohmann::json bothVaults()
    {
        return nlohmann::json::array({{{"vault_uuid", "primary"}}, {{"vault_uuid", kSecond}}});
    }

    static std::string root;
    static std::string cache;
    static int counter;
    std::string backup;
    // After a restore that replaces everything, this still points to the vault made in SetUp and
    // not to the new primary vault, so those tests ask VaultManager instead.
    std::shared_ptr<Vault> current;
};

std::string RestoreCommands::root;
std::string RestoreCommands::cache;
int RestoreCommands::counter = 0;

} // namespace

// The password is that of the backed-up primary vault, not of the one in use. Finding B and no C
// shows that the vaults were exchanged, not merged.
TEST_F(RestoreCommands, ReplacingEverythingSwapsInTheBackupOnlyOnceItUnlocks)
{
    const nlohmann::json reply = run("restore_backup", backupRequest(true, true, bothVaults()), "backup pw");
    ASSERT_TRUE(reply.value("success", false)) << reply;
    EXPECT_EQ(reply.at("primary_vault").value("vault_name", ""), "Restored");
    auto& manager = VaultManager::instance();
    EXPECT_EQ(titleOf(manager.getPrimaryVault(), uuid(0xb)), "B");
    EXPECT_EQ(titleOf(manager.getPrimaryVault(), uuid(0xc)), "<none>");
    EXPECT_EQ(VaultProcessor::instance().state(), StateOpen);
    // No staging or set-aside folder is left in the data folder.
    for (const auto& entry : std::filesystem::directory_iterator(root))
        EXPECT_EQ(entry.path().filename().string().find(".restore-"), std::string::npos) << entry.path();
    for (const auto& entry : std::filesystem::directory_iterator(root))
        EXPECT_EQ(entry.path().filename().string().find(".previous"), std::string::npos) << entry.path();
}

// The replaced vaults' sync ends with them; the restored primary vault keeps
// the sync entry it had when it was backed up, and no manager of the old
// vaults is left to run, also once the unlock has set up sync again.
TEST_F(RestoreCommands, ReplacingEverythingEndsTheOldSyncAndKeepsTheRestoredSyncEntry)
{
    const auto oldManager = syncCurrent();
    const nlohmann::json reply = run("restore_backup", backupRequest(true, true, bothVaults()), "backup pw");
    ASSERT_TRUE(reply.value("success", false)) << reply;
    auto& processor = CloudCommandProcessor::getInstance();
    EXPECT_TRUE(oldManager->isDisabled());
    EXPECT_TRUE(processor.syncManagers().empty());
    EXPECT_EQ(syncEntryOf(VaultManager::instance().getPrimaryVault()), "backup sync pw");
    // Setting up sync again must not create a manager merely because the restored vault carries a
    // sync entry, nor may it remove that entry.
    processor.initSyncManagers();
    EXPECT_TRUE(processor.syncManagers().empty());
    EXPECT_EQ(syncEntryOf(VaultManager::instance().getPrimaryVault()), "backup sync pw");
}

TEST_F(RestoreCommands, FailedRestoresLeaveTheCurrentVaultsAsTheyWere)
{
    // The cases share one backup folder and run in order. The wrong-password case needs the backup
    // intact, so it must stay ahead of the one that deletes the primary folder.
    struct Case {
        const char* name;
        nlohmann::json request;
        const char* secret;
    } cases[] = {
        {"wrong password", backupRequest(true, true, bothVaults()), "not it"},
        {"no primary folder", backupRequest(true, true, nlohmann::json::array({{{"vault_uuid", kSecond}}})),
         "second pw"},
        {"folder name outside the vault uuids",
         backupRequest(true, true, nlohmann::json::array({{{"vault_uuid", "primary"}}, {{"vault_uuid", "../x"}}})),
         "backup pw"},
    };
    const auto manager = syncCurrent();
    for (auto& c : cases) {
        // The path resolves to "x" directly below the cache folder, beside the backup. remove_all
        // does nothing when it does not exist.
        std::filesystem::remove_all(backup + "../x");
        if (std::string(c.name) == "no primary folder")
            std::filesystem::remove_all(backup + "primary");
        const nlohmann::json reply = run("restore_backup", c.request, c.secret);
        // The default is true, so a reply without a success field fails here as well.
        EXPECT_FALSE(reply.value("success", true)) << c.name << reply;
        // The vault is fetched anew in each round instead of using `current`, which would go on
        // showing item C even if the manager had switched to another vault.
        auto primary = VaultManager::instance().getPrimaryVault();
        ASSERT_TRUE(primary) << c.name;
        EXPECT_EQ(titleOf(primary, uuid(0xc)), "C") << c.name;
        // A refused restore leaves the current vaults' sync alone.
        EXPECT_EQ(syncEntryOf(primary), "current sync pw") << c.name;
        EXPECT_FALSE(manager->isDisabled()) << c.name;
        // Compares pointers: the very same manager must still be registered, not a new one for the
        // same vault.
        EXPECT_EQ(CloudCommandProcessor::getInstance().getSyncManager("primary"), manager) << c.name;
    }
}

// The backup is restored under a new uuid, so looking up kSecond finds nothing. The single
// secondary vault at the end also shows that the refused attempt left none behind.
TEST_F(RestoreCommands, OneMoreVaultLandsUnderAFreshUuid)
{
    const nlohmann::json refused = run("restore_backup", backupRequest(false, false, bothVaults()), "wrong", kSecond);
    EXPECT_EQ(refused.value("error_code", 0), -991) << refused;
    const nlohmann::json reply = run("restore_backup", backupRequest(false, false, bothVaults()), "second pw", kSecond);
    ASSERT_TRUE(reply.value("success", false)) << reply;
    auto& manager = VaultManager::instance();
    EXPECT_FALSE(manager.getVault(kSecond));
    auto secondaries = manager.getSecondaryVaults();
    ASSERT_EQ(secondaries.size(), 1u);
    EXPECT_EQ(titleOf(secondaries[0], uuid(0x5)), "S");
    EXPECT_EQ(secondaries[0]->vaultName(), "Restored");
    EXPECT_EQ(titleOf(manager.getPrimaryVault(), uuid(0xc)), "C");
}

TEST_F(RestoreCommands, RestoredVaultsKeepTheirCredentialsInThePrimaryVaultWhenAsked)
{
    // The credentials item is stored under the uuid of the vault it belongs to, so that uuid finds
    // it. `current` is still the primary vault here because these commands only add vaults.
    const auto credentialsOf = [&](const std::string& vaultUuid) {
        auto guard = current->lock();
        return current->itemManager()->getItem(vaultUuid);
    };
    nlohmann::json request = backupRequest(false, false, bothVaults());
    request["save_mp_as_item"] = true;
    ASSERT_TRUE(run("restore_backup", request, "second pw", kSecond).value("success", false));
    const auto secondaries = VaultManager::instance().getSecondaryVaults();
    ASSERT_EQ(secondaries.size(), 1u);
    auto item = credentialsOf(secondaries[0]->getUUID());
    ASSERT_TRUE(item);
    // The title is a fixed prefix followed by the new vault's name, here "Restored" and further
    // down "Taken".
    EXPECT_EQ(item->title, "Kelvra Vault-Restored");
    EXPECT_EQ(std::string(item->getFirstFieldValueOfType("password").data()), "second pw");

    // Taking over a folder that does not unlock keeps nothing.
    const std::string folder = backup + kSecond + "/";
    const nlohmann::json refused =
        run("validate_restore_vault", {{"path", folder}, {"save_mp_as_item", true}}, "wrong");
    EXPECT_FALSE(refused.value("success", true));
    EXPECT_FALSE(credentialsOf(refused.value("vault_uuid", "")));
    // The same folder can be tried again because the refused attempt left it in place.
    const nlohmann::json taken = run(
        "validate_restore_vault", {{"path", folder}, {"vault_name", "Taken"}, {"save_mp_as_item", true}}, "second pw");
    ASSERT_TRUE(taken.value("success", false)) << taken;
    item = credentialsOf(taken.value("vault_uuid", ""));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Kelvra Vault-Taken");
}

TEST_F(RestoreCommands, RequestChecks)
{
    // Each case gets past the check that stopped the one before, which pins down their order. The
    // second leaves out "welcome" and is still refused as a welcome request, so a missing flag
    // counts as true. The last has no backup_info and is therefore asked for a path instead. The
    // messages are compared literally.
    struct Case {
        nlohmann::json data;
        const char* error;
    } cases[] = {
        {{{"welcome", true}}, "vaultname is required in data."},
        {{{"vault_name", "x"}}, "Primary vault already exists and you are sending request as welcome."},
        {{{"vault_name", "x"}, {"welcome", false}, {"backup_info", "no"}}, "'info' is not an array in data."},
        {{{"vault_name", "x"}, {"welcome", false}, {"backup_info", nlohmann::json::array()}},
         "temppathJSON not found in data."},
        {{{"vault_name", "x"}, {"welcome", false}}, "Path not found in data."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run("restore_backup", c.data, "pw").value("error", ""), c.error) << c.data;
}

TEST_F(RestoreCommands, TakingOverAVaultFolderDeletesItOnlyOnceRestored)
{
    const std::string folder = backup + kSecond + "/";
    const nlohmann::json wrong = run("validate_restore_vault", {{"path", folder}}, "wrong");
    EXPECT_EQ(wrong.value("success", true), false);
    EXPECT_TRUE(wrong.contains("result"));
    EXPECT_TRUE(std::filesystem::exists(folder));
    const nlohmann::json reply =
        run("validate_restore_vault", {{"path", folder}, {"vault_name", "Taken"}}, "second pw");
    ASSERT_TRUE(reply.value("success", false)) << reply;
    // The vault has no attachments left to fetch, which is what allows its source folder to go at
    // once.
    EXPECT_EQ(reply.value("attachments", nlohmann::json()), nlohmann::json::array());
    EXPECT_FALSE(std::filesystem::exists(folder)) << "below the temporary folder, outside the data root";
    EXPECT_EQ(reply.value("source_deleted", false), true);
    auto vault = VaultManager::instance().getVault(reply.value("vault_uuid", ""));
    EXPECT_EQ(titleOf(vault, uuid(0x5)), "S");
}

// A folder downloaded from a cloud account holds only the database: the
// attachments to fetch are the ones its database names.
TEST_F(RestoreCommands, TakingOverListsTheAttachmentsTheDatabaseNames)
{
    const std::string folder = backup + kSecond + "/";
    const std::string big = uuid(0xa7);
    {
        // Opens the backed-up vault directly on its folder, without VaultManager, to add an
        // attachment to the copy before it is taken over.
        Vault source(folder, "vault", kSecond);
        auto guard = source.lock();
        ASSERT_EQ(source.unlock(SecureString("second pw"), nullptr, -1), 3);
        SecureMemory::ByteArray bytes(4000, false);
        const Attachment record(big, uuid(0x5), "big.bin", 4000, "application/octet-stream", 1, 1, 0, 0,
                                Attachment::Unknown);
        ASSERT_TRUE(source.attachmentManager()->addAttachment(record, &bytes));
        source.close();
    }
    // Removes the attachment's file while its database record stays, so the uuid in the reply can
    // only come from the database.
    std::filesystem::remove(folder + big + ".kelvraattach");
    const nlohmann::json reply = run("validate_restore_vault", {{"path", folder}}, "second pw");
    ASSERT_TRUE(reply.value("success", false)) << reply;
    EXPECT_EQ(reply.value("attachments", nlohmann::json()), nlohmann::json::array({big}));
    EXPECT_TRUE(std::filesystem::exists(folder)) << "kept for the attachment downloads";
    // While downloads are outstanding the field is absent altogether, unlike the explicit false
    // given when a folder could not be deleted.
    EXPECT_FALSE(reply.contains("source_deleted"));
}

// Outside the data root and the program's temporary folder nothing is deleted,
// and the reply says so.
TEST_F(RestoreCommands, TakingOverReportsASourceItMayNotDelete)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvra-elsewhere-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const std::string folder = pattern + "/vault/";
    ASSERT_TRUE(Utility::copyDirectory(backup + kSecond + "/", folder, false));
    const nlohmann::json reply = run("validate_restore_vault", {{"path", folder}}, "second pw");
    ASSERT_TRUE(reply.value("success", false)) << reply;
    // The default is true, so a reply that leaves the field out fails too: the command has to say
    // false.
    EXPECT_EQ(reply.value("source_deleted", true), false);
    EXPECT_TRUE(std::filesystem::exists(folder));
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
}

namespace {

// Used for the card's row and inside its record. The converted item is looked up by this same
// uuid, so the conversion has to keep it.
const char* const kCard = "0000c001-0000-4000-8000-00000000c001";

// A former-generation database of the encrypted kind with one login card.
std::string legacyFile(const std::string& folder, const std::string& name)
{
    const std::string path = folder + name;
    const std::string card =
        std::string(R"({"uuid":")") + kCard +
        R"(","updatetime":50,"iconid":1,"name":"Old mail","note":"","templatetype":"login.default",)"
        R"("fields":[{"uid":10,"label":"User","value":"al","type":"username","sensitive":0,"isdeleted":0}]})";
    // An empty path reports that the database could not be made, and callers assert on that before
    // sending any command.
    const bool made = LegacyTest::makeLegacyDb(
        path, {{"kind", "encrypted"},
               {"password", "old master"},
               {"version", 5},
               {"cards", {{{"uuid", kCard}, {"record", card}, {"category", "login"}, {"update_time", 50}}}}});
    return made ? path : "";
}

} // namespace

// Here "path" names a single database file and there is no backup_info. A wrong password must
// leave no half-made secondary vault, and the current primary vault stays as it is in both
// attempts.
TEST_F(RestoreCommands, FormerDatabaseBecomesOneMoreVault)
{
    const std::string file = legacyFile(backup, "tarnova.db");
    ASSERT_FALSE(file.empty());
    const nlohmann::json refused =
        run("restore_backup", {{"vault_name", "Old"}, {"welcome", false}, {"path", file}}, "wrong");
    EXPECT_EQ(refused.value("error", ""), "Incorrectpasswordorinvalidfile.");
    EXPECT_EQ(refused.value("error_code", 0), -991);
    EXPECT_TRUE(VaultManager::instance().getSecondaryVaults().empty());

    const nlohmann::json reply =
        run("restore_backup", {{"vault_name", "Old"}, {"welcome", false}, {"path", file}}, "old master");
    ASSERT_TRUE(reply.value("success", false)) << reply;
    const auto vault = VaultManager::instance().getVault(reply.at("vault").value("vault_uuid", ""));
    EXPECT_EQ(titleOf(vault, kCard), "Old mail");
    EXPECT_EQ(titleOf(VaultManager::instance().getPrimaryVault(), uuid(0xc)), "C");
}

TEST_F(RestoreCommands, UpgradeFallsBackToTheCloudCopy)
{
    const std::string cloud = legacyFile(backup, "sync_default.tarnova");
    ASSERT_FALSE(cloud.empty());
    EXPECT_EQ(run("validate_restore_vault5", {{"path", backup}}, "wrong").value("error_code", 0), -991);
    // The upgrade creates the primary vault itself, so the one from SetUp has to be removed first.
    VaultManager::instance().removeAllVaults();
    // The local database does not exist, so the card can only come from path_cloud. The reply then
    // carries success together with error code -998, so a nonzero code alone does not mean
    // failure.
    const nlohmann::json reply = run(
        "upgrade_db5", {{"path", backup + "missing.db"}, {"path_cloud", cloud}, {"vault_name", "Up"}}, "old master");
    EXPECT_TRUE(reply.value("success", false)) << reply;
    EXPECT_EQ(reply.value("error_code", 0), -998);
    EXPECT_EQ(titleOf(VaultManager::instance().getPrimaryVault(), kCard), "Old mail");
    EXPECT_EQ(VaultProcessor::instance().state(), StateOpen);
}
