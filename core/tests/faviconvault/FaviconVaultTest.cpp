// The site-icon lookups over a configured core with an open primary vault:
// the items' sites are collected under the vault's lock, queried once and
// reported; the one-shot refresh after an unlock re-derives every item's site.
#include "../net/NetTestSupport.h"
#include "../support/CoreConfig.h"
#include "../support/EventLog.h"
#include "../support/FakeHttpServer.h"
#include "../support/NumberedUuid.h"
#include "cmd/CommandProcessor.h"
#include "cmd/CoreStartup.h"
#include "favicon/FaviconFetcher.h"
#include "favicon/FaviconService.h"
#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/AppExiting.h"
#include "utils/Clock.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"
#include "vault/VaultSettings.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

using namespace Kelvra;
using json = nlohmann::json;

namespace {

// Sends the command as JSON text through the same entry a client uses and parses the reply. A
// reply that is not JSON makes the parser throw, which fails the calling test.
json run(const json& command) { return json::parse(CommandProcessor::instance().process(command.dump())); }

// Builds an item in memory with one url field of uid 3; nothing is stored until the caller hands
// it to the vault. The uuid comes from n, so a test can find the item again by its number, and two
// items in one vault need different values of n.
std::unique_ptr<Item> siteItem(int n, const std::string& url)
{
    auto item = std::make_unique<Item>(TestSupport::uuidN(n), "primary", 100, 200, 300, "Site", "",
                                       makeSecureString("note"), Icon(), 0, 0, 0, 1, "login", "login.default", 0, 0, 0);
    const int64_t now = currentTimeSeconds();
    auto field = std::make_unique<ItemField>(item->uuid, 3, "Address", "url", makeSecureString(url.c_str()), 0, 0, 1,
                                             now, now, 1, 0, 0, 0);
    field->changed = true;
    item->fields.push_back(std::move(field));
    return item;
}

// One core, one vault and one fake server serve the whole suite. SetUp gives each test its own
// server path and empty logs, but it does not clear the vault, so items and stored versions carry
// over from one test to the next.
class FaviconVault : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // An HTTP client that honours these variables would send the lookups to a proxy instead of
        // the loopback server. Both spellings are cleared, before the core services are installed.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                 "ALL_PROXY", "NO_PROXY"})
            ::unsetenv(name);
        installCoreServices();
        // mkdtemp writes the chosen name over the X characters in place, so the pattern has to be
        // a writable array and not a pointer to a literal.
        char pattern[] = "/tmp/kelvra-faviconvault-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root() = std::string(pattern) + "/";
        ASSERT_TRUE(run({{"type", "master"}, {"action", "config"}, {"data", TestSupport::coreConfigData(root())}})
                        .value("success", false));
        // The vault is created after the configuration, which names the directory it lives in. The
        // password travels beside the JSON as a SecureString, not inside it.
        ASSERT_TRUE(
            json::parse(CommandProcessor::instance().processWithSecret(json{{"type", "master"},
                                                                            {"action", "create"},
                                                                            {"data", {{"vault_name", "primary"}}},
                                                                            {"vault_uuid", "primary"}}
                                                                           .dump(),
                                                                       SecureString("pw")))
                .value("success", false));
        // The lookups use the server's https origin, so the path of its certificate authority is
        // handed over before the first test sends a request.
        KelvraTest::useDirectConnection(KelvraTest::FakeHttpServer::shared().caPath());
        NotificationManager::instance().addSubscriber(events());
    }
    static void TearDownTestSuite()
    {
        // A lookup still running in the background could use the vault's files, so the directory
        // is removed after the fetcher has gone idle.
        FaviconFetcher::instance().waitForIdle();
        std::error_code ec;
        std::filesystem::remove_all(root(), ec);
    }
    static std::string& root()
    {
        static std::string path;
        return path;
    }
    static std::shared_ptr<TestSupport::EventLog> events()
    {
        static auto log = std::make_shared<TestSupport::EventLog>();
        return log;
    }
    static KelvraTest::FakeHttpServer& server() { return KelvraTest::FakeHttpServer::shared(); }

    void SetUp() override
    {
        // The running test's name becomes a path prefix, for example
        // /canned/TheForcedRefreshIsRecordedInTheVault. The base URL, answer() and bodies() share
        // it, so a late request from an earlier test is not counted for this one.
        scenario_ = std::string("/canned/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        FaviconService::setBaseUrl(server().origin("https") + scenario_ + "/");
        server().clearEvents();
        events()->take();
    }
    void answer(const json& route)
    {
        const std::string path = server().dir() + "/canned.json";
        // The stream is a temporary that is flushed and closed at the end of this statement,
        // before the rename. Renaming within one directory replaces the file in one step, so the
        // server cannot read it half written. Each call replaces the route set by the call before.
        std::ofstream(path + ".tmp") << json({{scenario_ + "/favicon/", route}}).dump();
        std::filesystem::rename(path + ".tmp", path);
    }
    std::vector<json> bodies()
    {
        std::vector<json> out;
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a prefix test for the current scenario.
        for (const json& e : server().events("request"))
            if (e["path"].get<std::string>().rfind(scenario_, 0) == 0) {
                std::string hex = e["body_hex"], bytes;
                // Two hex digits make one byte: "7b22" gives 0x7b and 0x22, the characters {". The
                // bound i + 1 keeps substr on whole pairs.
                for (size_t i = 0; i + 1 < hex.size(); i += 2)
                    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
                out.push_back(json::parse(bytes));
            }
        return out;
    }
    static std::shared_ptr<Vault> primary() { return VaultManager::instance().getPrimaryVault(); }

    std::string scenario_;
};

} // namespace

