// The sync manager of a vault over two folders, the data root and a folder remote: states,
// scheduling, abort and restart, the stall watch, disabling, and the registry of the command entry.
#include "SyncTestSupport.h"

#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "settings/SecureSettings.h"
#include "sync/CloudCommandProcessor.h"
#include "sync/CloudCommands.h"
#include "sync/CloudManager.h"
#include "sync/SyncManager.h"
#include "sync/SyncRun.h"
#include "sync/SyncRunSteps.h"
#include "sync/SyncTasks.h"
#include "sync/SyncUtils.h"
#include "sync/adapter/BoxAdaptor.h"
#include "utils/Config.h"
#include "utils/SecureString.h"
#include "utils/Timer.h"
#include "utils/Utility.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <thread>

using namespace Kelvra;
using SyncTest::FakeAdaptor;
using SyncTest::spinFor;
using SyncTest::spinUntil;

namespace {

struct SyncEvent {
    std::string name, data, vault;
    bool onAppThread;
};

class SyncEvents : public INMSubscriber {
public:
    void notify(const std::string& name, const std::string& type, const std::string& data, std::string vault) override
    {
        if (type != "sync")
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({name, data, vault, SyncTest::onApplicationThread()});
    }
    void notifySecure(const std::string&, const std::string&, const SecureString&, std::string) override {}
    void notifyHelper(const std::string&, const std::string&, const std::string&) override {}
    std::vector<SyncEvent> take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(events_);
    }
    std::vector<std::string> names()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> n;
        for (const auto& e : events_)
            n.push_back(e.name);
        return n;
    }
    bool has(const std::string& name)
    {
        for (const auto& n : names())
            if (n == name)
                return true;
        return false;
    }

private:
    std::mutex mutex_;
    std::vector<SyncEvent> events_;
};

std::shared_ptr<SyncEvents> events()
{
    static std::shared_ptr<SyncEvents> log = [] {
        auto l = std::make_shared<SyncEvents>();
        NotificationManager::instance().addSubscriber(l);
        return l;
    }();
    return log;
}

class CountingSteps : public SyncRunSteps {
public:
    void mergeAndContinue(SyncManager& m, const std::string&) override
    {
        ++merges;
        m.finishSync(true);
    }
    bool resumeSyncFromCopyLocalToCloud(SyncManager&) override { return ++firstUploads, false; }
    bool overwriteCloudWithLocal(SyncManager&) override { return false; }
    bool startMerge(SyncManager&) override { return false; }
    int merges = 0, firstUploads = 0;
};

class Sync : public ::testing::Test {
protected:
    void SetUp() override
    {
        events()->take();
        Utility::setDeletionRoot(root.path());
        Config::getInstance().setRootPath(root.path());
        VaultManager& vaults = VaultManager::instance();
        vaults.reset();
        vaults.loadPrimaryVault(root.path());
        primary = vaults.createPrimaryVault("Main", *makeSecureString("pw"), "", nullptr, 1000);
        ASSERT_TRUE(primary);
        ASSERT_TRUE(vaults.openOrCreateSecureSettings());
        markClean();
        SyncManager::setStallSeconds(1800);
        setSyncRunSteps(nullptr);
    }
    void TearDown() override
    {
        if (fake)
            fake->release();
        manager.reset();
        CloudCommandProcessor::getInstance().resetSyncManagers();
        waitForSyncTasks();
        spinFor(200);
        setSyncRunSteps(nullptr);
        SecureSettings::instance().close();
        VaultManager::instance().reset();
        Config::getInstance().setRootPath("");
        Utility::setDeletionRoot("");
    }
    void markClean()
    {
        auto lock = primary->lock();
        primary->markDirty(DirtyClean, false);
    }
    std::shared_ptr<RemoteAdaptor> folderRemote()
    {
        return SyncUtils::createRemote(8, nlohmann::json{{"auth_result_url", remote.path()}}.dump());
    }
    void useFake()
    {
        fake = std::make_shared<FakeAdaptor>(RemoteFolder, "folder");
        manager = SyncManager::create("primary", primary->folderPath(), fake);
    }
    bool waitFor(const std::string& name, int ms = 15000)
    {
        return spinUntil([&] { return events()->has(name); }, ms);
    }

