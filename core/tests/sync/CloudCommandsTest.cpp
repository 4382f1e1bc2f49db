// The sync, account and restore commands of the cloud command entry, and the serialised token
// refresh of a vault's stored account.
#include "MergeTestSupport.h"
#include "SyncTestSupport.h"

#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "sync/CloudAuthStore.h"
#include "sync/CloudCommandProcessor.h"
#include "sync/CloudCommands.h"
#include "sync/CloudManager.h"
#include "sync/SyncManager.h"
#include "sync/SyncRun.h"
#include "sync/SyncTasks.h"
#include "sync/adapter/RemoteAdaptor.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <thread>

using namespace Kelvra;
using namespace MergeTest;
using nlohmann::json;

namespace {

// Drives the cloud commands as JSON text through the command processor and checks the immediate
// reply as well as the notifications that follow. A process-wide recorder collects the cloud and
// sync events. The fixture empties it before a test and drains the sync tasks afterwards. A
// command that starts background work replies with success before that work has ended, so such a
// test waits for a recorded event before it looks at files or settings. The restore tests use a
// plain temp folder as the remote, while tests of a registered manager give it a scripted adaptor.
class CloudEvents : public INMSubscriber {
public:
    // The lock lets an event be recorded on one thread while a test polls dataOf on another. The
    // type is checked but not stored, so a cloud and a sync event of the same name look alike.
    void notify(const std::string& name, const std::string& type, const std::string& data, std::string) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (type == "cloud" || type == "sync")
            events_.push_back({name, data});
    }
    void notifySecure(const std::string&, const std::string&, const SecureString&, std::string) override {}
    void notifyHelper(const std::string&, const std::string&, const std::string&) override {}
    std::string dataOf(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& e : events_)
            if (e.first == name)
                return e.second;
        return "<none>";
    }
    // The recorder outlives the single test. Without this call an event left by an earlier test
    // would end the next test's wait at once.
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> events_;
};

// The static's initialiser runs once, so the recorder is subscribed a single time however often
// this is called; a second subscription would record events twice. The static also keeps it alive
// between tests, when late notifications may still arrive.
std::shared_ptr<CloudEvents> events()
{
    static std::shared_ptr<CloudEvents> log = [] {
        auto l = std::make_shared<CloudEvents>();
        NotificationManager::instance().addSubscriber(l);
        return l;
    }();
    return log;
}

// Returns the reply as raw text. The expected literals list their keys in alphabetical order,
// which is how nlohmann's default object writes them, so a literal with another key order would
// not match.
std::string command(const std::string& type, const std::string& action, const json& data)
{
    return CloudCommandProcessor::getInstance().processCommand(
        json{{"type", type}, {"action", action}, {"data", data}}.dump());
}

class Commands : public DataRoot {
protected:
    // The recorder is cleared last, so events raised during the set-up do not count for the test.
    void SetUp() override
    {
        DataRoot::SetUp();
        installCloudCommands();
        setDefaultSyncRunSteps();
        events()->clear();
    }
    // The order matters: the managers are dropped first, then running tasks are waited for, then a
    // short spin lets late callbacks through. Only after that does the base class take down what
    // those tasks may have been using.
    void TearDown() override
    {
        CloudCommandProcessor::getInstance().clearSyncManagers();
        waitForSyncTasks();
        SyncTest::spinFor(250);
        DataRoot::TearDown();
    }
    json folderAccount() const { return {{"auth_result_url", remote.path()}}; }
    // As a member it is destroyed after TearDown, so the folder is still there while the remaining
    // tasks finish.
    TestSupport::TempDir remote;
};

