// Two devices (two data roots) that sync one vault through a shared folder remote, driven by the
// cloud commands: concurrent edits, an addition against a deletion, an attachment, and a master
// password change that the other device takes over.
#include "MergeTestSupport.h"
#include "SyncTestSupport.h"

#include "../adapter/AdapterTestSupport.h"

#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/FolderManager.h"
#include "sync/CloudCommandProcessor.h"
#include "sync/CloudCommands.h"
#include "sync/SyncManager.h"
#include "sync/SyncRun.h"
#include "sync/SyncTasks.h"
#include "sync/SyncUtils.h"
#include "utils/Clock.h"
#include "utils/Uuid.h"
#include "vault/PasswordGenerator.h"
#include "vault/PasswordHistoryRecord.h"
#include "vault/VaultSettings.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include <csignal>
#include <cstdio>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

extern char** environ;

using namespace Kelvra;
using namespace MergeTest;

namespace {

class Events : public INMSubscriber {
public:
    void notify(const std::string& name, const std::string& type, const std::string& data, std::string) override
    {
        if (type != "sync")
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({name, data});
    }
    void notifySecure(const std::string&, const std::string&, const SecureString&, std::string) override {}
    void notifyHelper(const std::string&, const std::string&, const std::string&) override {}
    // The first event of a run's end after `from`: done, error or vault differ.
    std::pair<std::string, std::string> endAfter(size_t from)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = from; i < events_.size(); ++i)
            if (events_[i].first == "sync_done" || events_[i].first == "sync_error" ||
                events_[i].first == "sync_vault_differ" || events_[i].first == "sync_cloud_empty")
                return events_[i];
        return {};
    }
    size_t count(const std::string& name, size_t from = 0)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (size_t i = from; i < events_.size(); ++i)
            n += events_[i].first == name ? 1 : 0;
        return n;
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_.size();
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> events_;
};

std::shared_ptr<Events> events()
{
    static std::shared_ptr<Events> log = [] {
        auto l = std::make_shared<Events>();
        NotificationManager::instance().addSubscriber(l);
        return l;
    }();
    return log;
}

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An attachment of `item` kept in its own file in the vault folder.
void addFileAttachment(Vault& vault, const std::string& uuid, const std::string& item, const std::string& content)
{
    auto lock = vault.lock();
    SecureMemory::ByteArray data(static_cast<int32_t>(content.size()), false);
    std::memcpy(data.data, content.data(), content.size());
    const int64_t now = currentTimeSeconds();
    Attachment record(uuid, item, "scan.pdf", static_cast<int32_t>(content.size()), "application/pdf", now, now, 0, 1,
                      Attachment::InFile);
    ASSERT_TRUE(vault.attachmentManager()->addAttachment(record, &data));
    vault.markDirty(DirtyAttachments, true);
}

nlohmann::json cloud(const std::string& action, nlohmann::json data)
{
    const nlohmann::json command = {{"type", "sync"}, {"action", action}, {"data", std::move(data)}};
    return nlohmann::json::parse(CloudCommandProcessor::getInstance().processCommand(command.dump()));
}

class TwoDevices : public ::testing::Test {
protected:
    struct Device {
        TestSupport::TempDir root;
        bool created = false;
        std::string password = "pw";
    };

    void SetUp() override
    {
        installCloudCommands();
        setDefaultSyncRunSteps();
        events();
    }
    void TearDown() override
    {
        leave();
        Config::getInstance().setRootPath("");
        Utility::setDeletionRoot("");
    }
    void leave()
    {
        CloudCommandProcessor::getInstance().resetSyncManagers();
        waitForSyncTasks();
        SyncTest::spinFor(250);
        SecureSettings::instance().close();
        VaultManager::instance().reset();
    }
    // The device's data root becomes the current one, its primary vault unlocked.
    VaultManager::VaultPtr use(Device& device)
    {
        leave();
        Utility::setDeletionRoot(device.root.path());
        Config::getInstance().setRootPath(device.root.path());
        VaultManager& vaults = VaultManager::instance();
        vaults.loadPrimaryVault(device.root.path());
        if (!device.created) {
            device.created = true;
            EXPECT_TRUE(
                vaults.createPrimaryVault("Main", *secure(device.password), "", nullptr, kMinimumVaultIterations));
        } else {
            EXPECT_EQ(vaults.unlockPrimaryVault(*secure(device.password), nullptr), OpenResult::Ready);
        }
        EXPECT_TRUE(vaults.openOrCreateSecureSettings());
        CloudCommandProcessor::getInstance().initSyncManagers();
        return vaults.getPrimaryVault();
    }
    // One sync run of the current device; the name of the event that ended it.
    std::string sync(const std::string& action = "sync_now")
    {
        // Folder revisions are whole seconds: each upload gets a second of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        const size_t from = events()->size();
        if (!CloudCommandProcessor::getInstance().getSyncManager("primary"))
            EXPECT_EQ(cloud("enable_sync",
                            {{"vault_uuid", "primary"}, {"cloud_id", cloudId}, {"userinfo", account}})["success"],
                      true);
        else
            EXPECT_EQ(cloud(action, {{"vault_uuid", "primary"}})["success"], true);
        std::pair<std::string, std::string> end;
        SyncTest::spinUntil([&] { return !(end = events()->endAfter(from)).first.empty(); }, 30000);
        lastData = end.second;
        return end.first;
    }
    // The first sync of both devices: A uploads its vault, B takes it in.
    void connectBoth(const std::function<void(Vault&)>& beforeA = nullptr)
    {
        auto vault = use(a);
        if (beforeA)
            beforeA(*vault);
        ASSERT_EQ(sync(), "sync_done") << lastData;
        use(b);
        ASSERT_EQ(sync(), "sync_done") << lastData;
    }

