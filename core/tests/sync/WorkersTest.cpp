// The three workers: adaptor calls on pool threads, results on the application thread, and the
// two persistent transfer queues.
#include "SyncTestSupport.h"

#include "db/Connection.h"
#include "db/Statement.h"
#include "sync/CloudWorker.h"
#include "sync/DownloadWorker.h"
#include "sync/SyncTasks.h"
#include "sync/UploadWorker.h"
#include "utils/Utility.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <fstream>

using namespace Kelvra;
using SyncTest::FakeAdaptor;
using SyncTest::spinFor;
using SyncTest::spinUntil;

namespace {

// The three ids differ only in their last digit. Each serves as the queue row's uuid, as the local
// file name and, with a suffix, as the remote path, so one constant ties a row to its file and its
// call.
const std::string kA = "0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a61";
const std::string kB = "0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a62";
const std::string kC = "0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a63";

// The member order matters: dir must exist before open() puts the database in it. Destruction runs
// the other way round, so the fixture lets go of the adaptor and the connection before the folder
// goes.
class Workers : public ::testing::Test {
protected:
    // The release comes first because a failed ASSERT can leave a test while its calls are still
    // held, and waiting for the tasks would then wait for calls that cannot return. The last spin
    // lets results already handed to the application thread run while the connection still exists.
    void TearDown() override
    {
        if (adaptor)
            adaptor->release();
        waitForSyncTasks();
        spinFor(150);
    }

    // release() empties the ConnectionPtr, so the shared pointer becomes the sole owner and closes
    // the handle once, through the same closer, when the last holder lets go.
    std::shared_ptr<sqlite3> open()
    {
        db::ConnectionPtr c = db::openConnection(dir / "syncmeta.db");
        return std::shared_ptr<sqlite3>(c.release(), db::ConnectionCloser());
    }
    // Reads the row straight from the database rather than asking a worker. A uuid without a row
    // gives -99, which stays apart from the states -1, 0 and 1 compared below. The table name is
    // joined into the text because SQL cannot bind it; the uuid is bound.
    int completedOf(const std::string& table, const std::string& uuid)
    {
        db::Statement s(connection.get(), "select completed from " + table + " where uuid=?");
        s.bind(1, uuid);
        return s.step() == db::Statement::Step::Row ? s.integer(0) : -99;
    }
    // The second and third values are source and target, so their kinds swap between the two
    // helpers: remote then local here, local then remote in upload().
    TransferEntry download(const std::string& uuid) { return {uuid, "/" + uuid + ".kelvraattach", dir / uuid}; }
    // The temporary stream closes at the end of its statement, so the file is complete before the
    // entry reaches a worker.
    TransferEntry upload(const std::string& uuid)
    {
        std::ofstream(dir / uuid, std::ios::binary) << "attachment";
        return {uuid, dir / uuid, "/" + uuid + ".kelvraattach"};
    }