// No manager is registered for the vault during these calls. The rows share one state and depend
// on it staying that way: the enable_sync rows are all refused, so none leaves a connection behind
// that would change a later reply.
TEST_F(Commands, RepliesWithoutAManager)
{
    struct Case {
        const char* action;
        json data;
        std::string reply;
    } cases[] = {
        {"erase_all", json::object(), ""},
        {"sync_now_all", json::object(), R"({"synced_vault_count":0})"},
        {"check_if_cloud_drive_used", json::object(), R"({"success":true,"used":false})"},
        {"get_sync", {{"vault_uuid", "primary"}}, R"({"running":false,"success":true,"sync_enabled":0})"},
        {"schedule_sync",
         {{"vault_uuid", "primary"}},
         R"({"error":"Sync is not enabled for this vault.","error_code":-1,"success":false})"},
        {"overwrite_cloud",
         {{"vault_uuid", "primary"}},
         R"({"error":"Sync is not enabled for this vault.","error_code":-1,"success":false})"},
        {"get_attachment_download_status",
         {{"vault_uuid", "primary"}, {"uuid", "x"}},
         R"({"att_completed":-1,"success":false})"},
        {"enable_sync", {{"vault_uuid", "primary"}}, R"({"error":"Remote id not found in data.","success":false})"},
        {"enable_sync", {{"vault_uuid", "primary"}, {"cloud_id", 11}}, R"({"error_code":-980,"success":false})"},
        {"enable_sync",
         {{"vault_uuid", "nothere"}, {"cloud_id", 8}},
         R"({"error":"Vault not found for given uuid.","error_code":-1,"success":false})"},
    };
    // The whole text is compared, so an added key fails the row. For erase_all the reply has to be
    // an empty text, not an empty JSON object.
    for (const auto& c : cases)
        EXPECT_EQ(command("sync", c.action, c.data), c.reply) << c.action << " " << c.data.dump();
    // Clean-up runs for a vault without a manager too.
    const std::string disabled = command("sync", "disable_sync", {{"vault_uuid", "primary"}});
    EXPECT_EQ(json::parse(disabled)["success"], true);
    // There is no wait here, so the event has to be recorded by the time the command returns.
    EXPECT_NE(events()->dataOf("sync_disconnected"), "<none>");
}

// Takes one vault through a connection's life: enable, query, a repeated enable, commands while
// connected, disable. Each step builds on the state left by the one before, so the steps cannot be
// reordered.
TEST_F(Commands, EnableGetAndDisable)
{
    const json enable = {{"vault_uuid", "primary"}, {"cloud_id", 8}, {"userinfo", folderAccount()}};
    EXPECT_EQ(command("sync", "enable_sync", enable), R"({"success":true})");
    // The setting holds the cloud id itself rather than a flag: 8 after enabling with cloud_id 8,
    // and 0 again after disabling.
    EXPECT_EQ(SecureSettings::instance().intForKey("sync_enabled", 0, "primary"), 8);
    const json status = json::parse(command("sync", "get_sync", {{"vault_uuid", "primary"}}));
    EXPECT_EQ(status["sync_enabled"], 8);
    EXPECT_EQ(status["userinfo"], folderAccount());
    // Just the presence of these keys is checked, since their values depend on the clock and on
    // how far the sync has come.
    EXPECT_TRUE(status.contains("state") && status.contains("sync_last_attempt_time"));
    // The account is this vault's already: no second manager.
    const std::string again = command("sync", "enable_sync", enable);
    // The refusal names the vault that holds the account, which here is the same vault that asked.
    EXPECT_EQ(again, R"({"error_code":-984,"success":false,"vault_uuid":"primary"})");
    EXPECT_EQ(command("sync", "local_pwd_changed", {{"vault_uuid", "primary"}}), R"({"success":true})");
    EXPECT_EQ(command("sync", "overwrite_cloud", {{"vault_uuid", "primary"}}), R"({"success":false})")
        << "only after a stop";
    const json disabled = json::parse(command("sync", "disable_sync", {{"vault_uuid", "primary"}}));
    EXPECT_EQ(disabled, (json{{"success", true}}));
    // Disabling has to undo all that enabling left behind: the registered manager, the stored
    // cloud id and the stored account.
    EXPECT_FALSE(CloudCommandProcessor::getInstance().getSyncManager("primary"));
    EXPECT_EQ(SecureSettings::instance().intForKey("sync_enabled", 0, "primary"), 0);
    // Both forms of absence pass, no stored value at all or an empty one.
    const auto account = SecureSettings::instance().getVaultUserInfo("primary");
    EXPECT_TRUE(!account || account->empty());
}