    // The current device's manager again, over a remote that lets the test act before each of
    // its metadata calls.
    std::shared_ptr<SyncTest::InterposedRemote> interpose()
    {
        CloudCommandProcessor& processor = CloudCommandProcessor::getInstance();
        if (auto old = processor.removeSyncManager("primary"))
            old->stop();
        auto remote = std::make_shared<SyncTest::InterposedRemote>(SyncUtils::createRemote(cloudId, account.dump()));
        auto vault = VaultManager::instance().getPrimaryVault();
        EXPECT_TRUE(processor.addSyncManager("primary", SyncManager::create("primary", vault->folderPath(), remote)));
        return remote;
    }
    std::string remoteFile() const { return remote.path() + "Kelvra/vault.kelvradbsync"; }
    // Puts a kept vault file on the remote with a modification time (its revision) of its own.
    static void placeRemoteFile(const std::string& from, const std::string& to, int64_t revision)
    {
        ASSERT_TRUE(Utility::copyFile(from, to, false));
        struct utimbuf times = {static_cast<time_t>(revision), static_cast<time_t>(revision)};
        ASSERT_EQ(::utime(to.c_str(), &times), 0);
    }

    // The remote vault file's modification time, as a file system that keeps whole seconds leaves it.
    void setRemoteTime(int64_t seconds) const
    {
        struct utimbuf times = {static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
        ASSERT_EQ(::utime(remoteFile().c_str(), &times), 0);
    }

    // The device changes the login's password, dated that many seconds ahead, and syncs it.
    void uploadPasswordChange(Device& device, const std::string& password, int secondsAhead)
    {
        {
            auto vault = use(device);
            setPassword(*vault, kItem, password, currentTimeSeconds() + secondsAhead);
            auto lock = vault->lock();
            vault->markDirty(DirtyFields, true);
        }
        ASSERT_EQ(sync(), "sync_done") << lastData;
    }

    // Both devices hold the login; B changes its password and uploads, keeping its file in
    // `kept` as "from-b" and the second of its upload in `secondOfB`. A has not seen that upload:
    // the remote holds again the file both agreed on ("agreed", of the second `agreed`), and A
    // adds a login of its own.
    void bUploadsUnseenByA(const TestSupport::TempDir& kept, int64_t& agreed, int64_t& secondOfB)
    {
        connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
        agreed = Utility::fileModificationTime(remoteFile());
        ASSERT_TRUE(Utility::copyFile(remoteFile(), kept.path() + "agreed", false));
        ASSERT_NO_FATAL_FAILURE(uploadPasswordChange(b, "from-b", 1));
        secondOfB = Utility::fileModificationTime(remoteFile());
        ASSERT_TRUE(Utility::copyFile(remoteFile(), kept.path() + "from-b", false));
        placeRemoteFile(kept.path() + "agreed", remoteFile(), agreed);
        {
            auto vault = use(a);
            ASSERT_TRUE(vault->addItem(makeLogin(kSecond, "Mail", "m0", currentTimeSeconds())));
        }
    }

    Device a, b;
    TestSupport::TempDir remote;
    // The remote both devices sync with: a folder unless a test names another.
    int cloudId = 8;
    nlohmann::json account = {{"auth_result_url", remote.path()}};
    std::string lastData;
    static constexpr const char* kItem = "11111111-1111-4111-8111-111111111111";
    static constexpr const char* kSecond = "22222222-2222-4222-8222-222222222222";
};

TEST_F(TwoDevices, ConcurrentEditsOfOnePasswordBothSurvive)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    EXPECT_EQ(passwordOf(*VaultManager::instance().getPrimaryVault(), kItem), "p0");

    const int64_t now = currentTimeSeconds();
    {
        auto vault = use(a);
        setPassword(*vault, kItem, "from-a", now + 1);
        auto lock = vault->lock();
        vault->markDirty(DirtyFields, true);
    }
    {
        auto vault = use(b);
        setPassword(*vault, kItem, "from-b", now + 2);
        auto lock = vault->lock();
        vault->markDirty(DirtyFields, true);
    }
    use(a);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    use(b);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    use(a);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    for (Device* device : {&a, &b}) {
        auto vault = use(*device);
        EXPECT_EQ(passwordOf(*vault, kItem), "from-b");
        EXPECT_NE(historyOf(*vault, kItem).find("from-a"), std::string::npos) << historyOf(*vault, kItem);
    }
}

// The run steps of the merge, with a write of the test's between the merge task and the install
// of its copy, as a user who takes a generated password while a sync runs.
class WriteDuringMerge : public SyncRunSteps {
public:
    WriteDuringMerge(std::shared_ptr<SyncRunSteps> inner, std::function<void()> write)
        : inner_(std::move(inner)), write_(std::move(write))
    {
    }
    void mergeAndContinue(SyncManager& manager, const std::string& reply) override
    {
        inner_->mergeAndContinue(manager, reply);
        // The task has taken its copy and merged; its result waits for this thread.
        waitForSyncTasks();
        write_();
    }
    bool resumeSyncFromCopyLocalToCloud(SyncManager& m) override { return inner_->resumeSyncFromCopyLocalToCloud(m); }
    bool overwriteCloudWithLocal(SyncManager& m) override { return inner_->overwriteCloudWithLocal(m); }
    bool startMerge(SyncManager& m) override { return inner_->startMerge(m); }

private:
    std::shared_ptr<SyncRunSteps> inner_;
    std::function<void()> write_;
};