    TestSupport::TempDir root, remote;
    VaultManager::VaultPtr primary;
    std::shared_ptr<FakeAdaptor> fake;
    std::shared_ptr<SyncManager> manager;
};

// Unchanged on both sides: the run ends after the revision check.
TEST_F(Sync, ARunWithNothingChangedEndsDone)
{
    useFake();
    manager->cloudManager()->setMetaString("revision", "r1");
    fake->script("getFileMeta", {R"({"revision":"r1","error_state":4})"});
    manager->scheduleSync(0);
    ASSERT_TRUE(waitFor("sync_done"));
    const auto got = events()->take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "sync_started");
    EXPECT_EQ(got[0].data, R"({"cloud_id":8})");
    const auto done = nlohmann::json::parse(got[1].data);
    EXPECT_EQ(done.size(), 2u);
    EXPECT_EQ(done["sync_last_done_time"], done["sync_last_attempt_time"]);
    EXPECT_EQ(manager->state(), SyncIdle);
    for (const auto& e : got) {
        EXPECT_TRUE(e.onAppThread) << e.name;
        EXPECT_EQ(e.vault, "primary");
    }
}

// A run that needs the merge, which is not there, fails; it never reports done.
TEST_F(Sync, WithoutTheMergeAChangedVaultEndsInAnError)
{
    useFake();
    {
        auto lock = primary->lock();
        primary->markDirty(DirtyItems, false);
    }
    fake->script("getFileMeta", {R"({"revision":"r2"})"});
    fake->script("download", {R"({"revision":"r2"})"});
    manager->scheduleSync(0);
    ASSERT_TRUE(waitFor("sync_error"));
    EXPECT_FALSE(events()->has("sync_done"));
    EXPECT_EQ(manager->state(), SyncError);
    EXPECT_EQ(nlohmann::json::parse(manager->syncErrorInfo())["sync_error_code_new"], 815996);

    // With the merge's steps installed the same run goes through them.
    auto steps = std::make_shared<CountingSteps>();
    setSyncRunSteps(steps);
    events()->take();
    manager->scheduleSync(0);
    ASSERT_TRUE(waitFor("sync_done"));
    EXPECT_EQ(steps->merges, 1);
}

// A cloud copy that took this device's password must go up: a failed run does not drop that,
// and a clean merge afterwards still sends it (here it cannot be packed, so the run fails).
TEST_F(Sync, ARekeyedCloudCopyStaysMarkedUntilItGoesUp)
{
    useFake();
    manager->setCloudCopyRekeyed();
    manager->setState(SyncMerging);
    MergeRunSteps::handleRealSyncResult(*manager, R"({"sync_error_code_new":809996})");
    ASSERT_EQ(manager->state(), SyncError);
    events()->take();
    manager->setState(SyncMerging);
    MergeRunSteps::handleRealSyncResult(*manager, R"({"real_sync_result":1})");
    EXPECT_TRUE(events()->has("sync_error")) << "the re-keyed copy was not sent";
    EXPECT_FALSE(events()->has("sync_done"));

    // Another account takes no copy made for the old one.
    manager->updateAuthentication("{}");
    events()->take();
    manager->setState(SyncMerging);
    MergeRunSteps::handleRealSyncResult(*manager, R"({"real_sync_result":1})");
    EXPECT_TRUE(events()->has("sync_done"));
}

