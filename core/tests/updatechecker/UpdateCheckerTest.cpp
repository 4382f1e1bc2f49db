/*
 * Drives the update checker from request to published alert, with a local HTTP server giving the
 * replies. A typical test sets a canned reply, starts a check, waits until the checker is idle
 * again and compares the recorded alerts or the requests the server saw. The checker, the audit
 * tower, the server and the recorder are shared between tests, so the fixture configures them in
 * SetUp and detaches its own objects in TearDown. Breach counts, shown tags, skipped versions and
 * the time come from callbacks that read fixture members, which lets a test change them between
 * checks.
 */
#include "../appthread/AppThreadEnvironment.h"
#include "../audit/AuditTestSupport.h"
#include "../audit/EventRecorder.h"
#include "../net/NetTestSupport.h"
#include "../support/FakeHttpServer.h"

#include "audit/AuditTower.h"
#include "audit/BreachChecker.h"
#include "updatechecker/UpdateChecker.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Kelvra;
using KelvraTest::FakeHttpServer;
using nlohmann::json;

namespace {

constexpr const char* kAlertPath = "/canned/kelvra/alert/";
constexpr int64_t kNow = 1704067200;

// Sets up what the whole process needs once: libcurl, which must be initialised before transfers
// run on other threads, and the Qt application object, which is destroyed in TearDown while its
// arguments still exist.
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        curl_global_init(CURL_GLOBAL_ALL);
        KelvraTest::clearProxyEnvironment();
        app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // are members and not locals of SetUp. The array ends in a null pointer, as argv does in main.
    int argc_ = 1;
    char name_[24] = "updatechecker-tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

// Registration has to happen before the tests are run, which the initialiser of this constant
// ensures. GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// Values behind the alert hooks. The hooks read them at the time of the call, so a test can assign
// to them after SetUp.
struct Alerts {
    int breached = 0;
    std::string shownTags = ",adv-1";
    std::string skippedVersion = "9.0";
};

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        KelvraTest::useDirectConnection("");
        settings_ = std::make_shared<AuditTest::MapSettings>();
        db_ = AuditTest::openMemoryDatabase();
        AuditTower& tower = AuditTower::getInstance();
        tower.setDatabase(db_.get());
        tower.setSettings(settings_);
        tower.registerChecker<BreachChecker>();
        tower.createTables();
        UpdateAlertHooks hooks;
        hooks.breachedItemCount = [this] { return alerts_.breached; };
        hooks.breachedDomains = [] { return std::set<std::string>{"example.co.uk"}; };
        hooks.breachedItems = [] { return json::array({{{"uuid", "i-1"}, {"vault_uuid", "primary"}}}); };
        // An empty tag counts as shown, and the search is for a substring: with ",adv-1" stored,
        // both "adv-1" and "adv" are found, while "adv-2" is not.
        hooks.isAdvisoryShown = [this](const std::string& tag) {
            return tag.empty() || alerts_.shownTags.find(tag) != std::string::npos;
        };
        hooks.isVersionSkipped = [this](const std::string& v) { return v == alerts_.skippedVersion; };
        checker().setAlertHooks(hooks);
        checker().setClock([this] { return now_; });
        // The switch belongs to the shared checker and TearDown does not reset it, so a test that
        // turned automatic checks off would otherwise silence those after it.
        checker().autoCheckDisabled.store(0);
        configure(server().url("http", kAlertPath), "t");
        // Drops alerts and requests left from earlier tests or caused by the setup, so that counts
        // in a test start from zero.
        recorder().take();
        server().clearEvents();
    }
    void TearDown() override
    {
        // The hooks and the clock point into this fixture, so a running check has to end before
        // they are removed and the fixture is destroyed.
        EXPECT_TRUE(KelvraTest::spinUntil([] { return !checker().isRunning(); }, 10000));
        checker().waitForPendingCheck();
        checker().setAlertHooks({});
        checker().setClock(nullptr);
        checker().setConfiguration({});
        // The tower was given the raw pointer of db_, which is freed together with the fixture, so
        // the shared tower must let go of it first.
        AuditTower::getInstance().setDatabase(nullptr);
        AuditTower::getInstance().setSettings(nullptr);
    }

    static UpdateChecker& checker() { return UpdateChecker::getInstance(); }
    static FakeHttpServer& server() { return FakeHttpServer::shared(); }
    static AuditTest::EventRecorder& recorder() { return AuditTest::EventRecorder::alerts(); }

    static void configure(const std::string& serverUrl, const std::string& token, const std::string& language = "en|de")
    {
        // The values are positional: package, system, version, version code, language, server and
        // token. A swap of two strings would still compile and show up only in the query text.
        checker().setConfiguration(
            {"io.kelvra.Kelvra-Portable", "linux|12", "6.6.1", "789", language, serverUrl, token});
    }

    // Every request to the alert path answers with this reply.
    static void answer(const json& route)
    {
        // The stream is a temporary that closes at the end of this statement, so the whole route
        // is on disk before a check can ask for it.
        std::ofstream(server().dir() + "/canned.json", std::ios::trunc) << json{{std::string(kAlertPath) + "*", route}};
    }
    static void answerBody(const std::string& body) { answer({{"status", 200}, {"body", body}}); }

    static std::vector<json> requests()
    {
        std::vector<json> out;
        // Keeps only paths that begin with the alert path, so other traffic on the shared server
        // does not disturb the counts.
        for (const json& e : server().events("request"))
            if (e.at("path").get<std::string>().rfind(kAlertPath, 0) == 0)
                out.push_back(e);
        return out;
    }

    // Runs one check to its delivery.
    static void check(bool manual)
    {
        checker().checkForUpdate(manual);
        // Without this, a check that never started would look the same as one that had already
        // finished, because the wait below ends as soon as the checker is idle.
        ASSERT_TRUE(checker().isRunning());
        ASSERT_TRUE(KelvraTest::spinUntil([] { return !checker().isRunning(); }, 10000));
    }

    int64_t now_ = kNow;
    Alerts alerts_;
    std::shared_ptr<AuditTest::MapSettings> settings_;
    AuditTest::Database db_;
};