TEST_F(FaviconVault, TheOpenVaultsSitesAreCollectedAndQueriedOnce)
{
    {
        // The block ends the guard before the command below runs, because the lookup takes the
        // vault's lock to collect the sites.
        auto vault = primary();
        auto guard = vault->lock();
        ASSERT_TRUE(vault->addItem(siteItem(1, "https://shop.example.org/cart")));
        ASSERT_TRUE(vault->addItem(siteItem(2, "https://shop.example.org/login")));
        ASSERT_TRUE(vault->addItem(siteItem(3, "http://192.168.1.1/admin")));
    }
    // The answer has to be in place before the setting is switched on, since that change is what
    // starts the lookup.
    answer({{"status", 200},
            {"body", json({{"icons", {{{"domain", "shop.example.org"}, {"url", "https://x/shop.png"}}}}}).dump()}});
    ASSERT_TRUE(run({{"type", "settings"},
                     {"action", "set_int_for_key"},
                     {"data", {{"key", "SP_USE_FAV_URL_ICONS_NEW"}, {"value", 1}}}})
                    .value("success", false));
    // The lookup runs in the background, so the request log and the events are complete only after
    // this wait.
    FaviconFetcher::instance().waitForIdle();

    ASSERT_EQ(bodies().size(), 1u);
    EXPECT_EQ(bodies()[0]["domains"], json({"shop.example.org"})) << "one domain, the IP address left out";
    std::vector<TestSupport::Event> finished;
    for (auto& e : events()->take())
        if (e.name == "favicon_finished")
            finished.push_back(e);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(json::parse(finished[0].data)["reason"], 0) << "site icons were switched on";
    // The server answers with a list of domain and url pairs, while the event carries them as one
    // object keyed by domain.
    EXPECT_EQ(json::parse(finished[0].data)["fav_domain_url_list"], json({{"shop.example.org", "https://x/shop.png"}}));
    EXPECT_EQ(SecureSettings::instance().getFavUrlForDomain("shop.example.org"), "https://x/shop.png");

    // The item commands answer from the table now.
    const json reply = run({{"type", "icon"},
                            {"action", "get_fav_url_for_domain"},
                            {"data", {{"domain", "shop.example.org"}, {"vault_uuid", "primary"}}},
                            {"vault_uuid", "primary"}});
    EXPECT_EQ(reply.value("fav_url", ""), "https://x/shop.png");
}

TEST_F(FaviconVault, TheForcedRefreshIsRecordedInTheVault)
{
    {
        auto vault = primary();
        auto guard = vault->lock();
        // The key must still be below 1 here, or the refresh would have nothing to record. The
        // tests that leave 1 behind are declared after this one.
        ASSERT_LT(vault->itemManager()->getVersionForKey("fav_force_update"), 1);
    }
    EXPECT_TRUE(FaviconFetcher::instance().forceUpdateOnce());
    auto vault = primary();
    auto guard = vault->lock();
    EXPECT_EQ(vault->itemManager()->getVersionForKey("fav_force_update"), 1);
}