TEST_F(TwoDevices, WritesDuringAMergeOutliveTheInstallOfItsCopy)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    ASSERT_NO_FATAL_FAILURE(uploadPasswordChange(a, "from-a", 1));

    auto vault = use(b);
    setSyncRunSteps(std::make_shared<WriteDuringMerge>(syncRunSteps(), [&] {
        auto lock = vault->lock();
        ASSERT_TRUE(vault->passwordGenerator()->addPasswordHistory(
            PasswordHistoryRecord(secure("generated-1"), currentTimeSeconds(), "bank.example", newUuidString(), 0)));
        ASSERT_TRUE(
            vault->vaultSettings()->setPreference("generator_recipe", *secure("{\"length\":31}"), Vault::kPrimaryUuid));
    }));
    ASSERT_EQ(sync(), "sync_done") << lastData;
    setDefaultSyncRunSteps();

    vault = use(b);
    EXPECT_EQ(passwordOf(*vault, kItem), "from-a") << "the merged copy was installed";
    auto lock = vault->lock();
    std::string history;
    for (const auto& entry : vault->passwordGenerator()->getPasswordHistory())
        history += std::string(entry->password->data(), entry->password->size()) + ",";
    EXPECT_EQ(history, "generated-1,");
    auto recipe = vault->vaultSettings()->getPreference("generator_recipe", Vault::kPrimaryUuid, "", true);
    ASSERT_TRUE(recipe);
    EXPECT_EQ(std::string(recipe->data(), recipe->size()), "{\"length\":31}");
}

// Items that arrive by sync have their site icons looked up, as items added on this device do.
TEST_F(TwoDevices, ItemsThatArriveBySyncGetTheirSiteIconsLookedUp)
{
    connectBoth();
    {
        auto vault = use(a);
        ASSERT_TRUE(vault->addItem(makeLogin(kItem, "Bank", "p0", currentTimeSeconds())));
        auto lock = vault->lock();
        vault->markDirty(DirtyItemsAndFields, true);
    }
    ASSERT_EQ(sync(), "sync_done") << lastData;
    use(b);
    std::vector<int> lookups;
    const auto kept = serviceHooks().queueFavUrlFetch;
    serviceHooks().queueFavUrlFetch = [&](int reason, const nlohmann::json&) { lookups.push_back(reason); };
    const std::string end = sync();
    serviceHooks().queueFavUrlFetch = kept;
    ASSERT_EQ(end, "sync_done") << lastData;
    EXPECT_EQ(passwordOf(*VaultManager::instance().getPrimaryVault(), kItem), "p0");
    EXPECT_EQ(lookups, std::vector<int>{5});
}

TEST_F(TwoDevices, AdditionOnOneSideDeletionOnTheOther)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    {
        auto vault = use(a);
        ASSERT_TRUE(vault->addItem(makeLogin(kSecond, "Mail", "m0", currentTimeSeconds())));
    }
    {
        auto vault = use(b);
        auto lock = vault->lock();
        ASSERT_TRUE(vault->itemManager()->deleteItems({kItem}));
        vault->markDirty(DirtyItemsAndFields, true);
    }
    ASSERT_EQ(sync(), "sync_done") << lastData; // b
    use(a);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    use(b);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    for (Device* device : {&a, &b}) {
        auto vault = use(*device);
        EXPECT_EQ(passwordOf(*vault, kSecond), "m0");
        EXPECT_EQ(one(*vault, std::string("select deleted from item where uuid='") + kItem + "'"), "1");
        EXPECT_EQ(
            one(*vault, std::string("select count(*) from itemfield where item_uuid='") + kItem + "' and value!=''"),
            "0");
    }
}

TEST_F(TwoDevices, AnAttachmentAddedOnOneSideAppearsOnTheOther)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    const std::string attachment = "77777777-7777-4777-8777-777777777777";
    const std::string content(4096, 'k');
    {
        auto vault = use(a);
        auto lock = vault->lock();
        SecureMemory::ByteArray data(static_cast<int32_t>(content.size()), false);
        std::memcpy(data.data, content.data(), content.size());
        const int64_t now = currentTimeSeconds();
        Attachment record(attachment, kItem, "scan.pdf", static_cast<int32_t>(content.size()), "application/pdf", now,
                          now, 0, 1, Attachment::InFile);
        ASSERT_TRUE(vault->attachmentManager()->addAttachment(record, &data));
        vault->markDirty(DirtyAttachments, true);
    }
    ASSERT_EQ(sync(), "sync_done") << lastData;
    EXPECT_TRUE(Utility::isFile(remote.path() + "Kelvra/" + attachment + ".kelvraattach"));
    auto vault = use(b);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    ASSERT_TRUE(SyncTest::spinUntil([&] { return Utility::isFile(vault->folderPath() + attachment + ".kelvraattach"); },
                                    15000));
    SyncTest::spinFor(300);
    auto lock = vault->lock();
    auto data = vault->attachmentManager()->getAttachmentData(attachment);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->data), static_cast<size_t>(data->length)), content);
}

// A queue of attachments that needs longer than the stall time goes up whole, and the vault
// file after it, in one run: each finished file shows that the run is alive.
TEST_F(TwoDevices, AnAttachmentQueueLongerThanTheStallTimeFinishesItsRun)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    const std::vector<std::string> uuids = {
        "a1111111-1111-4111-8111-111111111111", "a2222222-2222-4222-8222-222222222222",
        "a3333333-3333-4333-8333-333333333333", "a4444444-4444-4444-8444-444444444444"};
    {
        auto vault = use(a);
        for (const auto& uuid : uuids)
            addFileAttachment(*vault, uuid, kItem, std::string(2048, uuid[1]));
    }
    auto remoteA = interpose();
    std::atomic<int> sent{0};
    remoteA->beforeUpload = [&](const std::string& path) {
        if (path.find(".kelvraattach") == std::string::npos)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        ++sent;
    };
    SyncManager::setStallSeconds(2);
    const size_t from = events()->size();
    const std::string end = sync();
    SyncManager::setStallSeconds(1800);
    ASSERT_EQ(end, "sync_done") << lastData;
    EXPECT_EQ(events()->count("sync_aborted", from), 0u);
    EXPECT_EQ(sent.load(), 4) << "each file went up once";

    auto vault = use(b);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    EXPECT_EQ(one(*vault, "select count(*) from attachment where deleted=0"), "4") << "the vault file went up";
}