    TestSupport::TempDir dir;
    std::shared_ptr<sqlite3> connection = open();
    std::shared_ptr<FakeAdaptor> adaptor = std::make_shared<FakeAdaptor>();
};

TEST_F(Workers, ResultsArriveOnTheApplicationThreadFromBodiesElsewhere)
{
    auto worker = std::make_shared<CloudWorker>(connection, adaptor);
    adaptor->script("getFileMeta", {R"({"revision":"r1"})"});
    std::string result;
    bool onAppThread = false;
    // The lambda writes to locals of this test by reference, so the test has to spin until the
    // result has arrived before it may return.
    worker->getFileMeta("/vault.kelvradbsync", [&](const std::string& r) {
        result = r;
        onAppThread = SyncTest::onApplicationThread();
    });
    ASSERT_TRUE(spinUntil([&] { return !result.empty(); }, 10000));
    EXPECT_EQ(result, R"({"revision":"r1"})");
    EXPECT_TRUE(onAppThread);
    ASSERT_EQ(adaptor->calls().size(), 1u);
    EXPECT_FALSE(adaptor->calls()[0].onApplicationThread);

    // A worker without an adaptor still answers, with an empty object. That text is two characters
    // long, so the wait for a non-empty string ends.
    auto without = std::make_shared<CloudWorker>(connection, nullptr);
    std::string empty;
    without->getFileMeta("/vault.kelvradbsync", [&](const std::string& r) { empty = r; });
    ASSERT_TRUE(spinUntil([&] { return !empty.empty(); }, 10000));
    EXPECT_EQ(empty, "{}");
}

// Starting a call never waits for the worker's earlier call, which may be a long transfer.
TEST_F(Workers, AStartDoesNotWaitForTheCallBeforeIt)
{
    auto worker = std::make_shared<CloudWorker>(connection, adaptor);
    adaptor->hold();
    std::vector<std::string> results;
    worker->getFileMeta("/one", [&](const std::string& r) { results.push_back("1" + r); });
    // The second start is only meaningful once the first call is really inside the adaptor;
    // without this wait the worker might still be idle when the time is taken.
    ASSERT_TRUE(spinUntil([&] { return adaptor->waitingCalls() == 1; }, 10000));
    const auto started = std::chrono::steady_clock::now();
    worker->getFileMeta("/two", [&](const std::string& r) { results.push_back("2" + r); });
    // release() comes later on this same thread, so a start that waited for the first call would
    // not merely be slow, it would never return.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    adaptor->release();
    ASSERT_TRUE(spinUntil([&] { return results.size() == 2; }, 10000));
}

// The scripted "throw" makes the adaptor call fail by exception on the pool thread. The caller
// still gets its callback, with a JSON reply that carries "error" and the code -970, and so is not
// left waiting.
TEST_F(Workers, AThrowingBodyStillDeliversAFailure)
{
    auto worker = std::make_shared<CloudWorker>(connection, adaptor);
    adaptor->script("getFileMeta", {"throw"});
    std::string result;
    worker->getFileMeta("/vault.kelvradbsync", [&](const std::string& r) { result = r; });
    ASSERT_TRUE(spinUntil([&] { return !result.empty(); }, 10000));
    const auto reply = nlohmann::json::parse(result);
    EXPECT_TRUE(reply.contains("error"));
    EXPECT_EQ(reply["error_code"], -970);
}

// Covers two ways to lose interest in a result: cancelling on a worker that lives on, and dropping
// the last reference the test has to a worker. In both the adaptor call itself may still run to
// its end; only the callback must stay away.
TEST_F(Workers, CancelledResultsAreNeverDeliveredAndAGoneWorkerGetsNone)
{
    auto worker = std::make_shared<CloudWorker>(connection, adaptor);
    adaptor->hold();
    int calls = 0;
    worker->getFileMeta("/a", [&](const std::string&) { ++calls; });
    worker->cancelPendingResults();
    auto other = std::make_shared<CloudWorker>(connection, adaptor);
    other->getFileMeta("/b", [&](const std::string&) { ++calls; });
    other.reset();
    adaptor->release();
    // Order matters for the zero to mean anything: first the released calls finish, then the spin
    // gives a stray result time to reach the application thread, and only then is the counter
    // read.
    waitForSyncTasks();
    spinFor(300);
    EXPECT_EQ(calls, 0);
}

TEST_F(Workers, DownloadQueueFetchesInOrderAndSkipsMissingFiles)
{
    auto worker = std::make_shared<DownloadWorker>(connection, adaptor);
    worker->start();
    // Replies are used up one per call, in order, so kA succeeds, kB gets the 404 and kC succeeds.
    // The 404 marks its row -1 and the queue goes on.
    adaptor->script("download", {"{}", R"({"error":"not_found","error_code":404})", "{}"});
    std::vector<std::string> progress;
    // A completion text may be empty, as the upload tests show, so the wait looks for a change
    // from a marker instead of for a non-empty string.
    std::string completion = "unset";
    worker->addAttachmentsDownload(
        {download(kA), download(kB), download(kC)}, [&](const std::string& p) { progress.push_back(p); },
        [&](const std::string& r) { completion = r; });
    ASSERT_TRUE(spinUntil([&] { return completion != "unset"; }, 15000));
    EXPECT_EQ(completedOf("download", kA), 1);
    EXPECT_EQ(completedOf("download", kB), -1);
    EXPECT_EQ(completedOf("download", kC), 1);
    EXPECT_TRUE(Utility::isFile(dir / kA));
    EXPECT_FALSE(Utility::isFile(dir / kB));
    // The ".copy" name is checked as well as the final one, so that a failed download leaves
    // neither file behind.
    EXPECT_FALSE(Utility::isFile(dir / (kB + ".copy")));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), R"({"pending":3})");
    EXPECT_FALSE(worker->isRunning());
}

