/*
 * Runs the site icon lookup from the controller through the background fetcher to a local https
 * server and back as events. A test prepares the server's reply with answer(), starts a query, and
 * then reads the outcome from iconEvents(), the bodies sent and the settings database. The server
 * and the event log are shared by the whole suite, so each test uses a path of its own and clears
 * what earlier tests left. Since the fetcher works in the background, results may be read only
 * after waitForIdle(), which iconEvents() calls.
 */
#include "favicon/FaviconService.h"
#include "../net/NetTestSupport.h"
#include "../support/EventLog.h"
#include "../support/FakeHttpServer.h"
#include "../support/TempDir.h"
#include "favicon/FaviconController.h"
#include "favicon/FaviconDomains.h"
#include "favicon/FaviconFetcher.h"
#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "utils/Config.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Kelvra;
using nlohmann::json;

namespace {

constexpr const char* kVault = "1b4e28ba-2fa1-4d2c-883f-0016d3cca427";
constexpr const char* kItem = "0f8fad5b-d9cb-469f-a165-70867728950e";

// The trailing underscore keeps the name apart from Kelvra::FaviconService, which the using
// directive makes visible here.
class FaviconService_ : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Proxy settings from the environment could send the requests elsewhere than to the local
        // server.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                 "ALL_PROXY", "NO_PROXY"})
            ::unsetenv(name);
        KelvraTest::useDirectConnection(server().caPath());
        NotificationManager::instance().addSubscriber(events());
    }
    void SetUp() override
    {
        server().clearEvents();
        events()->take();
        // The test's name becomes part of the path, for example
        // /canned/InvalidDomainsAreNeverSent. answer() registers its reply under that path and
        // bodies() filters by it, so tests do not see each other's requests.
        scenario_ = std::string("/canned/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        FaviconService::setBaseUrl(server().origin("https") + scenario_ + "/");
        Config::getInstance().init({{"temp_path", dir / "temp/"}, {"asset_path", dir / "assets/"}});
        ASSERT_EQ(settings.openDatabase(dir / "settings.db", SecureString(64, 'f')),
                  SecureSettings::OpenStatus::Opened);
        ASSERT_TRUE(settings.setIntForKey(SecureSettings::kFavUrlIconsKey, 1, SecureSettings::kPrimary));
        // Connects the controller's request for a lookup to the fetcher; without the hook, queries
        // queued by the controller would not get there.
        serviceHooks().queueFavUrlFetch = [](int reason, const json& request) {
            FaviconFetcher::instance().fetch(reason, request);
        };
    }
    void TearDown() override
    {
        // Has to come first: a query still running uses the settings, which are closed below.
        FaviconFetcher::instance().waitForIdle();
        serviceHooks() = ServiceHooks();
        settings.close();
    }

    static KelvraTest::FakeHttpServer& server() { return KelvraTest::FakeHttpServer::shared(); }
    static std::shared_ptr<TestSupport::EventLog> events()
    {
        // Subscribed once for the suite, so the log has to outlive each single fixture.
        static auto log = std::make_shared<TestSupport::EventLog>();
        return log;
    }

    // The service's answer to this test's queries.
    void answer(const json& route)
    {
        const std::string path = server().dir() + "/canned.json";
        // Written beside the target and then renamed over it, so the server reads either the old
        // reply or the complete new one, never half a file.
        std::ofstream(path + ".tmp") << json({{scenario_ + "/favicon/", route}}).dump();
        std::filesystem::rename(path + ".tmp", path);
    }
    // The bodies this test sent, as JSON.
    std::vector<json> bodies()
    {
        std::vector<json> out;
        for (const json& e : server().events("request"))
            if (e["path"].get<std::string>().rfind(scenario_, 0) == 0) {
                // The server logs bodies as hex, two digits per byte: "7b7d" is read as 7b and 7d
                // and gives "{}".
                std::string hex = e["body_hex"], bytes;
                for (size_t i = 0; i + 1 < hex.size(); i += 2)
                    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
                out.push_back(json::parse(bytes));
            }
        return out;
    }
    // Waits for the fetcher and then empties the log, so each call returns only what happened
    // since the last one. Events of other types are dropped along the way.
    std::vector<TestSupport::Event> iconEvents()
    {
        FaviconFetcher::instance().waitForIdle();
        std::vector<TestSupport::Event> out;
        for (auto& e : events()->take())
            if (e.type == "icon")
                out.push_back(std::move(e));
        return out;
    }
    // Asks for one domain on behalf of one item. The return value is only what is stored already;
    // the result of a query comes later as an event that carries the vault and item uuids given
    // here.
    std::string lookUp(const std::string& domain)
    {
        json data = {{"vault_uuid", kVault}, {"uuid", kItem}};
        return FaviconController::instance().getOrFetchFavUrlForDomain(domain, data, true);
    }

    TestSupport::TempDir dir;
    SecureSettings& settings = SecureSettings::instance();
    std::string scenario_;
};