// A changes its master password; B's next run cannot open the cloud copy with its own password
// and stops; with the new password typed, B takes it and the sync goes on.
TEST_F(TwoDevices, APasswordChangeOnOneSideReKeysTheOther)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    {
        auto vault = use(a);
        auto lock = vault->lock();
        ASSERT_TRUE(vault->changePassword(*secure("new-pw"), "", nullptr, -1));
        a.password = "new-pw";
    }
    ASSERT_EQ(sync(), "sync_done") << lastData;
    use(b);
    ASSERT_EQ(sync(), "sync_error") << lastData;
    EXPECT_EQ(nlohmann::json::parse(lastData)["sync_error_code_new"].get<int>() % 1000, 989);
    const size_t from = events()->size();
    const std::string reply = CloudCommandProcessor::getInstance().validateCloudMasterPassword(
        R"({"type":"master","action":"validate_master_password","data":{"vault_uuid":"primary"}})", *secure("new-pw"));
    EXPECT_EQ(nlohmann::json::parse(reply)["success"], true) << reply;
    std::pair<std::string, std::string> end;
    SyncTest::spinUntil([&] { return !(end = events()->endAfter(from)).first.empty(); }, 30000);
    EXPECT_EQ(end.first, "sync_done") << end.second;
    b.password = "new-pw";
    auto vault = use(b);
    EXPECT_EQ(passwordOf(*vault, kItem), "p0");
    // Both devices go on syncing with the one password.
    ASSERT_EQ(sync(), "sync_done") << lastData;
    use(a);
    ASSERT_EQ(sync(), "sync_done") << lastData;
}

// A row that only this device has reaches the remote even when the vault itself is clean: the
// merge wrote it into the cloud copy, and that copy goes up.
TEST_F(TwoDevices, RowsWrittenIntoTheCloudCopyGoUpFromACleanVault)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    {
        auto vault = use(a);
        // As after another device replaced the remote file: a row the remote lacks, nothing dirty.
        ASSERT_TRUE(vault->itemManager()->addItem(*makeLogin(kSecond, "Mail", "m0", currentTimeSeconds())));
        auto lock = vault->lock();
        vault->markDirty(DirtyClean, false);
    }
    ASSERT_NO_FATAL_FAILURE(uploadPasswordChange(b, "from-b", 1));
    use(a);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    auto vault = use(b);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    EXPECT_EQ(passwordOf(*vault, kSecond), "m0");
}

// After a failed run, "overwrite_cloud" sends a fresh copy of the vault with the edits made since.
TEST_F(TwoDevices, OverwriteSendsAFreshCopy)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    use(a);
    std::filesystem::remove_all(remote.path() + "Kelvra");
    ASSERT_EQ(sync(), "sync_error") << lastData;
    Utility::createDirAtPath(remote.path() + "Kelvra", false);
    {
        auto vault = VaultManager::instance().getPrimaryVault();
        ASSERT_TRUE(vault->addItem(makeLogin(kSecond, "Mail", "m0", currentTimeSeconds())));
    }
    ASSERT_EQ(sync("overwrite_cloud"), "sync_done") << lastData;
    auto vault = use(b);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    EXPECT_EQ(passwordOf(*vault, kSecond), "m0");
}

// "overwrite_cloud" of a vault with an attachment file: the file goes up before the vault file,
// and the run stays in its overwrite state while both go up.
TEST_F(TwoDevices, OverwriteSendsAttachmentsFirstInItsOwnState)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    const std::string attachment = "77777777-7777-4777-8777-777777777777";
    auto vault = use(a);
    {
        auto lock = vault->lock();
        const std::string content(4096, 'o');
        SecureMemory::ByteArray data(static_cast<int32_t>(content.size()), false);
        std::memcpy(data.data, content.data(), content.size());
        const int64_t now = currentTimeSeconds();
        Attachment record(attachment, kItem, "scan.pdf", static_cast<int32_t>(content.size()), "application/pdf", now,
                          now, 0, 1, Attachment::InFile);
        ASSERT_TRUE(vault->attachmentManager()->addAttachment(record, &data));
    }
    auto interposed = interpose();
    std::filesystem::remove_all(remote.path() + "Kelvra");
    ASSERT_EQ(sync(), "sync_error") << lastData;
    Utility::createDirAtPath(remote.path() + "Kelvra", false);
    auto manager = CloudCommandProcessor::getInstance().getSyncManager("primary");
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> uploads;
    interposed->beforeUpload = [&](const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        uploads.emplace_back(path, manager->state());
    };
    ASSERT_EQ(sync("overwrite_cloud"), "sync_done") << lastData;
    interposed->beforeUpload = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    const std::vector<std::pair<std::string, int>> expected = {
        {"/" + attachment + ".kelvraattach", SyncOverwritingCloud}, {"/vault.kelvradbsync", SyncOverwritingCloud}};
    EXPECT_EQ(uploads, expected);
}

// Another vault on the same remote stops with "sync_vault_differ"; the user's "merge anyway"
// merges the two once, and the answer is spent by that merge.
TEST_F(TwoDevices, UnrelatedVaultsMergeOnlyWhenAsked)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    Device c;
    {
        auto vault = use(c);
        ASSERT_TRUE(vault->addItem(makeLogin("99999999-9999-4999-8999-999999999999", "Own", "c0", 500)));
    }
    ASSERT_EQ(sync(), "sync_vault_differ") << lastData;
    const nlohmann::json differ = nlohmann::json::parse(lastData);
    EXPECT_TRUE(differ.contains("local_meta") && differ.contains("cloud_meta") &&
                differ.contains("cloud_password_latest"));
    ASSERT_EQ(sync("initiate_merge_database"), "sync_done") << lastData;
    auto manager = CloudCommandProcessor::getInstance().getSyncManager("primary");
    ASSERT_TRUE(manager);
    EXPECT_FALSE(manager->mergeRequested());
    EXPECT_EQ(passwordOf(*VaultManager::instance().getPrimaryVault(), kItem), "p0");
    manager.reset();
    leave(); // before the third data root goes
}