TEST_F(UpdateCheck, QueryTextAndAuthorization)
{
    // This stored audit timestamp is what the query sends as its "after" value. The bars in
    // "linux|12" and "en|de" appear there as %7C.
    settings_->setStringForKey(AuditTower::kTimestampKey, "1700000000", "primary");
    answerBody(R"({"update":false})");
    check(false);
    std::vector<json> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("method"), "GET");
    EXPECT_EQ(sent[0].at("path"), std::string(kAlertPath) +
                                      "?package=io.kelvra.Kelvra-Portable&os=linux%7C12&version=6.6.1"
                                      "&version_code=789&language=en%7Cde&after=1700000000");
    EXPECT_EQ(FakeHttpServer::header(sent[0], "Authorization"), "Token t");

    // No token: no header at all; an empty value is written as its key alone.
    server().clearEvents();
    configure(server().url("http", kAlertPath), "", "");
    check(true);
    sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(FakeHttpServer::header(sent[0], "Authorization"), "");
    // An empty string from the lookup could also mean a header with an empty value, so the names
    // themselves are searched to show that none was sent.
    for (const auto& h : sent[0].at("headers"))
        EXPECT_NE(h.at(0).get<std::string>(), "Authorization");
    EXPECT_NE(sent[0].at("path").get<std::string>().find("&language&after="), std::string::npos);
}

