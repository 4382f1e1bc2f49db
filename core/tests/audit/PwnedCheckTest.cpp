/*
 * Tests the lookup of password hashes at two range services, from reading a reply up to whole
 * batches. The fixture points the checker at a local fake server, whose canned answers each test
 * writes, and installs a host that records published events and stored results. A test typically
 * queues entries, starts the check, waits for an event and then compares events, stored lines,
 * requests and the remaining queue. The checker and the server are shared by the fixture's tests,
 * so set-up and tear-down restore their state. Waiting also serves the Qt event queue, without
 * which answers for the application thread would not arrive.
 */
#include "../support/FakeHttpServer.h"

#include "audit/AuditConfig.h"
#include "audit/PwnedCheckHost.h"
#include "audit/PwnedPasswordsChecker.h"
#include "audit/PwnedRangeReply.h"
#include "utils/MemoryCipher.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace Kelvra;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// SHA-1 of "password" and of "123456", lower-case hex.
const std::string kHashPassword = "5bc321d213e91c51bdc9f308e3206873acf1293f";
const std::string kHash123456 = "7c4a8d09ca3762af61e59520943dc26494f8941b";
// 128 characters with a prefix that differs from the rest. The long run of sevens makes it easy to
// search requests and events for any piece of the hash beyond the first five characters.
const std::string kArgonLike = std::string("abcde") + std::string(123, '7');

struct Event {
    std::string name, group, vault;
    json data;
    std::thread::id thread;
};

// Stands in for the application. Checks may call it from another thread while the test reads, so
// the lists are guarded by one mutex and the accessors return copies, which stay valid while more
// events arrive.
class RecordingHost : public PwnedCheckHost {
public:
    // Atomic because a test flips it to simulate locking while a check is running.
    std::atomic<bool> open{true};

    bool isApplicationOpen() override { return open.load(); }
    json storeCheckResult(const std::string& vaultUuid, const std::string& itemUuid, int32_t fieldUid,
                          bool pwned) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // One line per stored result keeps order and content comparable in a single assertion, for
        // example "v-1 sha 4 pwned".
        stored_.push_back(vaultUuid + " " + itemUuid + " " + std::to_string(fieldUid) + (pwned ? " pwned" : " clean"));
        return {{"uuid", itemUuid}, {"title", "T"}};
    }
    void publish(const std::string& name, const std::string& group, const std::string& data,
                 const std::string& vaultUuid) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Parsing here means that event data must be valid JSON; otherwise parse() throws. The
        // thread id lets a test prove where the event was delivered.
        events_.push_back({name, group, vaultUuid, json::parse(data), std::this_thread::get_id()});
        raw_.push_back(data);
        changed_.notify_all();
    }

    // Waits (serving the application thread's queue) until `count` events named `name` arrived.
    bool waitFor(const std::string& name, size_t count = 1, std::chrono::milliseconds timeout = 15s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            // publish() can run inside this call on the same thread, and it locks `mutex_`. The
            // lock is therefore taken afterwards; holding it here would deadlock.
            QCoreApplication::processEvents();
            std::unique_lock<std::mutex> lock(mutex_);
            if (countLocked(name) >= count)
                return true;
            // The wait is short because work queued for this thread does not signal the condition
            // variable; the loop has to come round and serve the Qt queue again. Events are never
            // removed, so waiting for a further one needs a higher `count`.
            changed_.wait_for(lock, 10ms);
        }
        return false;
    }
    std::vector<Event> events(const std::string& name = "")
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Event> out;
        for (const Event& e : events_)
            if (name.empty() || e.name == name)
                out.push_back(e);
        return out;
    }
    std::vector<std::string> rawEvents()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return raw_;
    }
    std::vector<std::string> stored()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return stored_;
    }

private:
    // The caller must already hold `mutex_`. Locking it here again would deadlock waitFor(), as
    // the mutex is not recursive.
    size_t countLocked(const std::string& name) const
    {
        return static_cast<size_t>(
            std::count_if(events_.begin(), events_.end(), [&](const Event& e) { return e.name == name; }));
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
    std::vector<std::string> raw_;
    std::vector<std::string> stored_;
};

class PwnedCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps referring to argc and argv for its whole lifetime, so they must
        // outlive this function and are static.
        static int argc = 1;
        static char name[] = "core_audit_tests";
        static char* argv[] = {name, nullptr};
        // A process may have only one application object, so one created elsewhere is used as it
        // is.
        if (!QCoreApplication::instance())
            app_ = new QCoreApplication(argc, argv);
        // The range services are the local fake server: no proxy from the environment.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                 "ALL_PROXY", "NO_PROXY"})
            ::unsetenv(name);
    }

    void SetUp() override
    {
        server().clearEvents();
        // Each test gets its own path, named after it. A request left over from another test then
        // has a different prefix, and requests() leaves it out.
        scenario_ = std::string("/canned/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        AuditConfig::setFirstRangeServiceBase(server().origin("http") + scenario_);
        AuditConfig::setSecondRangeServiceBase(server().origin("http") + scenario_);
        AuditConfig::setSecondRangeServiceKey("0f8fad5b-d9cb-469f-a165-70867728950e");
        host_ = std::make_shared<RecordingHost>();
        checker().setHost(host_);
        // The checker is one shared instance and a test below changes its type, so the starting
        // value is set again each time.
        checker().setCheckerType("HIBP");
    }
    void TearDown() override
    {
        // The order matters: running work has to end first, since it may still use the host, the
        // queue and the configured addresses that the following lines take away. The interrupted
        // flag is taken so that it does not reach the next test.
        checker().stopAndWait();
        checker().setItemsToCheck({});
        checker().takeInterruptedFlag();
        checker().setHost(nullptr);
        AuditConfig::reset();
    }

    static KelvraTest::FakeHttpServer& server() { return KelvraTest::FakeHttpServer::shared(); }
    static PwnedPasswordsChecker& checker() { return PwnedPasswordsChecker::getInstance(); }

    // Answers below this test's base address: keys are paths after it ("/range/5baa6"), "*" allowed.
    void answer(const json& routes)
    {
        // Built from nothing on each call, so a new set of answers replaces the earlier one
        // completely instead of adding to it.
        json full = json::object();
        for (const auto& [path, route] : routes.items())
            full[scenario_ + path] = route;
        const std::string path = server().dir() + "/canned.json";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the rename. Renaming a finished file into place keeps the server from
        // reading a half-written one.
        std::ofstream(path + ".tmp") << full.dump();
        std::filesystem::rename(path + ".tmp", path);
    }
    std::vector<json> requests()
    {
        // `rfind` with position 0 can match only at the start, so this keeps the paths that begin
        // with this test's base address, in the order the server logged them.
        std::vector<json> out;
        for (const json& e : server().events("request"))
            if (e["path"].get<std::string>().rfind(scenario_, 0) == 0)
                out.push_back(e);
        return out;
    }
    static PwnedCheckEntry entry(const std::string& hash, const std::string& item, const std::string& vault = "primary",
                                 PwnedCheckerType type = kFirstRangeService)
    {
        PwnedCheckEntry e;
        e.hash = makeSecureString(hash.c_str());
        e.fieldUid = "4";
        e.itemUuid = item;
        e.vaultUuid = vault;
        e.checkerType = type;
        return e;
    }
    // Keeps the order of the list, which is also the order in which a batch works through it, and
    // moves the entries so that their hashes are not copied again.
    static PwnedPasswordsChecker::Queue queueOf(std::vector<PwnedCheckEntry> entries)
    {
        PwnedPasswordsChecker::Queue q;
        for (auto& e : entries)
            q.push_back(std::move(e));
        return q;
    }
    static std::shared_ptr<SecureString> shared(const std::string& text)
    {
        return makeSharedSecureString(text.c_str());
    }

    static QCoreApplication* app_;
    std::string scenario_;
    std::shared_ptr<RecordingHost> host_;
};

QCoreApplication* PwnedCheck::app_ = nullptr;