// Another device writes the remote between this run's revision check and its upload: nothing
// is sent over it; the run starts over on the new file and both devices' edits end on the remote.
// A remote that changes before every upload ends the run with 971 instead of looping.
TEST_F(TwoDevices, ARemoteChangedBetweenCheckAndUploadIsMergedAgain)
{
    TestSupport::TempDir kept;
    int64_t agreed = 0;
    int64_t secondOfB = 0;
    ASSERT_NO_FATAL_FAILURE(bUploadsUnseenByA(kept, agreed, secondOfB));
    auto interposed = interpose();
    const std::string target = remoteFile();
    const std::string fromB = kept.path() + "from-b";
    // Each run asks first for the revision, then again right before its upload.
    interposed->beforeFileMeta = [&](int call) {
        if (call == 2)
            placeRemoteFile(fromB, target, agreed + 7);
    };
    ASSERT_EQ(sync(), "sync_done") << lastData;
    EXPECT_EQ(passwordOf(*VaultManager::instance().getPrimaryVault(), kItem), "from-b");
    {
        auto vault = use(b);
        ASSERT_EQ(sync(), "sync_done") << lastData;
        EXPECT_EQ(passwordOf(*vault, kSecond), "m0") << "A's upload carried its item";
        EXPECT_EQ(passwordOf(*vault, kItem), "from-b") << "and did not undo B's edit";
    }

    {
        auto vault = use(a);
        setPassword(*vault, kSecond, "m1", currentTimeSeconds() + 2);
        auto lock = vault->lock();
        vault->markDirty(DirtyFields, true);
    }
    interposed = interpose();
    interposed->beforeFileMeta = [&](int call) {
        if (call % 2 == 0)
            placeRemoteFile(fromB, target, agreed + 100 + call);
    };
    ASSERT_EQ(sync(), "sync_error") << lastData;
    EXPECT_EQ(nlohmann::json::parse(lastData)["sync_error_code_new"].get<int>() % 1000, 971) << lastData;
    EXPECT_EQ(contentOf(target), contentOf(fromB)) << "nothing was sent over the other device's file";
    interposed->beforeFileMeta = nullptr;
}

// A file system that keeps whole seconds gives two writes within one second the same time. The
// device whose file was replaced in that second still learns of it: its next run merges the
// other device's edit in, whichever order the two uploads came in.
TEST_F(TwoDevices, TwoUploadsWithinOneSecondStayApart)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    ASSERT_NO_FATAL_FAILURE(uploadPasswordChange(a, "from-a", 1));
    const int64_t second = Utility::fileModificationTime(remoteFile());
    ASSERT_NO_FATAL_FAILURE(uploadPasswordChange(b, "from-b", 2));
    setRemoteTime(second); // B's upload, as the folder keeps it: in A's second

    auto vault = use(a);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    EXPECT_EQ(passwordOf(*vault, kItem), "from-b");
    EXPECT_NE(historyOf(*vault, kItem).find("from-a"), std::string::npos) << historyOf(*vault, kItem);
}

// B's upload lands between A's revision check and A's upload, in the same second as A's: A's
// file replaces B's. B's edit is only in B's vault then, and its next run must bring it back.
TEST_F(TwoDevices, AnUploadOverwrittenInItsOwnSecondComesBack)
{
    TestSupport::TempDir kept;
    int64_t agreed = 0;
    int64_t secondOfB = 0;
    ASSERT_NO_FATAL_FAILURE(bUploadsUnseenByA(kept, agreed, secondOfB));
    auto interposed = interpose();
    const std::string target = remoteFile();
    const std::string fromB = kept.path() + "from-b";
    interposed->beforeUpload = [&](const std::string& path) {
        if (path.find("vault.kelvradbsync") != std::string::npos)
            placeRemoteFile(fromB, target, secondOfB);
    };
    ASSERT_EQ(sync(), "sync_done") << lastData;
    interposed->beforeUpload = nullptr;
    setRemoteTime(secondOfB); // A's upload, in B's second

    {
        auto vault = use(b);
        ASSERT_EQ(sync(), "sync_done") << lastData;
        EXPECT_EQ(passwordOf(*vault, kSecond), "m0");
        EXPECT_EQ(passwordOf(*vault, kItem), "from-b");
    }
    auto vault = use(a);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    EXPECT_EQ(passwordOf(*vault, kItem), "from-b") << "B's edit reached A";
    EXPECT_EQ(passwordOf(*vault, kSecond), "m0");
}

// A "merge anyway" answer is for the copy the user was shown. When another vault's file replaces
// it before the merged copy goes up, the run starts over and that file is checked again.
TEST_F(TwoDevices, TheMergeAnswerDoesNotCoverAFileThatReplacedTheRemote)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    TestSupport::TempDir kept, otherRemote;
    Device d;
    {
        auto vault = use(d);
        ASSERT_TRUE(vault->addItem(makeLogin("88888888-8888-4888-8888-888888888888", "Other", "d0", 400)));
    }
    const nlohmann::json shared = account;
    account = {{"auth_result_url", otherRemote.path()}};
    ASSERT_EQ(sync(), "sync_done") << lastData;
    ASSERT_TRUE(Utility::copyFile(otherRemote.path() + "Kelvra/vault.kelvradbsync", kept.path() + "other", false));
    account = shared;

    Device c;
    {
        auto vault = use(c);
        ASSERT_TRUE(vault->addItem(makeLogin("99999999-9999-4999-8999-999999999999", "Own", "c0", 500)));
    }
    ASSERT_EQ(sync(), "sync_vault_differ") << lastData;
    auto interposed = interpose();
    const std::string target = remoteFile();
    const std::string other = kept.path() + "other";
    const int64_t replaced = Utility::fileModificationTime(target) + 9;
    interposed->beforeFileMeta = [&](int call) {
        if (call == 1)
            placeRemoteFile(other, target, replaced);
    };
    EXPECT_EQ(sync("initiate_merge_database"), "sync_vault_differ") << lastData;
    auto vault = VaultManager::instance().getPrimaryVault();
    EXPECT_EQ(passwordOf(*vault, kItem), "p0") << "the answered copy was merged";
    EXPECT_EQ(passwordOf(*vault, "88888888-8888-4888-8888-888888888888"), "<none>")
        << "the file that replaced it was not";
    interposed->beforeFileMeta = nullptr;
    leave(); // before the other data roots go
}