// The "merge anyway" answer is spent only by a run that merged and ended well.
TEST_F(Sync, TheMergeAnywayAnswerOutlivesRunsThatDidNotMerge)
{
    useFake();
    manager->setMergeRequested();
    manager->setState(SyncMerging);
    MergeRunSteps::handleRealSyncResult(*manager, R"({"sync_error_code_new":809996})");
    EXPECT_TRUE(manager->mergeRequested()) << "a failed merge is tried again with the answer";

    manager->cloudManager()->setMetaString("revision", "r1");
    fake->script("getFileMeta", {R"({"revision":"r1","error_state":4})"});
    events()->take();
    manager->scheduleSync(0);
    ASSERT_TRUE(waitFor("sync_done"));
    EXPECT_TRUE(manager->mergeRequested()) << "a run with nothing to merge does not spend it";

    manager->setState(SyncMerging);
    MergeRunSteps::handleRealSyncResult(*manager, R"({"real_sync_result":1})");
    EXPECT_FALSE(manager->mergeRequested());
}

// Another account: the copy agreed with the old one is no base for merges with the new one, and
// no answer given for the old account's copy holds for it.
TEST_F(Sync, AnAccountChangeDropsTheAgreedCopyAndTheMergeAnswer)
{
    useFake();
    CloudManager* cloud = manager->cloudManager();
    std::ofstream(cloud->cloudDatabasePath()) << "agreed database";
    std::ofstream(cloud->cloudMetaPath()) << "{}";
    cloud->keepMergeBase();
    const std::string base = cloud->syncFolder() + cloud->mergeBaseName();
    ASSERT_TRUE(Utility::isFile(base + ".kelvradb"));
    manager->setMergeRequested();
    // A merge with the old account's copy is under way.
    manager->setState(SyncMerging);
    EXPECT_TRUE(manager->updateAuthentication(R"({"auth_info":{"access_token":"t2"}})"));
    EXPECT_EQ(fake->authentication, R"({"auth_info":{"access_token":"t2"}})");
    EXPECT_FALSE(Utility::isFile(base + ".kelvradb"));
    EXPECT_FALSE(Utility::isFile(base + ".json"));
    EXPECT_FALSE(manager->mergeRequested());
    MergeRunSteps::handleRealSyncResult(*manager, R"({"real_sync_result":1})");
    EXPECT_TRUE(events()->has("sync_aborted")) << "its result is dropped";
    EXPECT_FALSE(events()->has("sync_done"));
}

// "Merge anyway" answers for the copy the user was shown; a copy of a later revision of the
// remote is checked for relation again.
TEST_F(Sync, TheMergeAnswerHoldsOnlyForTheCopyItWasGivenFor)
{
    useFake();
    manager->cloudManager()->setMetaString("download_revision", "r1");
    manager->setMergeRequested();
    EXPECT_TRUE(manager->mergeRequestedFor("r1"));
    EXPECT_TRUE(manager->mergeRequested()) << "asking does not spend it";
    EXPECT_FALSE(manager->mergeRequestedFor("r2"));
    EXPECT_FALSE(manager->mergeRequestedFor("r1")) << "an answer for an older copy is gone";
}

// The uploaded file must become the sync folder's copy of the new revision; when it cannot, the
// run fails and the revision is not taken, so the next run fetches the file.
TEST_F(Sync, AnUploadWhoseCopyCannotBeKeptFails)
{
    useFake();
    setDefaultSyncRunSteps();
    fake->script("getFileMeta", {R"({"error_code":404,"error_state":4})"});
    fake->script("upload", {R"({"revision":"r2","error_state":5})"});
    CloudManager* cloud = manager->cloudManager();
    ASSERT_TRUE(Utility::createDirAtPath(cloud->syncFilePath(), false));
    std::ofstream(cloud->syncFilePath() + "/in-the-way") << "x";
    manager->scheduleSync(0);
    ASSERT_TRUE(waitFor("sync_error"));
    EXPECT_FALSE(events()->has("sync_done"));
    bool uploaded = false;
    for (const auto& call : fake->calls())
        uploaded = uploaded || call.operation == "upload";
    EXPECT_TRUE(uploaded);
    EXPECT_EQ(cloud->getMetaString("revision"), "");
}