// A reply that resolves the one domain most tests ask for; the port is part of the domain's name.
const json kResolved = {{"icons", {{{"domain", "www.example.com:8443"}, {"url", "https://127.0.0.1/icons/w.png"}}}},
                        {"queued", json::array()},
                        {"missing", json::array()}};

} // namespace

TEST_F(FaviconService_, ASingleDomainIsResolvedStoredAndReported)
{
    answer({{"status", 200}, {"body", kResolved.dump()}});
    EXPECT_EQ(lookUp("www.example.com:8443"), "") << "nothing stored yet: the answer comes as an event";
    const auto got = iconEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "favicon_single_downloaded");
    EXPECT_EQ(got[0].vault, kVault);
    EXPECT_EQ(json::parse(got[0].data), json({{"vault_uuid", kVault},
                                              {"uuid", kItem},
                                              {"domain", "www.example.com:8443"},
                                              {"error_code", 0},
                                              {"error_type", 0},
                                              {"reason", 9},
                                              {"fav_url", "https://127.0.0.1/icons/w.png"}}));
    ASSERT_EQ(bodies().size(), 1u);
    // A single lookup sends its domain alone, with nothing pending, and the resolution as text,
    // not as a number.
    EXPECT_EQ(bodies()[0],
              json({{"domains", {"www.example.com:8443"}}, {"pending", json::array()}, {"resolution", "120"}}));
    EXPECT_EQ(settings.getFavUrlForDomain("www.example.com:8443"), "https://127.0.0.1/icons/w.png");
    // 1 records that the service answered; the HTTP error in the next test leaves 0.
    EXPECT_EQ(settings.intForKey("fav_icon_query_last_status", -1, SecureSettings::kPrimary), 1);
    // The time is taken on another thread a moment earlier, so a few seconds of difference are
    // allowed.
    EXPECT_LE(std::llabs(settings.int64ForKey("fav_last_tried", 0, SecureSettings::kPrimary) - currentTimeSeconds()),
              5);
}

TEST_F(FaviconService_, FailedSingleLookupsCarryTheirCodeAndType)
{
    struct Case {
        const char* name;
        json route;
        int code, type, lastStatus;
    };
    // An "icons" key with null is a valid reply that resolved nothing, while a reply without the
    // key, or one that is no JSON, counts as malformed. In all three the last status stays 1,
    // because the service did answer. An HTTP error passes its own status on as the code: 500
    // gives type 2 and last status 0.
    const std::vector<Case> cases = {
        {"nothing resolved", {{"status", 200}, {"body", R"({"icons":null})"}}, -3, 4, 1},
        {"no icons key", {{"status", 200}, {"body", R"({"queued":[]})"}}, -1, 3, 1},
        {"not JSON", {{"status", 200}, {"body", "<html>"}}, -1, 3, 1},
        {"HTTP error", {{"status", 500}, {"body", "down"}}, 500, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the reply of the case before, which would otherwise be served again.
        answer(c.route);
        lookUp("a.example.org");
        const auto got = iconEvents();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].name, "favicon_download_fail");
        const json data = json::parse(got[0].data);
        EXPECT_EQ(data["error_code"], c.code);
        EXPECT_EQ(data["error_type"], c.type);
        EXPECT_EQ(data["reason"], 9);
        EXPECT_EQ(settings.intForKey("fav_icon_query_last_status", -1, SecureSettings::kPrimary), c.lastStatus);
    }
}

TEST_F(FaviconService_, AnUnreachableServiceIsATransportFailure)
{
    // Nothing is expected to listen on this port, so the connection fails before any HTTP status
    // exists.
    FaviconService::setBaseUrl("https://127.0.0.1:1/");
    lookUp("a.example.org");
    const auto got = iconEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(json::parse(got[0].data)["error_type"], 1);
}