// One account is never connected to two vaults; a renewed sign-in of the same vault is accepted
// and spends the one-time "merge anyway" answer.
TEST_F(Commands, AccountCheckAndRenewal)
{
    SecureSettings& settings = SecureSettings::instance();
    const json webdav = {{"user_info", {{"user_id", "u-1"}, {"email", "a@example.com"}}},
                         {"auth_info", json::object()}};
    // The connected state is written straight into the settings, so the account checks below run
    // without a manager for the primary vault.
    settings.setIntForKey("sync_enabled", 9, "primary");
    // Kept in a variable because pointer and length must come from the same living string; two
    // separate dump() calls would give two temporaries.
    const std::string text = webdav.dump();
    settings.setVaultUserInfo(SecureString(text.data(), text.size()), "primary");
    // The account is stored under id 9 and still found when asked for with 13. With id 4 the same
    // account does not match, and with id 9 a different user_id does not either.
    EXPECT_EQ(findVaultWithSameAccount(webdav, 13), "primary") << "WebDAV and Nextcloud share accounts";
    EXPECT_EQ(findVaultWithSameAccount(webdav, 4), "");
    EXPECT_EQ(findVaultWithSameAccount({{"user_info", {{"user_id", "other"}}}}, 9), "");
    // The restore command applies the same account rule and gives the same refusal, here again
    // with 13 against the stored 9.
    EXPECT_EQ(command("restore", "check_vault",
                      {{"cloud_id", 13}, {"restore_path", root.path() + "r/"}, {"userinfo", webdav}}),
              R"({"error_code":-984,"success":false,"vault_uuid":"primary"})");
    // Another vault's stored account that cannot be read, of another service, hides nothing.
    const auto other = VaultManager::instance().createNewVault("Other", "7d1c9e52-4a3b-4f6e-9c08-2b5a7e1f3d64", "",
                                                               *secure("pw2"), "", nullptr, 1000);
    ASSERT_TRUE(other);
    settings.setIntForKey("sync_enabled", 8, other->getUUID());
    // Cut off after the colon, so it does not parse as JSON. It belongs to a vault with id 8, and
    // the search for id 9 has to get past it and still find the primary vault.
    const std::string unreadable = "{\"auth_result_url\": ";
    settings.setVaultUserInfo(SecureString(unreadable.data(), unreadable.size()), other->getUUID());
    EXPECT_EQ(findVaultWithSameAccount(webdav, 9), "primary");
    // The vault that asks is the other one; vault_uuid in the reply names the holder of the
    // account instead.
    EXPECT_EQ(command("sync", "enable_sync", {{"vault_uuid", other->getUUID()}, {"cloud_id", 9}, {"userinfo", webdav}}),
              R"({"error_code":-984,"success":false,"vault_uuid":"primary"})");

    auto manager = SyncManager::create("primary", primary->folderPath(), std::make_shared<SyncTest::FakeAdaptor>());
    ASSERT_TRUE(CloudCommandProcessor::getInstance().addSyncManager("primary", manager));
    // Set beforehand, so that the false value read after enable_sync shows that the renewal
    // cleared it.
    manager->setMergeRequested();
    EXPECT_EQ(command("sync", "enable_sync", {{"vault_uuid", "primary"}, {"cloud_id", 9}, {"userinfo", webdav}}),
              R"({"success":true})");
    EXPECT_FALSE(manager->mergeRequested()) << "a new account is checked for relation again";
}