// The same two devices against a real WebDAV server: Apache httpd with mod_dav on 127.0.0.1,
// started for this test in a folder of its own.
// Both devices change the vault round after round while the remote fails about one call in three
// (errors, answers that are no JSON, downloads cut short, uploads whose answer is lost), and
// while the remote changes between a run's revision check and its upload. Once the remote
// behaves again, both devices hold every change either of them acknowledged: items, field
// values (current or in the history), attachments byte for byte, tags and trash states.
TEST_F(TwoDevices, NothingAcknowledgedIsLostToAFaultyRemote)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    std::map<Device*, std::shared_ptr<SyncTest::FaultyRemote>> remotes;
    int faults = 0;
    const auto faultyManager = [&](Device& device, unsigned seed) {
        CloudCommandProcessor& processor = CloudCommandProcessor::getInstance();
        if (auto old = processor.removeSyncManager("primary"))
            old->stop();
        auto faulty = std::make_shared<SyncTest::FaultyRemote>(SyncUtils::createRemote(cloudId, account.dump()), seed);
        if (remotes[&device])
            faults += remotes[&device]->faults;
        remotes[&device] = faulty;
        auto vault = VaultManager::instance().getPrimaryVault();
        ASSERT_TRUE(processor.addSyncManager("primary", SyncManager::create("primary", vault->folderPath(), faulty)));
    };

    std::vector<std::pair<std::string, std::string>> items; // uuid, password
    std::vector<std::string> edits, trashed, tagged;
    std::map<std::string, std::string> attachments; // uuid, content
    TestSupport::TempDir kept;
    const int rounds = 12;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Device& device = round % 2 ? b : a;
        auto vault = use(device);
        const std::string n = std::to_string(round);
        switch (round % 4) {
        case 0: {
            const std::string uuid = "c0000000-0000-4000-8000-" + std::string(12 - n.size(), '0') + n;
            ASSERT_TRUE(vault->addItem(makeLogin(uuid, "Item " + n, "secret-" + n, currentTimeSeconds())));
            items.push_back({uuid, "secret-" + n});
            break;
        }
        case 1: {
            setPassword(*vault, kItem, "edit-" + n, currentTimeSeconds());
            auto lock = vault->lock();
            vault->markDirty(DirtyFields, true);
            edits.push_back("edit-" + n);
            break;
        }
        case 2: {
            const std::string uuid = "a0000000-0000-4000-8000-" + std::string(12 - n.size(), '0') + n;
            const std::string content(3000 + round, static_cast<char>('a' + round));
            addFileAttachment(*vault, uuid, kItem, content);
            attachments[uuid] = content;
            break;
        }
        default: {
            // Only an item this device has by now can be trashed here.
            std::string item;
            for (const auto& added : items)
                if (one(*vault, "select count(*) from item where trashed=0 and uuid='" + added.first + "'") == "1")
                    item = added.first;
            auto lock = vault->lock();
            if (!item.empty()) {
                ASSERT_TRUE(vault->itemManager()->markItemsTrashed({item}, 1));
                trashed.push_back(item);
            }
            ASSERT_TRUE(vault->folderManager()->addItemToFolder(kItem, "tag-" + n, currentTimeSeconds()));
            vault->markDirty(DirtyItemsAndFields, true);
            tagged.push_back("tag-" + n);
            break;
        }
        }
        faultyManager(device, 1000u + static_cast<unsigned>(round));
        // Every other round the remote file is written again between this run's revision check and
        // the check right before its upload, as an upload of another device would: the revision
        // changes under the run.
        if (round % 2 == 1 && Utility::isFile(remoteFile())) {
            const int64_t seen = Utility::fileModificationTime(remoteFile());
            ASSERT_TRUE(Utility::copyFile(remoteFile(), kept.path() + "newer", false));
            const std::string newer = kept.path() + "newer";
            const std::string target = remoteFile();
            remotes[&device]->beforeFileMeta = [newer, target, seen](int call) {
                if (call == 2)
                    placeRemoteFile(newer, target, seen + 37);
            };
        }
        sync(); // a run may fail: what it was given stays to be sent
        sync();
    }
    for (auto& entry : remotes)
        faults += entry.second->faults;
    EXPECT_GT(faults, 10) << "the remote failed often enough to matter";
    EXPECT_FALSE(trashed.empty());

    // The remote behaves again: two rounds on each device bring both to one state.
    for (int pass = 0; pass < 2; ++pass)
        for (Device* device : {&a, &b}) {
            use(*device);
            EXPECT_EQ(sync(), "sync_done") << lastData;
        }
    for (Device* device : {&a, &b}) {
        SCOPED_TRACE(device == &a ? "device a" : "device b");
        auto vault = use(*device);
        for (const auto& item : items)
            EXPECT_EQ(passwordOf(*vault, item.first), item.second);
        const std::string current = passwordOf(*vault, kItem);
        const std::string history = historyOf(*vault, kItem);
        for (const auto& edit : edits)
            EXPECT_TRUE(current == edit || history.find(edit) != std::string::npos) << edit << " in " << history;
        for (const auto& uuid : trashed)
            EXPECT_EQ(one(*vault, "select trashed,deleted from item where uuid='" + uuid + "'"), "1|0");
        for (const auto& tag : tagged)
            EXPECT_EQ(one(*vault, "select deleted from folder_items where folder_uuid='" + tag + "'"), "0");
        for (const auto& attachment : attachments) {
            const std::string file = vault->folderPath() + attachment.first + ".kelvraattach";
            EXPECT_TRUE(SyncTest::spinUntil([&] { return Utility::isFile(file); }, 15000)) << attachment.first;
            SyncTest::spinFor(200);
            auto lock = vault->lock();
            auto data = vault->attachmentManager()->getAttachmentData(attachment.first);
            ASSERT_TRUE(data) << attachment.first;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->data), static_cast<size_t>(data->length)),
                      attachment.second);
        }
    }
}