TEST(RangeReplies, FirstServiceLines)
{
    // The 35 characters that remain of a 40-character SHA-1 after its five-character prefix.
    const std::string suffix = "1E4C9B93F3F0682250B6CF8331B7EE68FD8";
    struct Case {
        const char* name;
        std::string body;
        json expected;
    };
    // A line counts only if the whole text before the colon equals the suffix; letter case is
    // ignored. Two extra characters in front or one missing make it a different hash. A count of 0
    // means not found, and the result then has no count at all. An unusable count is an error only
    // because it stands on the matching line.
    const Case cases[] = {
        {"hit",
         "0018A45C4D1DEF81644B54AB7F969B88D65:1\n" + suffix + ":12\n",
         {{"isPasswordPwned", true}, {"pwnedPasswordCount", 12}}},
        {"CR LF line ends",
         "0018A45C4D1DEF81644B54AB7F969B88D65:1\r\n" + suffix + ":3861493\r\n",
         {{"isPasswordPwned", true}, {"pwnedPasswordCount", 3861493}}},
        {"last line without line end", suffix + ":7", {{"isPasswordPwned", true}, {"pwnedPasswordCount", 7}}},
        {"lower-case reply",
         "1e4c9b93f3f0682250b6cf8331b7ee68fd8:2\n",
         {{"isPasswordPwned", true}, {"pwnedPasswordCount", 2}}},
        {"padding entry with count 0", suffix + ":0\r\n", {{"isPasswordPwned", false}}},
        {"suffix only inside another line",
         "AA" + suffix + ":9\n" + suffix.substr(1) + ":4\n",
         {{"isPasswordPwned", false}}},
        {"empty body", "", {{"isPasswordPwned", false}}},
        {"hit without a colon", suffix + "\n", {{"error", true}}},
        {"count that is no number", suffix + ":many\n", {{"error", true}}},
        {"negative count", suffix + ":-3\n", {{"error", true}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readFirstRangeReply(c.body, suffix), c.expected) << c.name;
}

TEST(RangeReplies, SecondServicePayload)
{
    const std::string suffix = "ff01aa";
    struct Case {
        const char* name;
        std::string body;
        json expected;
    };
    // Here the hash is compared exactly, so "FF01AA" does not match "ff01aa", unlike with the
    // first service. A missing payload or a null body means not found, while a wrong JSON shape is
    // an error. An element without a hash spoils the whole reply, even though the match would
    // follow it.
    const Case cases[] = {
        {"hit",
         R"({"payload":[{"hash":"00","n_of_times":1},{"hash":"ff01aa","n_of_times":41}]})",
         {{"isPasswordPwned", true}, {"pwnedPasswordCount", 41}}},
        {"other case", R"({"payload":[{"hash":"FF01AA","n_of_times":41}]})", {{"isPasswordPwned", false}}},
        {"longer", R"({"payload":[{"hash":"ff01aa0","n_of_times":41}]})", {{"isPasswordPwned", false}}},
        {"count 0", R"({"payload":[{"hash":"ff01aa","n_of_times":0}]})", {{"isPasswordPwned", false}}},
        {"no payload", R"({"status":"ok"})", {{"isPasswordPwned", false}}},
        {"null body", "null", {{"isPasswordPwned", false}}},
        {"malformed", R"({"payload":[)", {{"error", true}}},
        {"array body", "[]", {{"error", true}}},
        {"payload not a list", R"({"payload":{"hash":"ff01aa"}})", {{"error", true}}},
        {"element without hash first",
         R"({"payload":[{"n_of_times":3},{"hash":"ff01aa","n_of_times":1}]})",
         {{"error", true}}},
        {"count not a number", R"({"payload":[{"hash":"ff01aa","n_of_times":"3"}]})", {{"error", true}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readSecondRangeReply(c.body, suffix), c.expected) << c.name;
}

TEST_F(PwnedCheck, OnlyTheFivePrefixCharactersLeaveTheMachine)
{
    answer({{"/range/5baa6", {{"body", "1E4C9B93F3F0682250B6CF8331B7EE68FD8:3861493\r\n"}}},
            {"/api/password?prefix=abcde",
             {{"body", json{{"payload", {{{"hash", kArgonLike.substr(5)}, {"n_of_times", 5}}}}}.dump()}}}});

    const json first = json::parse(
        checker().doCheckPwnedPasswordWithHIBP(shared(kHashPassword), R"({"uuid":"i-1","vault_uuid":"v"})"));
    EXPECT_EQ(first["error"], false);
    EXPECT_EQ(first["isPasswordPwned"], true);
    EXPECT_EQ(first["pwnedPasswordCount"], 3861493);
    // The caller's JSON comes back as `details`, which lets the receiver tell which item an answer
    // belongs to.
    EXPECT_EQ(first["details"], (json{{"uuid", "i-1"}, {"vault_uuid", "v"}}));

    const json second = json::parse(checker().doCheckPwnedPasswordWithVOLPRAX(shared(kArgonLike), "{}"));
    EXPECT_EQ(second["isPasswordPwned"], true);
    EXPECT_EQ(second["pwnedPasswordCount"], 5);

    const std::vector<json> sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["path"], scenario_ + "/range/5baa6");
    EXPECT_EQ(sent[1]["path"], scenario_ + "/api/password?prefix=abcde");
    // The configured key belongs to the second service; the first must not receive it.
    EXPECT_EQ(KelvraTest::FakeHttpServer::header(sent[0], "Key"), "");
    EXPECT_EQ(KelvraTest::FakeHttpServer::header(sent[1], "Accept"), "application/json");
    EXPECT_EQ(KelvraTest::FakeHttpServer::header(sent[1], "Key"), "0f8fad5b-d9cb-469f-a165-70867728950e");
    for (const json& request : sent) {
        // The whole logged request is searched, not just its path. The first two needles are the
        // same eight characters after the prefix, in lower and in upper case.
        const std::string text = request.dump();
        EXPECT_EQ(text.find(kHashPassword.substr(5, 8)), std::string::npos);
        EXPECT_EQ(text.find("1E4C9B93"), std::string::npos);
        EXPECT_EQ(text.find(kArgonLike.substr(5, 12)), std::string::npos);
    }
    // The answer itself carries no hash either.
    EXPECT_EQ(first.dump().find("1E4C9B93"), std::string::npos);
    EXPECT_FALSE(first["details"].contains("hash"));
}

TEST_F(PwnedCheck, FailuresBecomeErrorResults)
{
    answer({{"/range/5baa6", {{"status", 404}, {"body", "not here"}}},
            {"/api/password?prefix=abcde", {{"body", "{\"payload\":"}}}});
    const json missing = json::parse(checker().doCheckPwnedPasswordWithHIBP(shared(kHashPassword), "{}"));
    EXPECT_EQ(missing["error"], true);
    EXPECT_EQ(missing["error_code"], 404);
    EXPECT_EQ(missing["error_message"], "not here");

    // This reply arrives without an error status but is cut off. It must not pass as "not found",
    // so the result carries no verdict.
    const json unreadable = json::parse(checker().doCheckPwnedPasswordWithVOLPRAX(shared(kArgonLike), "{}"));
    EXPECT_EQ(unreadable["error"], true);
    EXPECT_FALSE(unreadable.contains("isPasswordPwned"));

    // A missing hash and one shorter than the five-character prefix are refused before anything is
    // sent. The request count at the end shows it: just the 404 and the cut-off reply were logged.
    const json noHash = json::parse(checker().doCheckPwnedPasswordWithHIBP(nullptr, "{}"));
    EXPECT_EQ(noHash["error"], true);
    const json shortHash = json::parse(checker().doCheckPwnedPasswordWithHIBP(shared("5baa"), "{}"));
    EXPECT_EQ(shortHash["error"], true);

    AuditConfig::setFirstRangeServiceBase("http://127.0.0.1:1"); // nothing listens there
    const json refused = json::parse(checker().doCheckPwnedPasswordWithHIBP(shared(kHashPassword), "{}"));
    EXPECT_EQ(refused["error"], true);
    // Transport errors stay in the range 1 to 99, below the three-digit HTTP status codes, so one
    // field can hold both kinds without confusion.
    EXPECT_GT(refused["error_code"].get<int>(), 0);
    EXPECT_LE(refused["error_code"].get<int>(), 99);
    EXPECT_EQ(requests().size(), 2u); // nothing retried outside a batch
}

TEST_F(PwnedCheck, BatchRetriesTransportFailuresOnlyAndResumesAfterAnError)
{
    // One entry for each kind of outcome: a connection dropped without an answer, an HTTP error,
    // and a reply that lists nothing. The specific paths take effect ahead of the wildcard.
    answer({{"/range/5baa6", {{"drop", true}}},
            {"/range/7c4a8", {{"status", 500}, {"body", "busy"}}},
            {"/range/*", {{"body", ""}}}});
    checker().setItemsToCheck(queueOf({}));
    {
        std::vector<PwnedCheckEntry> entries;
        entries.push_back(entry(kHashPassword, "dropped"));
        entries.push_back(entry(kHash123456, "busy"));
        entries.push_back(entry("b1b3773a05c0ed0176787a4f1574ff0075f7521e", "clean"));
        checker().setItemsToCheck(queueOf(std::move(entries)));
    }
    const auto started = std::chrono::steady_clock::now();
    checker().startCheck(false);
    ASSERT_TRUE(host_->waitFor("pwnd_partial_result"));
    checker().stopAndWait();

    // The dropped connection was tried four times, about a second apart.
    std::vector<json> sent = requests();
    ASSERT_EQ(sent.size(), 4u);
    // The same path four times also shows that the batch ended at the failing entry instead of
    // going on to the next one.
    for (const json& r : sent)
        EXPECT_EQ(r["path"], scenario_ + "/range/5baa6");
    // Four attempts have three pauses of about a second between them; 2900 ms leaves a little room
    // for timing.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2900ms);
    const std::vector<Event> firstRun = host_->events("pwnd_partial_result");
    ASSERT_EQ(firstRun.size(), 1u);
    EXPECT_EQ(firstRun[0].data["error"], true);
    EXPECT_EQ(firstRun[0].group, "audit");
    EXPECT_EQ(checker().queueSize(), 3u); // the failed entry stays at the front
    EXPECT_TRUE(host_->stored().empty());

    // Resume after the service recovers from transport failures; a 500 is not retried.
    answer({{"/range/7c4a8", {{"status", 500}, {"body", "busy"}}}, {"/range/*", {{"body", ""}}}});
    // Forgets the four earlier attempts, so the count below covers the resumed run alone.
    server().clearEvents();
    checker().startCheck(true);
    // Recorded events add up over both runs: the first error, the success of "dropped" and the
    // error of "busy" make three.
    ASSERT_TRUE(host_->waitFor("pwnd_partial_result", 3));
    checker().stopAndWait();
    sent = requests();
    // One request per entry: "dropped" succeeds and leaves the queue, "busy" gets its 500 and is
    // tried once. It stays queued together with "clean", which makes the two entries counted
    // below.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["path"], scenario_ + "/range/7c4a8");
    const std::vector<Event> errors = host_->events("pwnd_partial_result");
    EXPECT_EQ(errors.back().data["error_code"], 500);
    EXPECT_EQ(checker().queueSize(), 2u);

    answer({{"/range/*", {{"body", ""}}}});
    checker().startCheck(true);
    ASSERT_TRUE(host_->waitFor("pwnd_partial_finish"));
    checker().stopAndWait();
    // Each entry is stored exactly once and in queue order, although the batch was interrupted
    // twice. Failed attempts store nothing.
    EXPECT_EQ(host_->stored(),
              (std::vector<std::string>{"primary dropped 4 clean", "primary busy 4 clean", "primary clean 4 clean"}));
    EXPECT_EQ(host_->events("pwnd_partial_finish").size(), 1u);
    EXPECT_EQ(checker().queueSize(), 0u);
    EXPECT_FALSE(checker().isRunning());
}

TEST_F(PwnedCheck, EachEntryGoesToTheServiceItsHashWasMadeFor)
{
    // Every first-service request gets the same reply, but the listed suffix belongs to
    // `kHashPassword`. The other SHA-1 entry therefore comes out clean, which shows that the
    // suffix is compared and not just the presence of lines.
    answer({{"/range/*", {{"body", "1E4C9B93F3F0682250B6CF8331B7EE68FD8:2\n"}}},
            {"/api/password*", {{"body", "{\"payload\":[]}"}}}});
    std::vector<PwnedCheckEntry> entries;
    entries.push_back(entry(kHashPassword, "sha", "v-1", kFirstRangeService));
    entries.push_back(entry(kArgonLike, "argon", "v-2", kSecondRangeService));
    entries.push_back(entry(kHash123456, "sha-2", "v-1", kFirstRangeService));
    checker().setItemsToCheck(queueOf(std::move(entries)));
    checker().setCheckerType("VOLPRAX"); // a later single check of the other kind changes nothing here
    checker().startCheck(false);
    ASSERT_TRUE(host_->waitFor("pwnd_partial_finish"));
    checker().stopAndWait();

    const std::vector<json> sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["path"], scenario_ + "/range/5baa6");
    EXPECT_EQ(sent[1]["path"], scenario_ + "/api/password?prefix=abcde");
    EXPECT_EQ(sent[2]["path"], scenario_ + "/range/7c4a8");

    const std::vector<Event> pwned = host_->events("item_pwned");
    ASSERT_EQ(pwned.size(), 1u);
    EXPECT_EQ(pwned[0].group, "item");
    EXPECT_EQ(pwned[0].vault, "v-1");
    EXPECT_EQ(pwned[0].data["uuid"], "sha");
    EXPECT_EQ(host_->stored(), (std::vector<std::string>{"v-1 sha 4 pwned", "v-2 argon 4 clean", "v-1 sha-2 4 clean"}));
    // The finish event describes the last entry of the batch. The field id appears as the number 4
    // although the queue entry holds it as text.
    const Event finish = host_->events("pwnd_partial_finish").at(0);
    EXPECT_EQ(finish.data["details"],
              (json{{"checkAll", true}, {"item_field_uid", 4}, {"uuid", "sha-2"}, {"vault_uuid", "v-1"}}));

    // No event ever carries a hash.
    for (const std::string& raw : host_->rawEvents()) {
        EXPECT_EQ(raw.find("1E4C9B93"), std::string::npos) << raw;
        EXPECT_EQ(raw.find("e4c9b93"), std::string::npos) << raw;
        EXPECT_EQ(raw.find(kArgonLike.substr(5, 20)), std::string::npos) << raw;
    }
}

TEST_F(PwnedCheck, ReplacingTheQueueNeverWaitsForARequestInFlight)
{
    // The delayed answer would report a hit if it were accepted, so a stale result could not go
    // unnoticed in the checks at the end.
    answer({{"/range/5baa6", {{"delay", 1.5}, {"body", "1E4C9B93F3F0682250B6CF8331B7EE68FD8:2\n"}}},
            {"/range/*", {{"body", ""}}}});
    std::vector<PwnedCheckEntry> first;
    first.push_back(entry(kHashPassword, "slow"));
    checker().setItemsToCheck(queueOf(std::move(first)));
    checker().startCheck(false);
    // Waits up to two seconds for the server to log the request. Replacing the queue before that
    // would not test a request in flight.
    for (int i = 0; i < 200 && requests().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(requests().size(), 1u); // the slow request is on its way

    std::vector<PwnedCheckEntry> second;
    second.push_back(entry(kHash123456, "next"));
    checker().setItemsToCheck(queueOf(std::move(second)));
    // Returned while the slow answer is still outstanding.
    EXPECT_TRUE(host_->events().empty());
    EXPECT_EQ(checker().queueSize(), 1u);

    // The new batch starts while the old request is still waiting for its answer, so the two
    // overlap and only the newer one may report.
    checker().startCheck(false);
    ASSERT_TRUE(host_->waitFor("pwnd_partial_finish"));
    checker().stopAndWait(); // also waits for the abandoned task
    EXPECT_EQ(host_->stored(), std::vector<std::string>{"primary next 4 clean"});
    EXPECT_TRUE(host_->events("item_pwned").empty()); // the slow answer was dropped
}

TEST_F(PwnedCheck, StopEndsTheBatchAfterItsCurrentEntryAndKeepsTheRest)
{
    // Stopping when nothing runs publishes nothing.
    checker().stopCheck("v-1");
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(host_->events().empty());

    // At 0.2 seconds per answer six entries take at least 1.2 seconds, so a stop after the first
    // result falls well inside the batch.
    answer({{"/range/*", {{"delay", 0.2}, {"body", ""}}}});
    std::vector<PwnedCheckEntry> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back(entry(kHashPassword, "item-" + std::to_string(i), "v-1"));
    checker().setItemsToCheck(queueOf(std::move(entries)));
    checker().startCheck(false);
    ASSERT_TRUE(host_->waitFor("pwnd_partial_result"));
    checker().stopCheck("v-1");
    ASSERT_TRUE(host_->waitFor("pwnd_partial_stopped"));
    const Event stopped = host_->events("pwnd_partial_stopped").at(0);
    EXPECT_EQ(stopped.vault, "v-1");
    EXPECT_TRUE(stopped.data.is_null());
    // The exact number is open, because the entry being checked when the stop arrives is still
    // completed. What must hold is that stored and queued entries add up to six, so none is lost
    // or done twice.
    const size_t checked = host_->stored().size();
    EXPECT_GE(checked, 1u);
    EXPECT_EQ(checker().queueSize(), 6u - checked);
}

TEST_F(PwnedCheck, LockedApplicationDropsTheAnswerAndSetsTheInterruptedFlag)
{
    answer({{"/range/*", {{"delay", 0.3}, {"body", ""}}}});
    std::vector<PwnedCheckEntry> entries;
    entries.push_back(entry(kHashPassword, "a"));
    entries.push_back(entry(kHash123456, "b"));
    checker().setItemsToCheck(queueOf(std::move(entries)));
    checker().startCheck(false);
    for (int i = 0; i < 200 && requests().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    host_->open = false; // locked while the first request is out
    // Nothing is published in this case, so there is no event to wait for, and the running state
    // is polled for up to three seconds instead.
    for (int i = 0; i < 300 && checker().isRunning(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(checker().isRunning());
    EXPECT_TRUE(host_->stored().empty());
    EXPECT_TRUE(host_->events().empty());
    // Both entries remain: the one whose answer was dropped is not taken off the queue, as it has
    // no stored result yet.
    EXPECT_EQ(checker().queueSize(), 2u);
    ASSERT_TRUE(checker().takeInterruptedFlag());

    host_->open = true; // unlocked again: the check resumes where it stopped
    checker().startCheck(false);
    ASSERT_TRUE(host_->waitFor("pwnd_partial_finish"));
    EXPECT_EQ(host_->stored(), (std::vector<std::string>{"primary a 4 clean", "primary b 4 clean"}));
}

TEST_F(PwnedCheck, ErasedVaultsLeaveTheQueueAndAnEmptyQueueEndsQuietly)
{
    answer({{"/range/*", {{"body", ""}}}});
    // An empty queue is no error and does not even publish a finish event.
    checker().setItemsToCheck(queueOf({}));
    checker().startCheck(false);
    checker().stopAndWait();
    EXPECT_TRUE(host_->events().empty());

    // The entry to be removed sits between two of the other vault, so the test also shows that the
    // remaining ones keep their order.
    std::vector<PwnedCheckEntry> entries;
    entries.push_back(entry(kHashPassword, "a1", "v-a"));
    entries.push_back(entry(kHashPassword, "b1", "v-b"));
    entries.push_back(entry(kHashPassword, "a2", "v-a"));
    checker().setItemsToCheck(queueOf(std::move(entries)));
    checker().removeVaultFromQueue("v-b");
    checker().startCheck(false);
    ASSERT_TRUE(host_->waitFor("pwnd_partial_finish"));
    EXPECT_EQ(host_->stored(), (std::vector<std::string>{"v-a a1 4 clean", "v-a a2 4 clean"}));
}

TEST_F(PwnedCheck, SingleChecksAnswerOnTheApplicationThread)
{
    answer({{"/range/5baa6", {{"body", "1E4C9B93F3F0682250B6CF8331B7EE68FD8:3\n"}}}, {"/range/*", {{"body", ""}}}});
    // Returns before the answer is known. The result comes through the Qt queue, which waitFor()
    // serves on this thread; that is why the thread ids below must be equal.
    checker().checkPasswordHash(
        makeSecureString(kHashPassword.c_str()),
        R"({"vault_uuid":"v-1","uuid":"i-1","item_field_uid":7,"pwned_checker_type":"HIBP","checkAll":true})");
    ASSERT_TRUE(host_->waitFor("pwnd_result"));
    const Event result = host_->events("pwnd_result").at(0);
    EXPECT_EQ(result.thread, std::this_thread::get_id());
    EXPECT_EQ(result.vault, "v-1");
    EXPECT_EQ(result.data["isPasswordPwned"], true);
    EXPECT_EQ(result.data["pwnedPasswordCount"], 3);
    // The details come back without `checkAll`; the other fields are unchanged.
    EXPECT_EQ(result.data["details"],
              (json{{"item_field_uid", 7}, {"pwned_checker_type", "HIBP"}, {"uuid", "i-1"}, {"vault_uuid", "v-1"}}));
    // Besides the answer itself, a hit announces the item and stores the result, just as in a
    // batch.
    EXPECT_EQ(host_->events("item_pwned").size(), 1u);
    EXPECT_EQ(host_->stored(), std::vector<std::string>{"v-1 i-1 7 pwned"});

    // A field without a hash answers with an error and writes nothing.
    checker().checkPasswordHash(nullptr, R"({"uuid":"i-2"})");
    ASSERT_TRUE(host_->waitFor("pwnd_result", 2));
    // The request named no vault, so the event falls back to "primary". The error is still
    // published, which keeps a waiting caller from hanging, and the stored list does not grow.
    const Event missing = host_->events("pwnd_result").at(1);
    EXPECT_EQ(missing.data["error"], true);
    EXPECT_EQ(missing.vault, "primary");
    EXPECT_EQ(host_->stored().size(), 1u);
}

TEST_F(PwnedCheck, ProtectedPasswordChecksPublishNeitherPasswordNorHash)
{
    answer({{"/range/5baa6", {{"body", "1E4C9B93F3F0682250B6CF8331B7EE68FD8:3\n"}}}, {"/range/*", {{"body", ""}}}});
    // The sealed text holds "password", whose SHA-1 is `kHashPassword`, so the canned reply for
    // its prefix applies. The ASSERT keeps a failed encryption from silently turning this into the
    // empty-input case tested at the end.
    const std::string sealed = MemoryCipher::instance().encryptText(*makeSecureString("password"));
    ASSERT_FALSE(sealed.empty());
    const json data = {{"vault_uuid", "v-9"}, {"password", sealed}};
    checker().checkEncryptedPassword(sealed, data.dump());
    ASSERT_TRUE(host_->waitFor("pwnd_result_enc_password"));
    const Event result = host_->events("pwnd_result_enc_password").at(0);
    EXPECT_EQ(result.vault, "v-9");
    EXPECT_EQ(result.data["isPasswordPwned"], true);
    EXPECT_FALSE(result.data["details"].contains("password"));
    // The sealed text was part of the data passed in, so it has to be removed before that data is
    // echoed. Searching the raw event covers every field, not just `details`.
    EXPECT_EQ(host_->rawEvents().at(0).find(sealed), std::string::npos);
    EXPECT_TRUE(host_->stored().empty()); // nothing is written for such a check
    ASSERT_EQ(requests().size(), 1u);
    // The prefix is that of the plain password's SHA-1, which proves that the text was decrypted
    // and hashed before the request was made.
    EXPECT_EQ(requests()[0]["path"], scenario_ + "/range/5baa6");

    // Empty input cannot be checked, but it still gets an answer under the same event name, marked
    // as an error.
    checker().checkEncryptedPassword("", R"({"vault_uuid":"v-9"})");
    ASSERT_TRUE(host_->waitFor("pwnd_result_enc_password", 2));
    EXPECT_EQ(host_->events("pwnd_result_enc_password").at(1).data["error"], true);
}

} // namespace