TEST_F(UpdateCheck, RequestRecordNamesTokenAndServerOnlyWhenSet)
{
    json request = json::parse(checker().requestText());
    EXPECT_EQ(request.at("auth_token"), "t");
    EXPECT_EQ(request.at("base_url"), server().url("http", kAlertPath));
    EXPECT_EQ(request.at("url_queries").get<std::string>().rfind("?package=", 0), 0u);

    configure("", "");
    request = json::parse(checker().requestText());
    EXPECT_FALSE(request.contains("auth_token"));
    EXPECT_FALSE(request.contains("base_url"));

    // Without a package identifier nothing is sent, and a manual check is answered with a failure.
    checker().setConfiguration({});
    // Clears what is recorded so far, so the single event below can only come from the manual
    // check that follows.
    recorder().take();
    checker().checkForUpdate(true);
    EXPECT_FALSE(checker().isRunning());
    const std::vector<AuditTest::Published> events = recorder().take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "alert_update_manual");
    EXPECT_EQ(events[0].data.value("error", false), true);
}

TEST_F(UpdateCheck, EachReplyRaisesItsAlerts)
{
    // With one breached item, an accepted reply also raises alert_breach_item. Its absence in a
    // row therefore shows that the reply was refused, or that its audit data could not be stored.
    alerts_.breached = 1;
    const json advisory = {{"title", "Security notice"}};
    struct Case {
        const char* name;
        std::string body;
        bool manual;
        std::vector<std::string> alerts;
    };
    // Order within a row matters, as the names are compared as a list. A manual check gets one
    // alert_update_manual in place of separate update and advisory alerts, while an automatic one
    // stays silent about error replies and text that is not JSON.
    const Case cases[] = {
        {"error reply", json{{"error", true}, {"update", true}, {"version", "9"}}.dump(), false, {}},
        {"manual error reply", R"({"error":true})", true, {"alert_update_manual"}},
        {"manual check", R"({"update":false})", true, {"alert_breach_item", "alert_update_manual"}},
        {"manual check with an update and an advisory",
         json{{"update", true}, {"version", "9.1"}, {"advisory", advisory}, {"tag", "adv-2"}}.dump(),
         true,
         {"alert_breach_item", "alert_update_manual"}},
        {"update", R"({"update":true,"version":"9.1"})", false, {"alert_breach_item", "alert_update"}},
        {"skipped update", R"({"update":true,"version":"9.0"})", false, {"alert_breach_item"}},
        {"advisory",
         json{{"advisory", advisory}, {"tag", "adv-2"}}.dump(),
         false,
         {"alert_breach_item", "alert_advisory"}},
        {"shown advisory", json{{"advisory", advisory}, {"tag", "adv-1"}}.dump(), false, {"alert_breach_item"}},
        {"tag within a shown one", json{{"advisory", advisory}, {"tag", "adv"}}.dump(), false, {"alert_breach_item"}},
        {"advisory without a tag", json{{"advisory", advisory}}.dump(), false, {"alert_breach_item"}},
        {"empty advisory", R"({"advisory":{},"tag":"adv-3"})", false, {"alert_breach_item"}},
        {"empty advisory array", R"({"advisory":[],"tag":"adv-3"})", false, {"alert_breach_item"}},
        {"unstorable audit data",
         R"({"breached_domains":"nope","update":true,"version":"9.1"})",
         false,
         {"alert_update"}},
        {"update as text", R"({"update":"true","version":"9.1"})", false, {"alert_breach_item"}},
        {"error as text", R"({"error":"yes","update":true,"version":"9.1"})", false, {}},
        {"not JSON", "<html>", false, {}},
        // A user who asked always gets an answer, an error reply for what cannot be read.
        {"not JSON to a manual check", "<html>", true, {"alert_update_manual"}},
        {"wrong type in a manual check", R"({"error":"yes"})", true, {"alert_update_manual"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerBody(c.body);
        // The recorder is emptied for each row, so alerts of the row before can't count towards
        // this one.
        recorder().take();
        check(c.manual);
        EXPECT_EQ(recorder().names(), c.alerts);
    }
}

TEST_F(UpdateCheck, EventDataIsTheFilteredReply)
{
    answerBody(json{
        {"update", true},
        {"version", "6.7.0"},
        {"version_code", "801"},
        {"download_url", "https://dl.invalid/s"},
        {"extra",
         1}}.dump());
    check(false);
    std::vector<AuditTest::Published> events = recorder().take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "alert_update");
    EXPECT_EQ(events[0].type, "alert");
    EXPECT_EQ(events[0].vault, "primary");
    // The event holds a fixed set of eight keys: those missing from the reply are null, and the
    // unknown "extra" is dropped.
    EXPECT_EQ(events[0].data, (json{{"error", nullptr},
                                    {"tag", nullptr},
                                    {"update", true},
                                    {"version", "6.7.0"},
                                    {"release_note", nullptr},
                                    {"download_url", "https://dl.invalid/s"},
                                    {"checksum", nullptr},
                                    {"version_code", "801"}}));

    answerBody(json{{"update", true}, {"version", "6.7.0"}, {"advisory", {{"title", "T"}}}, {"tag", "adv-9"}}.dump());
    check(false);
    events = recorder().take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "alert_advisory");
    // The tag sits beside the advisory in the reply but is merged into the advisory's own data
    // here, so a receiver of this alert can tell which advisory it was shown.
    EXPECT_EQ(events[0].data, (json{{"tag", "adv-9"}, {"title", "T"}}));
    // The eight fixed keys plus "advisory", which is present only when the reply carried one.
    EXPECT_EQ(events[1].data.size(), 9u);
    EXPECT_EQ(events[1].data.at("advisory"), (json{{"title", "T"}}));
}