// Every unlock gives a vault that has not had its forced refresh yet its turn, the later ones too.
TEST_F(FaviconVault, EachUnlockForcesTheRefreshOfVaultsThatHadNone)
{
    // Copies all hooks when constructed and puts them back when destroyed, so they return to their
    // old values even if an ASSERT leaves the test early.
    struct Restore {
        ServiceHooks saved = serviceHooks();
        ~Restore() { serviceHooks() = saved; }
    } restore;
    // The steps of an unlock that would reach beyond this test's loopback fake.
    serviceHooks().onAppUnlocked = [](int) {};
    serviceHooks().initSyncManagers = [] {};
    serviceHooks().scheduleSyncForAllVaults = [](int) {};
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first unlock" : "later unlock");
        {
            auto vault = primary();
            auto guard = vault->lock();
            // Reset in each round; otherwise the later unlock would pass on the 1 recorded by the
            // first.
            ASSERT_TRUE(vault->itemManager()->setVersionForKey("fav_force_update", 0));
        }
        CommandProcessor::instance().afterUnlock(first);
        FaviconFetcher::instance().waitForIdle();
        auto vault = primary();
        auto guard = vault->lock();
        EXPECT_EQ(vault->itemManager()->getVersionForKey("fav_force_update"), 1);
    }
}

// The forced refresh of a large vault lets the vault's lock go between its batches, so that a
// command the window waits for meanwhile (the vault list after an unlock) is not held up to its
// end; a program that exits stops it, unrecorded, instead of waiting for it.
TEST_F(FaviconVault, TheForcedRefreshLetsTheLockGoBetweenBatchesAndStopsWhenTheProgramExits)
{
    constexpr int kItems = 1300; // several batches
    const std::string first = TestSupport::uuidN(5000);
    const std::string last = TestSupport::uuidN(5000 + kItems - 1);
    const auto vault = primary();
    // Takes the lock for one reading and frees it on return, so polling leaves gaps in which the
    // pass can take it. It gives whether the first and the last item still lack an icon address,
    // and the recorded version.
    const auto state = [&] {
        auto guard = vault->lock();
        ItemManager* items = vault->itemManager();
        return std::make_tuple(items->getItem(first)->icon.fav.empty(), items->getItem(last)->icon.fav.empty(),
                               items->getVersionForKey("fav_force_update"));
    };
    {
        auto guard = vault->lock();
        std::vector<std::unique_ptr<Item>> batch;
        for (int i = 0; i < kItems; ++i)
            batch.push_back(siteItem(5000 + i, "https://site" + std::to_string(i) + ".example.net/"));
        ASSERT_TRUE(vault->itemManager()->addItems(batch));
        // An earlier test has left 1 under this key, which would keep the pass from running.
        ASSERT_TRUE(vault->itemManager()->setVersionForKey("fav_force_update", 0));
        ASSERT_TRUE(vault->vaultSettings()->setPreferenceInt64("last_fav_domain_refresh", 0, "primary"));
    }
    {
        // Raises the exit flag for this block alone. The destructor lowers it again, so the second
        // pass below can run to its end.
        struct Exiting {
            Exiting() { appExitingFlag().store(1); }
            ~Exiting() { appExitingFlag().store(0); }
        } exiting;
        EXPECT_FALSE(FaviconFetcher::instance().forceUpdateOnce());
    }
    EXPECT_EQ(state(), std::make_tuple(true, true, 0)) << "an exiting program refreshed items or recorded the pass";

    std::atomic<bool> done{false};
    std::thread pass([&] {
        EXPECT_TRUE(FaviconFetcher::instance().forceUpdateOnce());
        done = true;
    });
    bool seenMidway = false;
    while (!done) {
        const auto [firstBare, lastBare, recorded] = state();
        // A reading counts when at least one end of the range is done but the version is not yet
        // recorded. Both ends are watched, so the order of the batches does not matter: (false,
        // true, 0) counts, (false, false, 1) comes too late.
        seenMidway = seenMidway || (recorded < 1 && (!firstBare || !lastBare));
    }
    // No ASSERT stands between the thread's start and this join, since leaving the test with a
    // joinable thread would end the program.
    pass.join();
    EXPECT_TRUE(seenMidway) << "the vault's lock was held from the pass's start to its end";
    EXPECT_EQ(state(), std::make_tuple(false, false, 1));
}
