// The cloud side of a vault against a scripted remote: the revision check, the vault file's
// transfers and header, the attachment hand-off, the token refresh rule and the clearing.
#include "SyncTestSupport.h"

#include "sync/CloudAuthStore.h"
#include "sync/CloudManager.h"
#include "sync/CloudManagerOwner.h"
#include "sync/SyncTasks.h"
#include "utils/Utility.h"

#include <gtest/gtest.h>

#include <optional>

#include <nlohmann/json.hpp>

#include <fstream>

using namespace Kelvra;
using SyncTest::FakeAdaptor;
using SyncTest::spinFor;
using SyncTest::spinUntil;

namespace {

// Runs a CloudManager against a fake remote that answers from scripted replies, and checks what it
// reports, which meta values it stores and which files it leaves. The owner is a recorder that
// turns callbacks into named outcomes, and next() takes them off in order of arrival. Replies have
// to be scripted before the request that uses them. Holding the adaptor keeps answers back, so a
// test can clear the manager or begin another run in between. The merging of refreshed tokens is
// tested apart, without a manager.
struct Outcome {
    std::string name, reply;
};

// The outcomes have no lock, so the callbacks must arrive on the test's own thread while it spins.
class RecordingOwner : public CloudManagerOwner {
public:
    std::string vaultUuid() const override { return "primary"; }
    int64_t lastDoneTime() const override { return 0; }
    int64_t lastAttemptTime() const override { return 0; }
    void handleLatestRequestDone(const std::string& r) override { outcomes.push_back({"done", r}); }
    void handleLatestRequestFailed(const std::string& r) override { outcomes.push_back({"failed", r}); }
    void handleLatestRequestFileNotFound() override { outcomes.push_back({"notfound", ""}); }
    void handleUploadReqestDone(const std::string& r) override { outcomes.push_back({"uploaded", r}); }
    void handleUploadRequestFailed(const std::string& r) override { outcomes.push_back({"uploadfailed", r}); }
    void handleUploadConflict() override { outcomes.push_back({"conflict", ""}); }
    std::vector<Outcome> outcomes;
};

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Cloud : public ::testing::Test {
protected:
    // The setting outlives the fixture while the temp folder does not, so TearDown has to reset
    // it.
    void SetUp() override { Utility::setDeletionRoot(root.path()); }
    // release() comes first, because a test that stopped early with the adaptor held would leave
    // waitForSyncTasks waiting for calls that cannot return. The manager is destroyed after the
    // tasks and their late callbacks are through.
    void TearDown() override
    {
        adaptor->release();
        waitForSyncTasks();
        spinFor(150);
        manager.reset();
        Utility::setDeletionRoot("");
    }
    // Removes and returns the oldest outcome, waiting for it if needed. EXPECT is used because
    // ASSERT cannot return from a function with a result; on a timeout the empty Outcome avoids
    // front() on an empty vector and fails the caller's comparison too.
    Outcome next()
    {
        EXPECT_TRUE(spinUntil([&] { return !owner.outcomes.empty(); }, 15000));
        if (owner.outcomes.empty())
            return {};
        Outcome o = owner.outcomes.front();
        owner.outcomes.erase(owner.outcomes.begin());
        return o;
    }

    // Members are built in this order and destroyed in reverse. The manager uses root, adaptor and
    // owner, so it has to stay the last one.
    TestSupport::TempDir root;
    std::shared_ptr<FakeAdaptor> adaptor = std::make_shared<FakeAdaptor>(RemoteDropbox, "dropbox");
    RecordingOwner owner;
    std::unique_ptr<CloudManager> manager =
        std::make_unique<CloudManager>(root / "vault/", root / "sync/", adaptor, &owner);
};

// With r1 as the synced revision and r2 as the downloaded one, the remote shows r1, r2 and r3 in
// turn. r1 means nothing new, r2 means new but already fetched, and r3 matches neither, so it has
// to be downloaded.
TEST_F(Cloud, RevisionCheckDecidesWhetherToDownload)
{
    ASSERT_TRUE(manager->isUsable());
    manager->setMetaString("revision", "r1");
    manager->setMetaString("download_revision", "r2");

    adaptor->script("getFileMeta", {R"({"revision":"r1"})", R"({"revision":"r2"})", R"({"revision":"r3"})"});
    manager->requestLatest();
    EXPECT_EQ(next().name, "done");
    EXPECT_FALSE(manager->isCloudDirty());

    manager->requestLatest();
    EXPECT_EQ(next().name, "done");
    EXPECT_TRUE(manager->isCloudDirty());
    EXPECT_EQ(adaptor->calls().size(), 2u); // no download: the file is already here

    adaptor->script("download", {R"({"revision":"r3"})"});
    manager->requestLatest();
    EXPECT_EQ(next().name, "done");
    EXPECT_EQ(manager->getMetaString("download_revision"), "r3");
    EXPECT_EQ(manager->getMetaString("sync_vault_dirty"), "1");
    EXPECT_EQ(readFile(manager->syncFilePath()), "remote bytes");
}

// An error_code of 409 with error_state 5 counts as a missing file, 401 as a failure with a
// number, and a reply that is not JSON is handed on unchanged.
TEST_F(Cloud, FailedChecksCarryTheErrorNumber)
{
    adaptor->script("getFileMeta", {R"({"error_code":409,"error_state":5})", R"({"error_code":401})", "no json"});
    manager->requestLatest();
    EXPECT_EQ(next().name, "notfound");
    manager->requestLatest();
    Outcome failed = next();
    EXPECT_EQ(failed.name, "failed");
    // The number ends in the remote's own code, 401. The upload tests show the same pattern: 409
    // gives 208409 and 507 gives 208507.
    EXPECT_EQ(nlohmann::json::parse(failed.reply)["sync_error_code_new"], 204401);
    manager->requestLatest();
    failed = next();
    EXPECT_EQ(failed.name, "failed");
    EXPECT_EQ(failed.reply, "no json");
}

TEST_F(Cloud, UploadPacksTheHeaderAndStoresTheRevision)
{
    // The JSON around the 1000 pad characters takes 22 more, so the header has 1022 bytes. That is
    // just below the 1024-byte block and leaves two zero bytes of padding to check.
    const std::string header = nlohmann::json{{"version", 6}, {"pad", std::string(1000, 'x')}}.dump();
    ASSERT_LT(header.size(), 1024u);
    writeFile(manager->cloudMetaPath(), header);
    writeFile(manager->cloudDatabasePath(), "database pages");
    adaptor->script("upload", {R"({"revision":"u1"})"});
    manager->uploadLatest();
    EXPECT_EQ(next().name, "uploaded");
    EXPECT_EQ(manager->getMetaString("revision"), "u1");
    const std::string packed = readFile(manager->syncFilePath());
    // The fixed header block plus the 14 bytes of "database pages", which follow it directly.
    ASSERT_EQ(packed.size(), 1024u + 14u);
    EXPECT_EQ(packed.substr(0, header.size()), header);
    EXPECT_EQ(packed.substr(header.size(), 1024 - header.size()), std::string(1024 - header.size(), '\0'));

    // And back: the two files come out unchanged.
    Utility::deleteFileAtPath(manager->cloudMetaPath());
    Utility::deleteFileAtPath(manager->cloudDatabasePath());
    ASSERT_TRUE(manager->unpackSyncFile());
    EXPECT_EQ(readFile(manager->cloudDatabasePath()), "database pages");
    // Compared as parsed JSON, so the order of keys and white space do not matter.
    EXPECT_EQ(nlohmann::json::parse(readFile(manager->cloudMetaPath())), nlohmann::json::parse(header));
}

TEST_F(Cloud, UploadFailures)
{
    manager->uploadLatest(); // nothing to pack
    Outcome o = next();
    EXPECT_EQ(o.name, "uploadfailed");
    EXPECT_EQ(o.reply, R"({"error_code":-994})");

    writeFile(manager->cloudMetaPath(), "{}");
    writeFile(manager->cloudDatabasePath(), "db");
    adaptor->script("upload", {R"({"error_code":409,"error_state":8})", R"({"error_state":8})"});
    manager->uploadLatest();
    o = next();
    EXPECT_EQ(o.name, "uploadfailed");
    EXPECT_EQ(nlohmann::json::parse(o.reply)["sync_error_code_new"], 208409);
    manager->uploadLatest(); // a success without a revision text counts as failed
    EXPECT_EQ(next().name, "uploadfailed");
    // Neither failure may leave a revision behind, or a later check could match one that no upload
    // confirmed.
    EXPECT_EQ(manager->getMetaString("revision"), "");
}

TEST_F(Cloud, AttachmentsGoUpBeforeTheVaultFileAndAFailureEndsTheRun)
{
    const std::string a = "0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a61";
    std::filesystem::create_directories(root / "vault");
    writeFile(root / ("vault/" + a + ".kelvraattach"), "att");
    writeFile(manager->cloudMetaPath(), "{}");
    writeFile(manager->cloudDatabasePath(), "db");
    adaptor->script("upload", {R"({"revision":"a"})", R"({"revision":"v"})"});
    // The second entry is no attachment uuid and is left out, so exactly two calls follow: the
    // attachment and then the vault file. Sent the other way round, the remote's vault file could
    // refer to an attachment that is not there yet.
    manager->uploadAttachmentsForUUIDs({a, "../escape"});
    EXPECT_EQ(next().name, "uploaded");
    const auto calls = adaptor->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].remotePath, "/" + a + ".kelvraattach");
    EXPECT_EQ(calls[1].remotePath, "/vault.kelvradbsync");

    const std::string b = "0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a62";
    writeFile(root / ("vault/" + b + ".kelvraattach"), "att");
    adaptor->script("upload", {R"({"error_code":507,"error_state":8})"});
    manager->uploadAttachmentsForUUIDs({b});
    const Outcome o = next();
    EXPECT_EQ(o.name, "uploadfailed");
    EXPECT_EQ(nlohmann::json::parse(o.reply)["sync_error_code_new"], 208507);
}