TEST_F(UpdateCheck, FailedRequestsGiveTheErrorReplyToManualChecksOnly)
{
    struct Case {
        const char* name;
        std::string serverUrl;
        json route;
        int code;
        const char* description;
    };
    // The expected code is the HTTP status when a server answered and libcurl's error number when
    // none did; both end up in error_code. The second row connects to port 1, where no listener is
    // expected, so its route stays unused.
    const Case cases[] = {
        {"HTTP error",
         server().url("http", kAlertPath),
         {{"status", 503}, {"body", "down"}},
         503,
         "Something went wrong\u2026 please try again."},
        {"no connection", "http://127.0.0.1:1/kelvra/alert/", json::object(), CURLE_COULDNT_CONNECT,
         "Please check your internet connection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.serverUrl, "t");
        answer(c.route);
        recorder().take();
        // The same failure is tried both ways: the automatic check must publish nothing, the
        // manual one exactly one event.
        check(false);
        EXPECT_TRUE(recorder().take().empty());
        check(true);
        const std::vector<AuditTest::Published> events = recorder().take();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, "alert_update_manual");
        EXPECT_EQ(events[0].data,
                  (json{{"error", true}, {"error_code", c.code}, {"error_description", c.description}}));
    }
}

// A document that is not an object is no reply: no alert, and a user who asked hears of a failure.
TEST_F(UpdateCheck, ARepliedDocumentThatIsNoObjectIsAFailure)
{
    // All three texts are valid JSON, so they get past the parser and are turned down only for not
    // being objects.
    for (const char* body : {"null", "[]", "5"}) {
        SCOPED_TRACE(body);
        configure(server().url("http", kAlertPath), "t");
        answerBody(body);
        recorder().take();
        check(false);
        EXPECT_TRUE(recorder().take().empty());
        check(true);
        const std::vector<AuditTest::Published> events = recorder().take();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, "alert_update_manual");
        EXPECT_EQ(events[0].data.value("error", false), true);
    }
}