TEST_F(FaviconService_, APlainHttpServiceIsNeverAsked)
{
    // The server speaks plain http too and has a good reply ready, so only the scheme of the
    // address can make this lookup fail.
    FaviconService::setBaseUrl(server().origin("http") + scenario_ + "/");
    answer({{"status", 200}, {"body", kResolved.dump()}});
    lookUp("www.example.com:8443");
    const auto got = iconEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "favicon_download_fail");
    const json data = json::parse(got[0].data);
    EXPECT_EQ(data["error_code"], 1);
    EXPECT_EQ(data["error_type"], 1) << "a transport failure";
    EXPECT_TRUE(bodies().empty()) << "the domains never travel in the clear";
    EXPECT_EQ(settings.intForKey("fav_icon_query_last_status", -1, SecureSettings::kPrimary), 0);
}

namespace {

// A plain listener on 127.0.0.1 that counts the connections it accepts and closes each at once.
class CountingListener {
public:
    // Port 0 in the zeroed address lets the system choose a free port, which getsockname() then
    // reads back. If a step fails, port_ stays 0 and no thread is started; the test checks for
    // that.
    CountingListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                // The wait ends after 50 ms at the latest, so the loop sees stop_ soon even if
                // nobody connects.
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0) {
                    const int client = ::accept(fd_, nullptr, nullptr);
                    if (client >= 0) {
                        ++connections_;
                        ::close(client);
                    }
                }
            }
        });
    }
    // The thread is stopped and joined before the descriptor is closed; otherwise it could still
    // poll a number that is closed or already used for something else.
    ~CountingListener()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice, and the thread holds a pointer to this very
    // object.
    CountingListener(const CountingListener&) = delete;
    CountingListener& operator=(const CountingListener&) = delete;

    int port() const { return port_; }
    int connections() const { return connections_; }

private:
    int fd_ = -1;
    int port_ = 0;
    // Both are used by the listener's thread and the test's thread at once.
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

} // namespace

TEST_F(FaviconService_, ARedirectToPlainHttpIsNotFollowed)
{
    CountingListener plain;
    ASSERT_GT(plain.port(), 0);
    const std::string target = "http://127.0.0.1:" + std::to_string(plain.port()) + "/favicon/";
    // A 307 asks the client to repeat the same method and body at the new address, so following it
    // would send the domains there.
    answer({{"status", 307}, {"headers", {"Location:" + target}}, {"body", "moved"}});
    lookUp("www.example.com:8443");
    const auto got = iconEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "favicon_download_fail");
    const json data = json::parse(got[0].data);
    EXPECT_EQ(data["error_code"], 1) << "the redirect's protocol is refused";
    EXPECT_EQ(data["error_type"], 1) << "a transport failure";
    EXPECT_EQ(bodies().size(), 1u) << "the https service was asked";
    // Twice the listener's polling interval, so that a connection made late would still be
    // counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(plain.connections(), 0) << "the domains never travel in the clear";
    EXPECT_EQ(settings.getFavUrlForDomain("www.example.com:8443"), "");
}