TEST_F(Cloud, AfterClearingLateRepliesChangeNothing)
{
    adaptor->hold();
    manager->requestLatest();
    // The call must have reached the remote before clear() runs; otherwise this would test a
    // request that was not yet sent, not a late reply.
    ASSERT_TRUE(spinUntil([&] { return adaptor->waitingCalls() == 1; }, 10000));
    manager->setMetaString("revision", "r1");
    manager->clear();
    adaptor->release();
    waitForSyncTasks();
    // The absence of a callback cannot be waited for, so a fixed time gives a wrong one the chance
    // to show.
    spinFor(300);
    EXPECT_TRUE(owner.outcomes.empty());
    EXPECT_FALSE(Utility::pathExists(root / "sync/"));
}

TEST(AuthRefresh, TokenKeysAreReplacedAndTheRestKept)
{
    const std::string stored =
        R"({"auth_info":{"access_token":"old","cloud_client_id":"c","refresh_token":"r0"},"user_info":{"name":"n"}})";
    const auto google = nlohmann::json::parse(CloudAuthStore::mergedUserInfo(
        stored, R"({"access_token":"new","refresh_token":"r1","expires_in":3600})", RemoteGoogleDrive));
    EXPECT_EQ(google["auth_info"]["access_token"], "new");
    EXPECT_EQ(google["auth_info"]["refresh_token"], "r1");
    EXPECT_EQ(google["auth_info"]["expires_in"], 3600);
    // The key has to be present with a null value, not just missing: operator[] on a const object
    // requires that the key exists.
    EXPECT_TRUE(google["auth_info"]["epoch_expires_in"].is_null());
    EXPECT_FALSE(google["auth_info"].contains("webAuthToken"));
    EXPECT_EQ(google["auth_info"]["cloud_client_id"], "c");
    EXPECT_EQ(google["user_info"]["name"], "n");

    // For this service the reply replaces auth_info as a whole, so the old tokens and
    // cloud_client_id are gone.
    const auto webdav =
        nlohmann::json::parse(CloudAuthStore::mergedUserInfo(stored, R"({"url":"u","username":"k"})", RemoteWebDAV));
    EXPECT_EQ(webdav["auth_info"], nlohmann::json::parse(R"({"url":"u","username":"k"})"));

    // A reply that cannot be parsed leaves the stored text exactly as it was, so the account is
    // not lost.
    EXPECT_EQ(CloudAuthStore::mergedUserInfo(stored, "not json", RemoteBox), stored);
}

} // namespace