TEST_F(UpdateCheck, OneRequestAtATimeAndAManualRequestDuringOneIsAnswered)
{
    // The delay of 0.4 seconds keeps the first request open while the second call arrives, so the
    // second meets a running check and is dropped.
    answer({{"status", 200}, {"delay", 0.4}, {"body", R"({"update":true,"version":"9.1"})"}});
    checker().checkForUpdate(false);
    checker().checkForUpdate(false);
    ASSERT_TRUE(KelvraTest::spinUntil([] { return !checker().isRunning(); }, 10000));
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_EQ(recorder().names(), std::vector<std::string>{"alert_update"});

    server().clearEvents();
    checker().checkForUpdate(false);
    // This call sends no request of its own but joins the running one. The single reply then
    // serves both callers, which is why a manual and an ordinary update alert appear together.
    checker().checkForUpdate(true);
    ASSERT_TRUE(KelvraTest::spinUntil([] { return !checker().isRunning(); }, 10000));
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_EQ(recorder().names(), (std::vector<std::string>{"alert_update_manual", "alert_update"}));

    // The next automatic check is automatic again.
    check(false);
    EXPECT_EQ(recorder().names(), std::vector<std::string>{"alert_update"});
}

TEST_F(UpdateCheck, UnlockChecksAtMostOnceInTwelveHours)
{
    answerBody(R"({"update":false})");
    // Sets the clock, unlocks and reports whether a check began. It waits for the end before
    // returning, since a check still running would keep the next unlock from starting one.
    const auto unlockStartsACheck = [](int64_t at, int64_t& now) {
        now = at;
        checker().onKelvraAppUnlocked();
        const bool started = checker().isRunning();
        KelvraTest::spinUntil([] { return !checker().isRunning(); }, 10000);
        return started;
    };
    // A fresh process has no last check; earlier tests left one, so move far past it.
    EXPECT_TRUE(unlockStartsACheck(kNow + 10 * 43200, now_));
    const int64_t last = now_;
    // The limit is 43200 seconds, twelve hours, and must be exceeded: a gap of exactly 43200
    // starts nothing, 43201 does.
    EXPECT_FALSE(unlockStartsACheck(last + 43200, now_));
    EXPECT_TRUE(unlockStartsACheck(last + 43201, now_));
    // The clock went back: the check runs.
    EXPECT_TRUE(unlockStartsACheck(last, now_));

    // A failed check leaves the last check time as it was.
    answerBody(R"({"error":true})");
    // The last good check was at the value of last, so 100000 seconds later one is due, and it
    // fails. One second on, a check starts again; had the failure been recorded as a check, the
    // gap would be 1 and nothing would run.
    EXPECT_TRUE(unlockStartsACheck(last + 100000, now_));
    EXPECT_TRUE(unlockStartsACheck(last + 100001, now_));
}

TEST_F(UpdateCheck, DisabledAutomaticChecksLeaveManualOnes)
{
    answerBody(R"({"update":false})");
    checker().autoCheckDisabled.store(1);
    // Moves the clock on by fifty days, so the twelve-hour limit can't be the reason that no check
    // starts.
    now_ += 100 * 43200;
    checker().onKelvraAppUnlocked();
    checker().checkForUpdate(false);
    checker().setAppPackageId("io.kelvra.Other");
    EXPECT_FALSE(checker().isRunning());
    check(true);
    // One request in total, the manual one, shows that the unlock, the automatic check and the new
    // package identifier sent nothing.
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_EQ(recorder().names(), std::vector<std::string>{"alert_update_manual"});
}

TEST_F(UpdateCheck, ChangedPackageOrTokenStartsACheck)
{
    answerBody(R"({"update":false})");
    // Neither an unchanged token, nor an unchanged package, nor an emptied token starts a check.
    // Only the change to a new non-empty token does, and its request already carries that token.
    checker().setAuthToken("t");
    checker().setAppPackageId("io.kelvra.Kelvra-Portable");
    checker().setAuthToken("");
    EXPECT_FALSE(checker().isRunning());
    checker().setAuthToken("t2");
    EXPECT_TRUE(checker().isRunning());
    ASSERT_TRUE(KelvraTest::spinUntil([] { return !checker().isRunning(); }, 10000));
    const std::vector<json> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(FakeHttpServer::header(sent[0], "Authorization"), "Token t2");
}

} // namespace