// The child half of the test below: in the data folder it is given, it adds one item after
// another and syncs after each, printing each item once the vault has stored it, until it is
// killed.
TEST_F(TwoDevices, ChildAddsAndSyncsUntilKilled)
{
    const char* root = std::getenv("KELVRA_KILLED_ROOT");
    if (!root)
        GTEST_SKIP() << "run by AKilledDeviceLosesNothingItAcknowledged";
    Utility::setDeletionRoot(root);
    Config::getInstance().setRootPath(root);
    VaultManager& vaults = VaultManager::instance();
    vaults.loadPrimaryVault(root);
    ASSERT_EQ(vaults.unlockPrimaryVault(*secure("pw"), nullptr), OpenResult::Ready);
    ASSERT_TRUE(vaults.openOrCreateSecureSettings());
    CloudCommandProcessor::getInstance().initSyncManagers();
    auto vault = vaults.getPrimaryVault();
    for (int i = 0;; ++i) {
        const std::string uuid = std::string(std::getenv("KELVRA_KILLED_PREFIX")) + "-4000-8000-" +
                                 std::string(12 - std::to_string(i).size(), '0') + std::to_string(i);
        ASSERT_TRUE(vault->addItem(makeLogin(uuid, "Killed " + std::to_string(i), "k" + uuid, currentTimeSeconds())));
        {
            auto lock = vault->lock();
            vault->markDirty(DirtyItemsAndFields, true);
        }
        std::printf("ACK %s\n", uuid.c_str());
        std::fflush(stdout);
        const size_t from = events()->size();
        cloud("sync_now", {{"vault_uuid", "primary"}});
        SyncTest::spinUntil([&] { return !events()->endAfter(from).first.empty(); }, 2000 + (i % 3) * 400);
    }
}

// A device killed (SIGKILL) at any point of its runs keeps every item it stored, its vault opens
// and passes the integrity check, and its next run brings everything to the other device.
TEST_F(TwoDevices, AKilledDeviceLosesNothingItAcknowledged)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    use(a);
    leave();
    std::vector<std::string> acknowledged;
    const int lives = 4;
    for (int life = 0; life < lives; ++life) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=TwoDevices.ChildAddsAndSyncsUntilKilled";
        std::vector<char*> argv = {self.data(), filter.data(), nullptr};
        std::vector<std::string> variables = {"KELVRA_KILLED_ROOT=" + a.root.path(),
                                              "KELVRA_KILLED_PREFIX=d000000" + std::to_string(life) + "-0000"};
        std::vector<char*> environment;
        for (auto& v : variables)
            environment.push_back(v.data());
        for (char** e = environ; *e; ++e)
            environment.push_back(*e);
        environment.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environment.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string output;
        std::thread reader([&] {
            char buffer[256];
            ssize_t n;
            while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
                output.append(buffer, static_cast<size_t>(n));
        });
        // Killed at a different point of its runs each life.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500 + 1300 * life));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        reader.join();
        ::close(out[0]);
        EXPECT_TRUE(WIFSIGNALED(status)) << output;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("ACK ", 0) == 0)
                acknowledged.push_back(line.substr(4));
    }
    ASSERT_GE(acknowledged.size(), static_cast<size_t>(lives));

    {
        auto vault = use(a);
        EXPECT_EQ(vault->checkIntegrity(), 2);
        for (const auto& uuid : acknowledged)
            EXPECT_EQ(passwordOf(*vault, uuid), "k" + uuid);
        EXPECT_EQ(sync(), "sync_done") << lastData;
    }
    auto vault = use(b);
    EXPECT_EQ(sync(), "sync_done") << lastData;
    for (const auto& uuid : acknowledged)
        EXPECT_EQ(passwordOf(*vault, uuid), "k" + uuid);
    EXPECT_EQ(passwordOf(*vault, kItem), "p0");
}

class TwoDevicesOverWebDAV : public TwoDevices {
protected:
    void SetUp() override
    {
        if (!Utility::isFile("/usr/sbin/apache2"))
            GTEST_SKIP() << "apache2 is not installed";
        TwoDevices::SetUp();
        server = std::make_unique<AdapterTest::Apache>();
        cloudId = RemoteWebDAV;
        account = {{"auth_info",
                    {{"url", server->origin() + "/digest"},
                     {"username", "u"},
                     {"password", "p"},
                     {"bypass_SSL_cert", false},
                     {"type", "2"}}},
                   {"cloud", "WebDAV"},
                   {"cloud_id", RemoteWebDAV},
                   {"result", true}};
    }
    void TearDown() override
    {
        if (!server)
            return;
        TwoDevices::TearDown();
        server.reset();
    }
    std::string serverFile(const std::string& name) const { return server->folder("digest") + "Kelvra/" + name; }

    std::unique_ptr<AdapterTest::Apache> server;
};