// A call made for one run whose answer arrives after the next run began is dropped, also at the
// end of an upload chain.
TEST_F(Cloud, AnswersOfAnEarlierRunAreDropped)
{
    writeFile(manager->cloudMetaPath(), "{}");
    writeFile(manager->cloudDatabasePath(), "pages");
    adaptor->script("upload", {R"({"revision":"u1"})"});
    manager->setRun(1);
    adaptor->hold();
    // With no attachments the chain goes straight to its last step, the vault file's upload.
    manager->uploadAttachmentsForUUIDs({});
    manager->requestLatest();
    // At least one, since the two requests need not be waiting at the same moment.
    ASSERT_TRUE(spinUntil([&] { return adaptor->waitingCalls() >= 1; }, 10000));
    manager->setRun(2);
    adaptor->release();
    waitForSyncTasks();
    spinFor(400);
    EXPECT_TRUE(owner.outcomes.empty());
    EXPECT_TRUE(manager->getMetaString("revision").empty());
}

// With a precondition the vault file goes up only while the remote holds the revision the merge
// started from.
TEST_F(Cloud, TheUploadIsConditionalOnTheMergedRevision)
{
    writeFile(manager->cloudMetaPath(), "{}");
    writeFile(manager->cloudDatabasePath(), "pages");
    // Counts over the whole test, which is why each case compares with the number taken before it.
    const auto uploads = [&] {
        int n = 0;
        for (const auto& call : adaptor->calls())
            n += call.operation == "upload";
        return n;
    };
    struct Case {
        const char* name;
        // Has three meanings: a text is the revision the remote must still hold, an empty text
        // means the remote must have no file yet, and nullopt uploads without a condition.
        std::optional<std::string> expected;
        std::string meta;
        std::string outcome;
        int uploads;
    } cases[] = {
        {"unchanged", std::string("r1"), R"({"revision":"r1"})", "uploaded", 1},
        {"changed", std::string("r1"), R"({"revision":"r2"})", "conflict", 0},
        {"first upload, still none", std::string(), R"({"error_code":404,"error_state":4})", "uploaded", 1},
        {"first upload, another came first", std::string(), R"({"revision":"r5"})", "conflict", 0},
        {"gone since the merge", std::string("r1"), R"({"error_code":404,"error_state":4})", "conflict", 0},
        {"check fails", std::string("r1"), R"({"error_code":500,"error_state":4})", "uploadfailed", 0},
        {"no precondition", std::nullopt, R"({"revision":"r9"})", "uploaded", 1},
    };
    // A 404 tells that there is no file, which suits a first upload but is a conflict once r1 was
    // expected. A 500 tells nothing about the file, so it ends as a failure and not as a conflict.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = uploads();
        adaptor->script("getFileMeta", {c.meta});
        // The reply is the same in all cases, so one left unused by a refused upload cannot
        // mislead the next case.
        adaptor->script("upload", {R"({"revision":"u1"})"});
        manager->setUploadPrecondition(c.expected);
        manager->uploadLatest();
        EXPECT_EQ(next().name, c.outcome);
        EXPECT_EQ(uploads() - before, c.uploads);
    }
}