namespace {

// The log callback is a plain function pointer and cannot capture anything, so the lines are kept
// in globals. The mutex is needed because the fetcher's thread logs as well.
std::mutex gLinesMutex;
std::vector<std::string> gLines;

void keepLine(const char* line)
{
    std::lock_guard<std::mutex> lock(gLinesMutex);
    gLines.emplace_back(line);
}

// The log lines written while `run` runs, at the debug level.
std::vector<std::string> debugLinesOf(const std::function<void()>& run)
{
    {
        // The lock ends with this block: keepLine() takes the same mutex, so holding it across
        // run() would block the first log line.
        std::lock_guard<std::mutex> lock(gLinesMutex);
        gLines.clear();
    }
    const int level = logLevel();
    setLogLevel(LogDebug);
    setLogCallback(&keepLine);
    // Lines logged after run() returns are lost. A caller that starts background work has to wait
    // for it inside `run`, as the tests do with iconEvents().
    run();
    setLogCallback(nullptr);
    setLogLevel(level);
    std::lock_guard<std::mutex> lock(gLinesMutex);
    return gLines;
}

// Both texts must stand in the same line, so the message is tied to the function that wrote it.
bool hasLine(const std::vector<std::string>& lines, const std::string& function, const std::string& text)
{
    for (const auto& line : lines)
        if (line.find(function) != std::string::npos && line.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST_F(FaviconService_, LogLinesNameTheirFunction)
{
    const auto invalid = debugLinesOf([this] {
        lookUp("localhost");
        iconEvents();
    });
    EXPECT_TRUE(hasLine(invalid, "Kelvra::FaviconController::getOrFetchFavUrlForDomain", "Invalid domain sent"));

    // A plain http service address is refused and said so, without the domains asked for.
    FaviconService::setBaseUrl(server().origin("http") + scenario_ + "/");
    const auto refused = debugLinesOf([this] {
        lookUp("www.example.com:8443");
        iconEvents();
    });
    EXPECT_TRUE(hasLine(refused, "Kelvra::FaviconController::queryFavIconService", "not https"));
    // Goes through all debug lines, not just the refusal, to show that the domain turns up in none
    // of them.
    for (const auto& line : refused)
        EXPECT_EQ(line.find("www.example.com"), std::string::npos) << line;

    // A closed settings database refuses the clearing.
    settings.close();
    const auto clearing = debugLinesOf([] { FaviconController::instance().favIconEnabledChanged(false); });
    EXPECT_TRUE(hasLine(clearing, "Kelvra::FaviconController::favIconEnabledChanged",
                        "Error during clearing out all fav domains from securesettings"));
}

TEST_F(FaviconService_, InvalidDomainsAreNeverSent)
{
    answer({{"status", 200}, {"body", kResolved.dump()}});
    // An IPv4 address, a name without a dot, an IPv6 address with a port, and an empty text. Each
    // still produces a failure event, so whoever asked gets an answer although no request was
    // sent.
    for (const char* domain : {"192.168.1.1", "localhost", "[::1]:443", ""}) {
        SCOPED_TRACE(domain);
        EXPECT_EQ(lookUp(domain), "");
        const auto got = iconEvents();
        ASSERT_EQ(got.size(), 1u);
        const json data = json::parse(got[0].data);
        EXPECT_EQ(got[0].name, "favicon_download_fail");
        EXPECT_EQ(data["error_code"], -4);
        EXPECT_EQ(data["error_type"], 5);
        EXPECT_EQ(data["reason"], 9);
    }
    EXPECT_TRUE(bodies().empty());
}

TEST_F(FaviconService_, PendingDomainsGoInOneQueryAndMissingOnesStayPending)
{
    // The last value is the state of a domain: -1 has not been asked for yet, 0 is pending at the
    // service, 1 has its icon. Only -1 and 0 go into a query, under "domains" and "pending";
    // done.example.org is in neither list.
    ASSERT_TRUE(settings.addOrUpdateFavUrls({{"new.example.org", "", -1},
                                             {"old.example.org", "", 0},
                                             {"192.168.1.1:80", "", -1},
                                             {"done.example.org", "https://x/done.png", 1}}));
    answer({{"status", 200},
            {"body", json({{"icons", {{{"domain", "new.example.org"}, {"url", "https://x/new.png"}}}},
                           {"queued", json::array()},
                           {"missing", {{{"domain", "old.example.org"}}}}})
                         .dump()}});
    FaviconController::instance().queueFavUrlFetch(7, json::object());
    const auto got = iconEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "favicon_finished");
    // A collected query belongs to no single vault or item, so its event carries "all" and a list
    // of the resolved domains.
    EXPECT_EQ(got[0].vault, "all");
    EXPECT_EQ(json::parse(got[0].data), json({{"error_code", 0},
                                              {"error_type", 0},
                                              {"reason", 7},
                                              {"fav_domain_url_list", {{"new.example.org", "https://x/new.png"}}}}));
    ASSERT_EQ(bodies().size(), 1u);
    EXPECT_EQ(bodies()[0]["domains"], json({"new.example.org"})) << "an IP address is left out";
    EXPECT_EQ(bodies()[0]["pending"], json({"old.example.org"}));
    // new.example.org has left the open states with its icon, while old.example.org was reported
    // missing and stays at 0.
    EXPECT_EQ(settings.getDomainsWithFavStatus(0), std::vector<std::string>({"old.example.org"}));

    // The next query sends the missing domain again as pending; nothing resolved, no event.
    answer({{"status", 200}, {"body", R"({"icons":[],"queued":[],"missing":[]})"}});
    FaviconController::instance().queueFavUrlFetch(7, json::object());
    // Unlike a single lookup, a collected query that resolves nothing is no failure and stays
    // silent.
    EXPECT_TRUE(iconEvents().empty());
    ASSERT_EQ(bodies().size(), 2u);
    EXPECT_EQ(bodies()[1]["pending"], json({"old.example.org"}));
}

TEST_F(FaviconService_, QueriesFollowTheSwitchExceptTheRetry)
{
    ASSERT_TRUE(settings.addOrUpdateFavUrls({{"new.example.org", "", -1}}));
    // With this reply, a query that gets through shows up as a failure event, so silence means
    // that none was sent.
    answer({{"status", 500}, {"body", "down"}});
    ASSERT_TRUE(settings.setIntForKey(SecureSettings::kFavUrlIconsKey, 0, SecureSettings::kPrimary));
    FaviconFetcher::instance().fetch(5, json::object());
    EXPECT_TRUE(iconEvents().empty());
    EXPECT_TRUE(bodies().empty()) << "site icons are off";

    // 0 marks the last query as failed, which gives retryFailedQuery() something to repeat. It
    // asks although the switch is still off.
    ASSERT_TRUE(settings.setIntForKey("fav_icon_query_last_status", 0, SecureSettings::kPrimary));
    FaviconController::instance().retryFailedQuery();
    const auto got = iconEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "favicon_download_fail");
    EXPECT_EQ(json::parse(got[0].data)["reason"], 8);
    // A failed collected query still carries the list, as an empty object.
    EXPECT_EQ(json::parse(got[0].data)["fav_domain_url_list"], json::object());
}

TEST_F(FaviconService_, TheResolutionFollowsTheScaleFactor)
{
    // Set before the lookup, since the query takes its resolution from the scale factor: "80" at a
    // factor of 2, where the first test sends "120" without one.
    Config::getInstance().init({{"temp_path", dir / "temp/"}, {"deviceScaleFactor", 2}});
    answer({{"status", 200}, {"body", kResolved.dump()}});
    lookUp("www.example.com:8443");
    iconEvents();
    ASSERT_EQ(bodies().size(), 1u);
    EXPECT_EQ(bodies()[0]["resolution"], "80");
}

TEST_F(FaviconService_, AVaultOpeningRetriesAFailureOrRefreshesWhenDue)
{
    struct Case {
        const char* name;
        int lastStatus;
        int64_t lastTriedAgo;
        int reason; // 0: no query
    };
    // A failed last query is repeated whatever its age. After a good one the age decides: 90000
    // seconds, or 25 hours, is due and 10 seconds is not. An age of -3600 puts the last try one
    // hour ahead of the clock, and that counts as due too, so a clock that was set back does not
    // hold up the refresh.
    const std::vector<Case> cases = {
        {"last query failed", 0, 10, 2},
        {"refresh due", 1, 90000, 3},
        {"last tried in the future", 1, -3600, 3},
        {"recent and fine", 1, 10, 0},
    };
    // One pending domain gives the query something to ask for. The failing reply resolves nothing,
    // so the domain is still there for the next case.
    ASSERT_TRUE(settings.addOrUpdateFavUrls({{"old.example.org", "", 0}}));
    answer({{"status", 500}, {"body", "down"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew in each round, because the failed query of the round before has written its own
        // status.
        ASSERT_TRUE(settings.setIntForKey("fav_icon_query_last_status", c.lastStatus, SecureSettings::kPrimary));
        ASSERT_TRUE(
            settings.setInt64ForKey("fav_last_tried", currentTimeSeconds() - c.lastTriedAgo, SecureSettings::kPrimary));
        FaviconFetcher::instance().checkAfterVaultOpened();
        const auto got = iconEvents();
        if (c.reason == 0) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(json::parse(got[0].data)["reason"], c.reason);
    }
}

TEST(FaviconDomains, IpAddressesAndErrorTypes)
{
    // A port, brackets or a zone such as %eth0 do not hide an address, and a port alone does not
    // turn a name into one.
    const std::vector<std::pair<std::string, bool>> ips = {
        {"1.2.3.4", true}, {"1.2.3.4:80", true}, {"[::1]:443", true}, {"fe80::1%eth0", true},
        {"::1", true},     {"a.b", false},       {"", false},         {"example.com:8443", false},
    };
    for (const auto& [text, ip] : ips)
        EXPECT_EQ(isIpAddress(text), ip) << text;
    // The codes sit on the edges of the ranges: 1 to 95 are transport failures, 300 to 600 are
    // HTTP statuses, and -1 to -4 are the lookup's own codes. Their neighbours 96, 601, 0 and -5
    // have no type and give 0.
    const std::vector<std::pair<int, int>> types = {{1, 1},  {95, 1}, {96, 0}, {300, 2}, {600, 2}, {601, 0},
                                                    {-1, 3}, {-2, 3}, {-3, 4}, {-4, 5},  {0, 0},   {-5, 0}};
    for (const auto& [code, type] : types)
        EXPECT_EQ(faviconErrorTypeForCode(code), type) << code;
}