TEST_F(TwoDevicesOverWebDAV, EditsAndAnAttachmentReachTheOtherDevice)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    EXPECT_TRUE(Utility::isFile(serverFile("vault.kelvradbsync")));
    EXPECT_EQ(passwordOf(*VaultManager::instance().getPrimaryVault(), kItem), "p0");

    const std::string attachment = "77777777-7777-4777-8777-777777777777";
    const std::string content(4096, 'w');
    const int64_t now = currentTimeSeconds();
    {
        auto vault = use(a);
        setPassword(*vault, kItem, "from-a", now + 1);
        auto lock = vault->lock();
        SecureMemory::ByteArray data(static_cast<int32_t>(content.size()), false);
        std::memcpy(data.data, content.data(), content.size());
        Attachment record(attachment, kItem, "scan.pdf", static_cast<int32_t>(content.size()), "application/pdf", now,
                          now, 0, 1, Attachment::InFile);
        ASSERT_TRUE(vault->attachmentManager()->addAttachment(record, &data));
        vault->markDirty(DirtyFields | DirtyAttachments, true);
    }
    {
        auto vault = use(b);
        setPassword(*vault, kItem, "from-b", now + 2);
        ASSERT_TRUE(vault->addItem(makeLogin(kSecond, "Mail", "m0", now)));
        auto lock = vault->lock();
        vault->markDirty(DirtyItemsAndFields, true);
    }
    use(a);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    EXPECT_TRUE(Utility::isFile(serverFile(attachment + ".kelvraattach")));
    use(b);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    use(a);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    for (Device* device : {&a, &b}) {
        auto vault = use(*device);
        EXPECT_EQ(passwordOf(*vault, kItem), "from-b");
        EXPECT_NE(historyOf(*vault, kItem).find("from-a"), std::string::npos) << historyOf(*vault, kItem);
        EXPECT_EQ(passwordOf(*vault, kSecond), "m0");
    }
    auto vault = use(b);
    ASSERT_EQ(sync(), "sync_done") << lastData;
    ASSERT_TRUE(SyncTest::spinUntil([&] { return Utility::isFile(vault->folderPath() + attachment + ".kelvraattach"); },
                                    15000));
    SyncTest::spinFor(300);
    auto lock = vault->lock();
    auto data = vault->attachmentManager()->getAttachmentData(attachment);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->data), static_cast<size_t>(data->length)), content);
}

// Over WebDAV: a deletion on one device reaches the other, and a master password changed on the
// other is taken over once typed, after which both devices sync on with it.
TEST_F(TwoDevicesOverWebDAV, ADeletionAndAPasswordChangeReachTheOtherDevice)
{
    connectBoth([](Vault& v) {
        ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0")));
        ASSERT_TRUE(v.addItem(makeLogin(kSecond, "Mail", "m0")));
    });
    {
        auto vault = use(a);
        auto lock = vault->lock();
        ASSERT_TRUE(vault->itemManager()->deleteItems({kItem}));
        vault->markDirty(DirtyItemsAndFields, true);
    }
    ASSERT_EQ(sync(), "sync_done") << lastData;
    {
        auto vault = use(b);
        ASSERT_EQ(sync(), "sync_done") << lastData;
        EXPECT_EQ(one(*vault, std::string("select deleted from item where uuid='") + kItem + "'"), "1");
        EXPECT_EQ(passwordOf(*vault, kItem), "<none>");
        auto lock = vault->lock();
        ASSERT_TRUE(vault->changePassword(*secure("new-pw"), "", nullptr, -1));
        b.password = "new-pw";
    }
    ASSERT_EQ(sync(), "sync_done") << lastData;
    use(a);
    ASSERT_EQ(sync(), "sync_error") << lastData;
    EXPECT_EQ(nlohmann::json::parse(lastData)["sync_error_code_new"].get<int>() % 1000, 989) << lastData;
    const size_t from = events()->size();
    const std::string reply = CloudCommandProcessor::getInstance().validateCloudMasterPassword(
        R"({"type":"master","action":"validate_master_password","data":{"vault_uuid":"primary"}})", *secure("new-pw"));
    EXPECT_EQ(nlohmann::json::parse(reply)["success"], true) << reply;
    std::pair<std::string, std::string> end;
    SyncTest::spinUntil([&] { return !(end = events()->endAfter(from)).first.empty(); }, 30000);
    EXPECT_EQ(end.first, "sync_done") << end.second;
    a.password = "new-pw";
    for (Device* device : {&a, &b}) {
        auto vault = use(*device);
        ASSERT_EQ(sync(), "sync_done") << lastData;
        EXPECT_EQ(passwordOf(*vault, kSecond), "m0");
        EXPECT_EQ(one(*vault, std::string("select deleted from item where uuid='") + kItem + "'"), "1");
    }
}

// Over WebDAV: the server dies (SIGKILL) as A's run is about to upload, and comes back on the
// same port and folder. The run ends in an error, not in success; the next runs carry every
// change A had acknowledged to B, values exact, and A's vault keeps them.
TEST_F(TwoDevicesOverWebDAV, AServerKilledAndRestartedMidRunLosesNothingAcknowledged)
{
    connectBoth([](Vault& v) { ASSERT_TRUE(v.addItem(makeLogin(kItem, "Bank", "p0"))); });
    {
        auto vault = use(a);
        setPassword(*vault, kItem, "from-a", currentTimeSeconds() + 1);
        ASSERT_TRUE(vault->addItem(makeLogin(kSecond, "Mail", "m0", currentTimeSeconds())));
        auto lock = vault->lock();
        vault->markDirty(DirtyItemsAndFields, true);
    }
    const std::string before = contentOf(serverFile("vault.kelvradbsync"));
    auto interposed = interpose();
    std::atomic<int> kills{0};
    interposed->beforeUpload = [&](const std::string&) {
        if (kills++ == 0)
            server->kill();
    };
    ASSERT_EQ(sync(), "sync_error") << lastData;
    EXPECT_EQ(kills.load(), 1) << "the run stopped at its first failed upload";
    interposed->beforeUpload = nullptr;
    EXPECT_EQ(contentOf(serverFile("vault.kelvradbsync")), before) << "nothing half-written on the server";

    server->restart();
    {
        auto vault = use(a);
        ASSERT_EQ(sync(), "sync_done") << lastData;
        EXPECT_EQ(passwordOf(*vault, kItem), "from-a");
        EXPECT_EQ(passwordOf(*vault, kSecond), "m0");
    }
    {
        auto vault = use(b);
        ASSERT_EQ(sync(), "sync_done") << lastData;
        EXPECT_EQ(passwordOf(*vault, kItem), "from-a");
        EXPECT_NE(historyOf(*vault, kItem).find("p0"), std::string::npos) << historyOf(*vault, kItem);
        EXPECT_EQ(passwordOf(*vault, kSecond), "m0");
    }
    auto vault = use(a);
    EXPECT_EQ(passwordOf(*vault, kItem), "from-a");
    EXPECT_EQ(passwordOf(*vault, kSecond), "m0");
}

} // namespace