// Whether a failure ends the run depends on the remote's type as well as on the reply: the same
// 405 lets RemoteBox go on to the second file but stops RemoteDropbox at the first. An "error"
// without a code stops the run, and so does a 500 from RemoteWebDAV, whereas its 409 does not.
TEST_F(Workers, DownloadFailuresByCodeAndKind)
{
    const struct {
        int type;
        std::string reply;
        bool stops;
    } cases[] = {{RemoteBox, R"({"error":"x","error_code":405})", false},
                 {RemoteDropbox, R"({"error":"x","error_code":405})", true},
                 {RemoteFolder, R"({"error":"only a text"})", true},
                 {RemoteWebDAV, R"({"error_code":500,"error_state":7})", true},
                 {RemoteWebDAV, R"({"error_code":409,"error_state":7})", false}};
    for (const auto& c : cases) {
        // Each case has its own folder, database and adaptor, so no waiting row, unused reply or
        // counted call carries over to the next one.
        TestSupport::TempDir folder;
        db::ConnectionPtr raw = db::openConnection(folder / "syncmeta.db");
        std::shared_ptr<sqlite3> conn(raw.release(), db::ConnectionCloser());
        auto remote = std::make_shared<FakeAdaptor>(c.type);
        remote->script("download", {c.reply, "{}"});
        auto worker = std::make_shared<DownloadWorker>(conn, remote);
        std::string completion = "unset";
        worker->addAttachmentsDownload({{kA, "/a", folder / kA}, {kB, "/b", folder / kB}}, nullptr,
                                       [&](const std::string& r) { completion = r; });
        ASSERT_TRUE(spinUntil([&] { return completion != "unset"; }, 15000)) << c.reply;
        // Two files are queued, so one call means the run ended at kA and two mean it went on to
        // kB. A stopped run names the file it stopped at in its completion.
        EXPECT_EQ(remote->calls().size(), c.stops ? 1u : 2u) << c.type << c.reply;
        if (c.stops)
            EXPECT_EQ(nlohmann::json::parse(completion)["uuid"], kA) << c.reply;
        EXPECT_FALSE(Utility::isFile(folder / (kA + ".copy")));
        // The tasks must end before the case's connection and folder go out of scope.
        waitForSyncTasks();
    }
}

// Rows survive a restart: a new worker on the same file resumes them at once.
TEST_F(Workers, ANewWorkerResumesWaitingDownloads)
{
    {
        auto first = std::make_shared<DownloadWorker>(connection, adaptor);
        adaptor->hold();
        first->addAttachmentsDownload({download(kA)}, nullptr, nullptr);
        first->cancelPendingResults();
    }
    adaptor->release();
    waitForSyncTasks();
    // The first worker was gone before its held call could return, so nothing marked the row as
    // done and it still waits.
    EXPECT_EQ(completedOf("download", kA), 0);

    auto second = std::make_shared<DownloadWorker>(connection, adaptor);
    second->start();
    ASSERT_TRUE(spinUntil([&] { return completedOf("download", kA) == 1; }, 15000));
    // The row still counts as present after its download completed; 0 is the answer for a uuid
    // that was never queued.
    EXPECT_EQ(second->checkIfAttachmentIsInDownloadQueue(kA), 1);
    EXPECT_EQ(second->checkIfAttachmentIsInDownloadQueue(kB), 0);
}

TEST_F(Workers, UploadQueueSendsInOrderAndKeepsFailedRowsWaiting)
{
    auto worker = std::make_shared<UploadWorker>(connection, adaptor);
    // WebDAV-style failure: "error_code" without "error".
    adaptor->script("upload", {R"({"revision":"1"})", R"({"error_code":507,"error_state":8})", R"({"revision":"2"})"});
    std::string completion = "unset";
    worker->addAttachmentsUpload({upload(kA), upload(kB), upload(kC)}, [&](const std::string& r) { completion = r; });
    ASSERT_TRUE(spinUntil([&] { return completion != "unset"; }, 15000));
    EXPECT_EQ(nlohmann::json::parse(completion)["uuid"], kB);
    EXPECT_EQ(completedOf("upload", kA), 1);
    EXPECT_EQ(completedOf("upload", kB), 0);
    EXPECT_EQ(completedOf("upload", kC), 0);

    // The next start sends the failed row first, then the rest, and reports a drained queue.
    completion = "unset";
    // An empty list adds no rows but still starts the queue, now with a new completion callback.
    worker->addAttachmentsUpload({}, [&](const std::string& r) { completion = r; });
    ASSERT_TRUE(spinUntil([&] { return completion != "unset"; }, 15000));
    EXPECT_EQ(completion, "");
    EXPECT_EQ(completedOf("upload", kB), 1);
    EXPECT_EQ(completedOf("upload", kC), 1);
    const auto calls = adaptor->calls();
    // Two calls in the first run (kA, kB) and two in the second (kB, kC), so index 2 is the
    // repeated kB.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].remotePath, "/" + kB + ".kelvraattach");
}