// The local copy sent up on the user's word ("sync_force_upload") is a run of its own: an upload
// that takes longer than a second is not overtaken by a run "enable_sync" starts, and its
// revision is kept.
TEST_F(Commands, AForcedUploadIsARunOfItsOwn)
{
    auto fake = std::make_shared<SyncTest::FakeAdaptor>();
    fake->script("upload", {R"({"revision":"r7","error_state":5})"});
    // Registered before the command is sent, so enable_sync finds this manager and the upload goes
    // to the scripted remote, where it can be held and counted.
    auto manager = SyncManager::create("primary", primary->folderPath(), fake);
    ASSERT_TRUE(CloudCommandProcessor::getInstance().addSyncManager("primary", manager));
    // From here calls to the fake wait until release(), which makes the upload a slow one.
    fake->hold();
    EXPECT_EQ(
        command(
            "sync", "enable_sync",
            {{"vault_uuid", "primary"}, {"cloud_id", 8}, {"userinfo", folderAccount()}, {"sync_force_upload", true}}),
        R"({"success":true})");
    // Well over the second named above, so a competing run would have had time to start while the
    // upload is still waiting.
    SyncTest::spinFor(2500);
    fake->release();
    ASSERT_TRUE(SyncTest::spinUntil([&] { return events()->dataOf("sync_done") != "<none>"; }, 15000));
    // The revision from the scripted upload reply has to be stored by the time sync_done is
    // reported. Without it a later check could take the vault's own upload for a foreign change.
    EXPECT_EQ(manager->cloudManager()->getMetaString("revision"), "r7");
    int uploads = 0;
    // Other operations of the run do not matter here, so just the uploads are counted. A second
    // one would mean that another run had sent the file again.
    for (const auto& call : fake->calls())
        uploads += call.operation == "upload" ? 1 : 0;
    EXPECT_EQ(uploads, 1);
    // The local changes have gone up with the file, so the vault must not go on counting them as
    // unsent.
    EXPECT_EQ(primary->dirtyMask(), DirtyClean);
}