TEST_F(Sync, AMissingRemoteFileAfterEarlierSyncsStopsTheVault)
{
    manager = SyncManager::create("primary", primary->folderPath(), folderRemote());
    manager->cloudManager()->setMetaString("revision", "1700000000");
    manager->scheduleSync(0);
    ASSERT_TRUE(waitFor("sync_cloud_empty"));
    const auto got = events()->take();
    EXPECT_EQ(nlohmann::json::parse(got.back().data)["sync_error_code_new"], 802985);
    EXPECT_EQ(manager->state(), SyncCloudEmpty);
    EXPECT_TRUE(manager->isError());
}

TEST_F(Sync, AGoneRemoteFolderIsAnErrorThatIsRetried)
{
    manager = SyncManager::create("primary", primary->folderPath(), folderRemote());
    std::filesystem::remove_all(remote.path() + "Kelvra");
    const std::size_t before = Timer::get_shared_instance().pendingCalls();
    manager->scheduleSync(0);
    ASSERT_TRUE(waitFor("sync_error"));
    const auto error = nlohmann::json::parse(events()->take().back().data);
    EXPECT_EQ(error["sync_error_code_new"], 804977);
    EXPECT_EQ(error["cloud_id"], 8);
    EXPECT_GT(manager->lastAttemptTime(), 0) << "a failed attempt is an attempt";
    // Rescheduled after the default delay.
    EXPECT_EQ(Timer::get_shared_instance().pendingCalls(), before + 1);
}

TEST_F(Sync, ALockedVaultIsTriedAgainLaterWithoutEvents)
{
    useFake();
    primary->close();
    manager->scheduleSync(0);
    spinFor(400);
    EXPECT_TRUE(events()->take().empty());
    EXPECT_EQ(manager->state(), SyncIdle);
    EXPECT_TRUE(fake->calls().empty());
}

TEST_F(Sync, SchedulingKeepsOnePendingStart)
{
    useFake();
    Timer& timer = Timer::get_shared_instance();
    const std::size_t before = timer.pendingCalls();
    manager->scheduleSync(-1);
    manager->scheduleSync(-1);
    manager->scheduleSync(300);
    spinFor(50);
    EXPECT_EQ(timer.pendingCalls(), before + 1);
    EXPECT_FALSE(manager->requestAbort(5)); // idle: nothing to stop
    EXPECT_EQ(manager->state(), SyncIdle);
}

// A schedule during a run stops it at its next hand-off and restarts it after the rest of the delay.
TEST_F(Sync, AScheduleDuringARunAbortsAndRestartsIt)
{
    useFake();
    fake->hold();
    manager->scheduleSync(0);
    ASSERT_TRUE(spinUntil([&] { return fake->waitingCalls() == 1; }, 10000));
    EXPECT_EQ(manager->state(), SyncRequestingLatest);
    std::thread([&] { manager->scheduleSync(2); }).join(); // from a command thread
    spinFor(50);
    fake->release();
    ASSERT_TRUE(waitFor("sync_aborted"));
    EXPECT_EQ(manager->state(), SyncAborted);
    events()->take();
    ASSERT_TRUE(waitFor("sync_started", 10000));
    for (const auto& e : events()->take())
        EXPECT_TRUE(e.onAppThread) << e.name;
}

// A run whose result never comes is abandoned, and its late result is dropped.
TEST_F(Sync, AStalledRunIsAbandoned)
{
    SyncManager::setStallSeconds(1);
    useFake();
    fake->hold();
    manager->scheduleSync(0);
    ASSERT_TRUE(spinUntil([&] { return fake->waitingCalls() == 1; }, 10000));
    ASSERT_TRUE(waitFor("sync_aborted", 10000));
    EXPECT_EQ(manager->state(), SyncAborted);
    EXPECT_FALSE(manager->isRunning());
    events()->take();
    fake->release();
    waitForSyncTasks();
    spinFor(300);
    EXPECT_TRUE(events()->take().empty());
    EXPECT_EQ(manager->state(), SyncAborted);
}