// A run that queues files already sent (its predecessor was abandoned before the vault file went
// up) asks the remote first and sends again only what it lacks; each finished row is reported.
TEST_F(Workers, FilesSentBeforeAreSentAgainOnlyWhenTheRemoteLacksThem)
{
    auto worker = std::make_shared<UploadWorker>(connection, adaptor);
    std::string completion = "unset";
    worker->addAttachmentsUpload({upload(kA), upload(kB)}, [&](const std::string& r) { completion = r; });
    ASSERT_TRUE(spinUntil([&] { return completion == ""; }, 15000));

    // The first reply says the remote has kA, the second that it lacks kB.
    adaptor->script("getFileMeta", {R"({"revision":"1"})", R"({"error_code":404,"error_state":4})"});
    completion = "unset";
    std::vector<std::string> progress;
    worker->addAttachmentsUpload(
        {upload(kA), upload(kB), upload(kC)}, [&](const std::string& r) { completion = r; },
        [&](const std::string& uuid) { progress.push_back(uuid); });
    ASSERT_TRUE(spinUntil([&] { return completion != "unset"; }, 15000));
    EXPECT_EQ(completion, "");
    std::vector<std::string> operations;
    for (const auto& call : adaptor->calls())
        operations.push_back(call.operation + " " + call.remotePath);
    // The first two uploads belong to the first run. In the second, kA is only asked about, kB is
    // asked about and sent again, and kC, new to the queue, is sent without a question.
    const std::vector<std::string> expected = {
        "upload /" + kA + ".kelvraattach",      "upload /" + kB + ".kelvraattach",
        "getFileMeta /" + kA + ".kelvraattach", "getFileMeta /" + kB + ".kelvraattach",
        "upload /" + kB + ".kelvraattach",      "upload /" + kC + ".kelvraattach"};
    EXPECT_EQ(operations, expected);
    // kA is reported although nothing was sent for it in this run.
    EXPECT_EQ(progress, (std::vector<std::string>{kA, kB, kC}));
    for (const auto& uuid : {kA, kB, kC})
        EXPECT_EQ(completedOf("upload", uuid), UploadWorker::kSent);
}

// Unlike the 507 above, which stops the queue and leaves its row waiting, the code -988 gives up
// this one row and the queue goes on to kB. The run still ends with the empty completion of a
// drained queue.
TEST_F(Workers, AMissingLocalFileIsSetAsideNotMarkedSent)
{
    auto worker = std::make_shared<UploadWorker>(connection, adaptor);
    adaptor->script("upload", {R"({"error":"Local File does not exists.","error_code":-988,"error_state":8})",
                               "{\"revision\":\"1\"}"});
    std::string completion = "unset";
    worker->addAttachmentsUpload({{kA, dir / "absent", "/a"}, upload(kB)},
                                 [&](const std::string& r) { completion = r; });
    ASSERT_TRUE(spinUntil([&] { return completion != "unset"; }, 15000));
    EXPECT_EQ(completion, "");
    EXPECT_EQ(completedOf("upload", kA), UploadWorker::kGivenUp);
    EXPECT_EQ(completedOf("upload", kB), UploadWorker::kSent);
}

// Text that does not parse counts as a failure too. An "error" of null does not, and "error_state"
// alone decides nothing.
TEST(FailureReply, ErrorOrErrorCodeMarksAFailure)
{
    EXPECT_TRUE(isFailureReply(R"({"error_code":401})"));
    EXPECT_TRUE(isFailureReply(R"({"error":"x"})"));
    EXPECT_TRUE(isFailureReply("not json"));
    EXPECT_FALSE(isFailureReply(R"({"error":null,"revision":"1"})"));
    EXPECT_FALSE(isFailureReply(R"({"error_state":8,"revision":"1"})"));
}

} // namespace