// Actions that no handler lists: each command type answers with its own text.
TEST_F(Commands, UnlistedActions)
{
    // A row reaches the unknown action only if its other input is complete: the sync row names a
    // vault and the first common row a cloud_id. The second common row lacks the id, and that is
    // reported instead of the action.
    struct Case {
        const char* type;
        json data;
        std::string reply;
    } cases[] = {
        {"sync", {{"vault_uuid", "primary"}}, "{}"},
        {"restore", json::object(), "{}"},
        {"common", {{"cloud_id", 8}}, R"({"error":"Unknown action.","error_code":-1,"success":false})"},
        {"common", json::object(), R"({"error":"Remote id not found in data.","success":false})"},
        {"cloud", json::object(),
         R"({"error":"Unknown Value:'cloud' for key -type-.","error_code":-1,"success":false})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(command(c.type, "no_such_action", c.data), c.reply) << c.type << " " << c.data.dump();
    // The vault must still be named.
    const json unnamed = json::parse(command("sync", "no_such_action", json::object()));
    // Code and flag are checked but not the wording, so the error text may change freely.
    EXPECT_EQ(unnamed["error_code"], -1);
    EXPECT_EQ(unnamed["success"], false);
}

// A missing id is refused outright. For id 99 the reply just has to be a JSON object, whatever it
// holds; json::parse throws on text that is not JSON, which fails the test too.
TEST_F(Commands, CommonCommandsNeedACloudId)
{
    EXPECT_EQ(command("common", "get_auth_url", json::object()),
              R"({"error":"Remote id not found in data.","success":false})");
    const json info = json::parse(command("common", "get_user_info", {{"cloud_id", 99}}));
    EXPECT_TRUE(info.is_object());
}

// Each input gets one step further than the one before: first the action key is missing, then the
// action is a wrong one, then the vault has no manager, and at last a manager is there but the
// password is refused.
TEST_F(Commands, PasswordCheckRefusals)
{
    auto& processor = CloudCommandProcessor::getInstance();
    EXPECT_EQ(
        json::parse(processor.validateCloudMasterPassword(R"({"type":"master","data":{}})", *secure("x")))["error"],
        "Input must include -action- and -type- keys.");
    EXPECT_EQ(json::parse(processor.validateCloudMasterPassword(
                  R"({"type":"master","action":"other","data":{"vault_uuid":"primary"}})", *secure("x")))["error"],
              "This will only validate master password of selected cloud.");
    // The data names no vault, yet the message ends in "primary": a missing vault_uuid falls back
    // to the primary vault.
    EXPECT_EQ(json::parse(processor.validateCloudMasterPassword(
                  R"({"type":"master","action":"validate_master_password","data":{}})", *secure("x")))["error"],
              "SyncManager not found for vault uuid. primary");
    auto manager = SyncManager::create("primary", primary->folderPath(), std::make_shared<SyncTest::FakeAdaptor>());
    ASSERT_TRUE(processor.addSyncManager("primary", manager));
    const json wrong = json::parse(processor.validateCloudMasterPassword(
        R"({"type":"master","action":"validate_master_password","data":{"vault_uuid":"primary"}})", *secure("x")));
    EXPECT_EQ(wrong["error_code"], -989);
    EXPECT_EQ(wrong["success"], false);
}

// The cloud copy of another vault takes that vault's own password: the primary vault's item
// that keeps it must go on holding that password, not the one typed for the cloud copy.
TEST_F(Commands, ACloudCopyTakingTheLocalPasswordKeepsTheStoredOne)
{
    const std::string uuid = "abcdef01-2345-4678-89ab-cdef01234567";
    auto secondary = VaultManager::instance().createNewVault("Second", uuid, "vault/v3", *secure("pw2"), "", nullptr,
                                                             kMinimumVaultIterations);
    ASSERT_TRUE(secondary);
    // Stored under the second vault's uuid, this is the item passwordOf reads back at the end. It
    // has to start with pw2, the password the second vault was created with.
    ASSERT_TRUE(primary->addItem(makeLogin(uuid, "Second", "pw2")));
    // The name given to the adaptor is also the base name of the files in the sync folder, so the
    // copies below must be called fake.kelvradb and fake.json.
    auto fake = std::make_shared<SyncTest::FakeAdaptor>(RemoteFolder, "fake");
    auto manager = SyncManager::create(uuid, secondary->folderPath(), fake);
    ASSERT_TRUE(CloudCommandProcessor::getInstance().addSyncManager(uuid, manager));
    const std::string syncFolder = manager->cloudManager()->syncFolder();
    Utility::createDirAtPath(syncFolder, false);
    // Database and header are copied as a pair, which gives the state after a download without a
    // remote. At this point the copy still opens with the second vault's own key.
    ASSERT_TRUE(secondary->copyDatabaseTo(syncFolder + "fake.kelvradb"));
    ASSERT_TRUE(Utility::copyFile(secondary->getMetaFilePath(), syncFolder + "fake.json", false));
    {
        // Gives the copy a password of its own, so local (pw2) and cloud (cloud-pw) differ. The
        // vault is closed and the scope ends before the command opens the same files.
        Vault cloud(syncFolder, "fake", Vault::kSyncUuid);
        auto key = secondary->getVaultInfoKey(uuid);
        ASSERT_TRUE(key);
        ASSERT_EQ(cloud.open(*key), OpenResult::Ready);
        ASSERT_TRUE(cloud.changePassword(*secure("cloud-pw"), "", nullptr, -1));
        cloud.close();
    }
    // With cloud_password_latest false the local password is the one that stays, so the cloud copy
    // has to change from cloud-pw to pw2 and not the other way round.
    const json data = {{"vault_uuid", uuid}, {"cloud_password_latest", false}};
    const json reply = json::parse(CloudCommandProcessor::getInstance().validateCloudMasterPassword(
        json{{"type", "master"}, {"action", "validate_master_password"}, {"data", data}}.dump(), *secure("cloud-pw")));
    EXPECT_EQ(reply["success"], true) << reply.dump();
    // The second vault still opens with pw2. Had cloud-pw been written here, the primary vault
    // would hold a password that no longer fits.
    EXPECT_EQ(passwordOf(*primary, uuid), "pw2");
    // Lets the work started by the command finish before the test opens the same cloud files
    // itself.
    waitForSyncTasks();
    SyncTest::spinFor(300);
    Vault cloud(syncFolder, "fake", Vault::kSyncUuid);
    EXPECT_EQ(cloud.unlock(*secure("pw2"), nullptr, -1), OpenResult::Ready) << "the cloud copy took the local password";
    cloud.close();
}

// A vault's sync file on a folder remote is found, unpacked into the restore folder, and its
// attachment fetched; the restore folder is removed once the attachments are in.
TEST_F(Commands, RestoreFromAFolderRemote)
{
    // TempDir's path already ends in "/", so the result holds a double slash, which POSIX resolves
    // like a single one.
    const std::string remoteRoot = remote.path() + "/Kelvra/";
    Utility::createDirAtPath(remoteRoot, false);
    ASSERT_TRUE(primary->copyDatabaseTo(root.path() + "copy.kelvradb"));
    // The remote holds one file made of header and database. The database is copied out first, so
    // the join works on a copy and not on the open vault's file.
    ASSERT_TRUE(Utility::joinHeaderFile(root.path() + "copy.kelvradb", primary->getMetaFilePath(),
                                        remoteRoot + "vault.kelvradbsync"));
    const std::string attachment = "88888888-8888-4888-8888-888888888888";
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the restore can read it.
    std::ofstream(remoteRoot + attachment + ".kelvraattach") << "attachment bytes";

    const std::string restorePath = root.path() + "restore/";
    EXPECT_EQ(command("restore", "check_vault",
                      {{"cloud_id", 8}, {"restore_path", restorePath}, {"userinfo", folderAccount()}}),
              R"({"success":true})");
    ASSERT_TRUE(SyncTest::spinUntil([] { return events()->dataOf("restore_db_downloaded") != "<none>"; }, 15000));
    // Neither the command nor the remote file's name mentions "Main"; it is the vault's own name.
    EXPECT_EQ(json::parse(events()->dataOf("restore_db_downloaded"))["vault_name"], "Main");
    EXPECT_TRUE(Utility::isFile(restorePath + "vault.kelvradb"));

    const std::string target = root.path() + "attachments/";
    Utility::createDirAtPath(target, false);
    // The second entry is not an attachment uuid. It must neither fail the command nor keep the
    // valid attachment beside it from arriving.
    EXPECT_EQ(command("restore", "fetch_attachments", {{"attachments", {attachment, "../escape"}}, {"path", target}}),
              R"({"success":true})");
    ASSERT_TRUE(SyncTest::spinUntil([] { return events()->dataOf("restore_att_downloaded") != "<none>"; }, 15000));
    EXPECT_TRUE(Utility::isFile(target + attachment + ".kelvraattach"));
    // The folder did not exist before the restore, so nothing of the caller's is in it and it can
    // go as a whole.
    EXPECT_FALSE(Utility::pathExists(restorePath));

    // The previous generation's file is not there.
    EXPECT_EQ(command("restore", "fetch_vault_5",
                      {{"cloud_id", 8}, {"restore_path", restorePath}, {"userinfo", folderAccount()}}),
              R"({"success":true})");
    // The command is accepted although the file is missing; that comes out only when the remote is
    // asked, so the failure arrives as an event.
    ASSERT_TRUE(SyncTest::spinUntil([] { return events()->dataOf("restore_db5_download_fail") != "<none>"; }, 15000));
    EXPECT_EQ(command("restore", "check_vault", {{"restore_path", restorePath}}),
              R"({"error":"Remote id not found in data.","success":false})");
}

// The restore folder is the caller's: the end of a restore removes what the restore wrote there
// and leaves everything else.
TEST_F(Commands, ARestoreRemovesOnlyWhatItWrote)
{
    const std::string remoteRoot = remote.path() + "/Kelvra/";
    Utility::createDirAtPath(remoteRoot, false);
    ASSERT_TRUE(primary->copyDatabaseTo(root.path() + "copy.kelvradb"));
    ASSERT_TRUE(Utility::joinHeaderFile(root.path() + "copy.kelvradb", primary->getMetaFilePath(),
                                        remoteRoot + "vault.kelvradbsync"));
    const std::string attachment = "88888888-8888-4888-8888-888888888888";
    std::ofstream(remoteRoot + attachment + ".kelvraattach") << "attachment bytes";
    const std::string restorePath = root.path() + "restore/";
    // Made in advance and given a file of its own, so that removing the folder as a whole would
    // show.
    ASSERT_TRUE(Utility::createDirAtPath(restorePath, false));
    std::ofstream(restorePath + "notes.txt") << "not the restore's";

    ASSERT_EQ(command("restore", "check_vault",
                      {{"cloud_id", 8}, {"restore_path", restorePath}, {"userinfo", folderAccount()}}),
              R"({"success":true})");
    ASSERT_TRUE(SyncTest::spinUntil([] { return events()->dataOf("restore_db_downloaded") != "<none>"; }, 15000));
    const std::string target = root.path() + "attachments/";
    Utility::createDirAtPath(target, false);
    ASSERT_EQ(command("restore", "fetch_attachments", {{"attachments", {attachment}}, {"path", target}}),
              R"({"success":true})");
    ASSERT_TRUE(SyncTest::spinUntil([] { return events()->dataOf("restore_att_downloaded") != "<none>"; }, 15000));
    EXPECT_TRUE(Utility::isFile(restorePath + "notes.txt"));
    // Database, header and the sync subfolder are what the restore put here. The fetched
    // attachment lies in a separate target folder and has to survive the clean-up.
    EXPECT_FALSE(Utility::isFile(restorePath + "vault.kelvradb"));
    EXPECT_FALSE(Utility::isFile(restorePath + "vault.json"));
    EXPECT_FALSE(Utility::pathExists(restorePath + "sync/"));
    EXPECT_TRUE(Utility::isFile(target + attachment + ".kelvraattach"));
}

// A restore whose database cannot be put in place is reported as failed, never as restored.
TEST_F(Commands, RestoreThatCannotPlaceItsDatabaseFails)
{
    const std::string remoteRoot = remote.path() + "/Kelvra/";
    Utility::createDirAtPath(remoteRoot, false);
    ASSERT_TRUE(primary->copyDatabaseTo(root.path() + "copy.kelvradb"));
    ASSERT_TRUE(Utility::joinHeaderFile(root.path() + "copy.kelvradb", primary->getMetaFilePath(),
                                        remoteRoot + "vault.kelvradbsync"));
    const std::string restorePath = root.path() + "restore/";
    // A folder where the database file must go: the copy cannot succeed.
    ASSERT_TRUE(Utility::createDirAtPath(restorePath, false));
    ASSERT_TRUE(Utility::createDirAtPath(restorePath + "vault.kelvradb/", false));
    // The file keeps the folder from being empty, so neither a plain remove nor a rename of a file
    // onto it can clear the way.
    std::ofstream(restorePath + "vault.kelvradb/keep") << "x";
    EXPECT_EQ(command("restore", "check_vault",
                      {{"cloud_id", 8}, {"restore_path", restorePath}, {"userinfo", folderAccount()}}),
              R"({"success":true})");
    // Waits for either event. If it waited for the failure alone, a wrongly reported success would
    // show up merely as a timeout.
    ASSERT_TRUE(SyncTest::spinUntil(
        [] {
            return events()->dataOf("restore_db_download_fail") != "<none>" ||
                   events()->dataOf("restore_db_downloaded") != "<none>";
        },
        15000));
    // Checked apart from the failure event, because a restore that reported both would be wrong as
    // well.
    EXPECT_EQ(events()->dataOf("restore_db_downloaded"), "<none>");
    EXPECT_NE(events()->dataOf("restore_db_download_fail"), "<none>");
}

// Refreshes of one vault's tokens run one after the other: none of them works on a stale copy.
TEST_F(Commands, TokenRefreshesOfOneVaultAreSerialised)
{
    const std::string stored = json{{"auth_info", {{"access_token", "a0"}}}}.dump();
    // A lost update depends on how the threads happen to interleave, so the attempt is repeated.
    // Each round starts again from a0 without a webAuthToken, so a w1 found later was written in
    // that round.
    for (int round = 0; round < 20; ++round) {
        SecureSettings::instance().setVaultUserInfo(SecureString(stored.data(), stored.size()), "primary");
        CloudAuthStore store("primary", RemoteBox);
        // If the second refresh read the account before w1 was written and stored it afterwards,
        // w1 would be lost. Run one after the other, both orders keep it: a2 replaces just the
        // access token, or w1 is added last. The final access_token depends on the order and is
        // therefore not checked.
        std::thread first([&] { store.onRefreshAuth(R"({"access_token":"a1","webAuthToken":"w1"})"); });
        std::thread second([&] { store.onRefreshAuth(R"({"access_token":"a2"})"); });
        first.join();
        second.join();
        const auto text = SecureSettings::instance().getVaultUserInfo("primary");
        ASSERT_TRUE(text);
        const json account = json::parse(std::string(text->data(), text->size()));
        EXPECT_EQ(account["auth_info"]["webAuthToken"], "w1") << "a refresh worked on a stale copy";
    }
}

} // namespace