TEST_F(Sync, ADisabledManagerNeverRunsAndItsFolderIsGone)
{
    useFake();
    const std::string folder = manager->cloudManager()->syncFolder();
    ASSERT_TRUE(Utility::isFile(folder + "syncmeta.db"));
    manager->disable();
    manager->scheduleSync(0);
    spinFor(400);
    EXPECT_TRUE(events()->take().empty());
    EXPECT_TRUE(fake->calls().empty());
    EXPECT_FALSE(Utility::pathExists(folder));
}

class Registry : public Sync {
protected:
    CloudCommandProcessor& processor = CloudCommandProcessor::getInstance();
    SecureSettings& settings = SecureSettings::instance();
};

TEST_F(Registry, ManagersComeFromTheVaultsSyncSetting)
{
    const std::string account = nlohmann::json{{"auth_result_url", remote.path()}}.dump();
    settings.setIntForKey("sync_enabled", 8, "primary");
    settings.setVaultUserInfo(SecureString(account.data(), account.size()), "primary");
    processor.initSyncManagers();
    auto held = processor.getSyncManager("primary");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->getRemoteType(), 8);

    // Later runs only schedule what is held.
    processor.resetSyncManagers();
    EXPECT_FALSE(processor.getSyncManager("primary"));
    processor.initSyncManagers();
    ASSERT_TRUE(processor.getSyncManager("primary"));
    settings.setIntForKey("sync_enabled", 1, "primary");
    processor.initSyncManagers();
    EXPECT_TRUE(processor.getSyncManager("primary"));
}

TEST_F(Registry, VaultsWithoutAnAdaptor)
{
    // A build without the Box adaptor: its id still names one, so the account is kept.
    SyncUtils::registerRemoteKind(RemoteBox, {});
    const struct {
        int type;
        bool keepsAccount;
    } cases[] = {{1, true}, {7, false}, {11, false}, {6, true}};
    for (const auto& c : cases) {
        processor.resetSyncManagers();
        settings.setIntForKey("sync_enabled", c.type, "primary");
        settings.setVaultUserInfo(SecureString("{}"), "primary");
        processor.initSyncManagers();
        EXPECT_FALSE(processor.getSyncManager("primary")) << c.type;
        const auto account = settings.getVaultUserInfo("primary");
        EXPECT_EQ(account && !account->empty(), c.keepsAccount) << c.type;
        EXPECT_EQ(settings.intForKey("sync_enabled", 0, "primary"), c.keepsAccount ? c.type : 0) << c.type;
    }
    SyncUtils::registerRemoteKind(RemoteBox, {[] { return std::make_shared<BoxAdaptor>(); }, &BoxAdaptor::getAuthLink,
                                              &BoxAdaptor::getUserInformation});
    processor.scheduleSyncForVault("0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a61"); // no manager: nothing
}

TEST(CloudCommands, MalformedCommandsGetErrorReplies)
{
    CloudCommandProcessor& processor = CloudCommandProcessor::getInstance();
    // The processor is shared by the whole binary: other tests install the sync commands, so the
    // answers are those of the installed table whichever test ran first.
    installSyncCommands(processor);
    const struct {
        std::string command, error;
    } cases[] = {
        {R"({"type":"sync","action":"get_sync"})", "Data is not valid object"},
        {R"({"action":"get_sync","data":{}})", "Input must include -action- and -type- keys."},
        {R"({"type":"cloud","action":"x","data":{}})", "Unknown Value:'cloud' for key -type-."},
        // An unlisted sync action still needs its vault.
        {R"({"type":"sync","action":"no_such_action","data":{}})",
         "[json.exception.out_of_range.403] key 'vault_uuid' not found"},
    };
    for (const auto& c : cases) {
        const auto reply = nlohmann::json::parse(processor.processCommand(c.command));
        EXPECT_EQ(reply["error"], c.error) << c.command;
        EXPECT_EQ(reply["error_code"], -1);
        EXPECT_EQ(reply["success"], false);
    }
    const auto notJson = nlohmann::json::parse(processor.processCommand("{nope"));
    EXPECT_EQ(notJson["error_code"], -1);
    EXPECT_FALSE(notJson["error"].get<std::string>().empty());
}

} // namespace
