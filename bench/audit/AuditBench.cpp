// The security audit's heavy paths: the audit summary of a 10,000-item vault (every list and
// count the audit screens ask for), one strength rating at lengths 8, 32 and 100, and a
// pwned-password batch against the local fake range service answering after 50 ms.
#include "../../core/tests/support/FakeHttpServer.h"

#include "audit/AuditConfig.h"
#include "audit/AuditTower.h"
#include "audit/BreachChecker.h"
#include "audit/PwnedCheckHost.h"
#include "audit/PwnedPasswordsChecker.h"
#include "audit/SecurityInspector.h"
#include "audit/SettingsAccess.h"
#include "audit/TwoFAChecker.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "records/AuditPasswordField.h"
#include "strength/PasswordStrengthEstimator.h"
#include "utils/FileUtils.h"
#include "vault/ItemManager.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sqlcipher/sqlite3.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace {

using namespace Kelvra;

// Fills an in-memory vault and an in-memory settings database, then times three kinds of audit
// work on them or beside them. The summary benchmark builds its world first, so the timed loop
// holds nothing but queries through one inspector with a fixed clock. The strength benchmark needs
// no database and rates one generated text per length. The batch benchmark hands a queue to the
// singleton checker and sleeps until the host it registered is told of the end. Both singletons
// outlive the benchmarks, so whatever is lent to them is taken back before it is destroyed.
constexpr int64_t kNow = 1704067200;
// Seconds in a day; the ages and expiry periods below are in seconds.
constexpr int64_t kDay = 86400;

// sqlite3_close_v2 accepts a null handle, and with statements still unfinalized it puts off the
// real close until they are gone.
struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

Database openMemory()
{
    sqlite3* db = nullptr;
    // Each open of ":memory:" makes a separate database that lives as long as its connection, so
    // the settings and vault tables never mix. FULLMUTEX lets several threads use the one
    // connection.
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    return Database(db);
}

// Settings kept in a map under one joined key: key "a" for vault "v" is stored as "a/v". Both
// methods take the mutex, so calls from several threads are serialized.
class MapSettings : public SettingsAccess {
public:
    std::string stringForKey(const std::string& key, const std::string& vault, const std::string& fallback) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = values_.find(key + "/" + vault);
        // A missing entry yields the caller's fallback and is not added to the map.
        return it == values_.end() ? fallback : it->second;
    }
    bool setStringForKey(const std::string& key, const std::string& value, const std::string& vault) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        values_[key + "/" + vault] = value;
        return true;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

// The shipped reference data and a 10,000-item vault whose items spread over every audit answer.
struct AuditWorld {
    Database settings = openMemory();
    Database vault = openMemory();

    AuditWorld()
    {
        auto& tower = AuditTower::getInstance();
        // The tower gets a raw pointer and this struct keeps ownership, which is why the
        // destructor has to detach it.
        tower.setDatabase(settings.get());
        tower.setSettings(std::make_shared<MapSettings>());
        // The database, the settings and both checkers are in place before the tables are created
        // and the shipped data is loaded through update().
        tower.registerChecker<BreachChecker>();
        tower.registerChecker<TwoFAChecker>();
        tower.createTables();
        const nlohmann::json shipped = FileUtils::readJSONFromFilePath(KELVRA_AUDIT_DATA_FILE);
        tower.update(shipped);

        ItemManager(vault.get(), "bench").createTables();
        std::vector<std::string> sites;
        for (const auto& b : shipped["breached_domains"])
            sites.push_back(b["domain"].get<std::string>());
        // One transaction spans the inserts of all items; without it SQLite would run each insert
        // as a transaction of its own.
        db::Transaction tx(vault.get());
        db::Statement item(vault.get(), "INSERT INTO item (uuid, trashed, archived, deleted) VALUES (?, ?, 0, 0)");
        db::Statement field(
            vault.get(),
            "INSERT INTO itemfield (item_uuid, item_field_uid, type, value, strength, excluded, "
            "deleted, value_updated_at, expiry, hash, initial, updated_at) VALUES (?,?,?,?,?,?,0,?,?,?,?,0)");
        // The remainders of i decide which answers an item lands in, so the vault is the same in
        // every run.
        for (int i = 0; i < 10000; ++i) {
            const std::string uuid = "item-" + std::to_string(i);
            item.bind(1, uuid);
            // Every 50th item is trashed: 200 of the 10,000.
            item.bind(2, i % 50 == 0 ? 1 : 0);
            item.run();
            item.reset();
            // Inserts one field of the current item. It captures i and uuid by reference, so
            // exclusion applies to the item's fields alike: i = 0, 97, 194 and so on, 104 items in
            // all.
            auto add = [&](int uid, const std::string& type, const std::string& value, int strength, int64_t changed,
                           int64_t expiry, const std::string& hash) {
                field.bind(1, uuid);
                field.bind(2, uid);
                field.bind(3, type);
                field.bind(4, value);
                field.bind(5, strength);
                field.bind(6, i % 97 == 0 ? 1 : 0);
                field.bind(7, changed);
                field.bind(8, expiry);
                field.bind(9, hash);
                // The initial column is filled just for fields with a hash, which here means the
                // passwords.
                field.bind(10, hash.empty() ? std::string() : std::string("pa"));
                field.run();
                field.reset();
            };
            // Ages run from 0 to 1499 days and then repeat, so they reach past three years: item
            // 400 was changed 400 days before kNow, and so was item 1900.
            const int64_t changed = kNow - (i % 1500) * kDay;
            // Strengths cycle through -1 to 3, and every seventh password has an expiry of 30 days
            // in seconds. The 3000 hashes repeat, so no password is unique: items 5, 3005, 6005
            // and 9005 share "h5", while "h1000" to "h2999" have three holders each.
            add(1, "password", "sealed", i % 5 - 1, changed, i % 7 == 0 ? 30 * kDay : 0,
                "h" + std::to_string(i % 3000));
            // The index wraps around the shipped domains, which must therefore hold at least one
            // entry. The next field adds a host that no other item has.
            add(2, "url", "https://www." + sites[static_cast<size_t>(i) % sites.size()] + "/login", -1, changed, 0, "");
            add(3, "url", "https://app" + std::to_string(i) + ".example.org", -1, changed, 0, "");
            // As i is a multiple of 4, the months are 1, 5 or 9 and the years even, from 20 to 28:
            // item 4 gets "5/24" and item 16 gets "5/26".
            if (i % 4 == 0)
                add(4, "ccExpiry", std::to_string(1 + i % 12) + "/" + std::to_string(20 + i % 10), -1, changed, 0, "");
        }
        tx.commit();
    }
    // Runs before the members are destroyed, so the tower lets go of the settings database while
    // it is still open.
    ~AuditWorld()
    {
        AuditTower::getInstance().setDatabase(nullptr);
        AuditTower::getInstance().setSettings(nullptr);
    }
};

void BM_AuditSummaryOf10000Items(benchmark::State& state)
{
    AuditWorld world;
    SecurityInspector audit(world.vault.get(), [] { return kNow; });
    size_t answers = 0;
    for (auto _ : state) {
        // Assigned, not added, so the counter reports the answers of one pass however many
        // iterations run.
        answers =
            static_cast<size_t>(audit.getWeakPasswordCount()) + static_cast<size_t>(audit.getPwnedPasswordCount());
        answers += audit.getWeakItemUUIDs().size() + audit.getPwnedItemUUIDs().size();
        answers += audit.getExcludedItemUUIDs().size() + audit.getExpiredItemUUIDs().size();
        answers += audit.getExpiredCreditCardItemUUIDs().size();
        for (const char* window : {"expire-tomorrow", "expire-week", "expiring-soon"})
            answers += audit.getExpiringItemUUIDs(window).size();
        for (const char* band : {"old-3y", "old-1y-3y", "old-6m-12m", "old-3m-6m"})
            answers += audit.getOldItemUUIDs(band, kNow).size();
        answers += audit.getDuplicatePasswordFields("bench", {}).size();
        answers += audit.getBreachedItemsAndDomains().size();
        answers += audit.getTwoFASupportedItemUUIDS().size();
        benchmark::DoNotOptimize(answers);
    }
    state.counters["answers"] = static_cast<double>(answers);
    // kIsRate divides the total by the elapsed time; one iteration counts as the whole vault of
    // 10,000.
    state.counters["items_per_s"] =
        benchmark::Counter(10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AuditSummaryOf10000Items)->Unit(benchmark::kMillisecond);

void BM_StrengthRating(benchmark::State& state)
{
    const size_t length = static_cast<size_t>(state.range(0));
    // A fixed mix of words, digits and symbols, cut to the length.
    std::string text;
    // Each round adds 17 characters, up to three digits taken from the present size, and 3 more.
    // From empty the size goes to 21 (digit 0), then to 44 (21 * 7919 ends in 299). Length 32 is
    // cut from those 44; length 8 is "Tr0ub4do".
    while (text.size() < length)
        text += "Tr0ub4dor&3-horse" + std::to_string(text.size() * 7919 % 1000) + "Zq!";
    text.resize(length);
    const auto password = makeSecureString(text.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordStrengthEstimator::zxcvbnEstimate(*password, {}));
}
BENCHMARK(BM_StrengthRating)->Arg(8)->Arg(32)->Arg(100)->Unit(benchmark::kMicrosecond);

KelvraTest::FakeHttpServer& server()
{
    ::setenv("KELVRA_FAKE_HTTP_SERVER", KELVRA_FAKE_HTTP_SERVER_SCRIPT, 0);
    // A proxy set in the environment could carry the requests away from the local server.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        ::unsetenv(name);
    return KelvraTest::FakeHttpServer::shared();
}

// Joins the checker's events to the benchmark's blocking wait. The flag is kept under the mutex,
// so an end published before wait() is called is not lost.
class FinishWaiter : public PwnedCheckHost {
public:
    bool isApplicationOpen() override { return true; }
    nlohmann::json storeCheckResult(const std::string&, const std::string&, int32_t, bool) override { return nullptr; }
    void publish(const std::string& name, const std::string&, const std::string& data, const std::string&) override
    {
        // The error test looks for the exact text without spaces, as a compact JSON dump writes
        // it.
        std::lock_guard<std::mutex> lock(mutex_);
        // The batch ends with its last entry, or at an error.
        if (name == "pwnd_partial_finish" || data.find("\"error\":true") != std::string::npos)
            finished_ = true;
        // Wakes the waiter at every event; the predicate in wait() sends it back to sleep until
        // the flag is set.
        done_.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return finished_; });
        // Cleared under the same lock, so the next iteration waits for its own batch.
        finished_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
};

void BM_PwnedBatchWith50msService(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const std::string routes = server().dir() + "/canned.json";
    // The temporary stream closes at the end of this statement, so the routes are fully written
    // before the base address is used.
    std::ofstream(routes) << nlohmann::json{{"/canned/bench/range/*",
                                             {{"delay", 0.05}, {"body", "0018A45C4D1DEF81644B54AB7F969B88D65:1\r\n"}}}}
                                 .dump();
    AuditConfig::setFirstRangeServiceBase(server().origin("http") + "/canned/bench");
    auto host = std::make_shared<FinishWaiter>();
    auto& checker = PwnedPasswordsChecker::getInstance();
    checker.setHost(host);
    for (auto _ : state) {
        PwnedPasswordsChecker::Queue queue;
        for (int i = 0; i < entries; ++i) {
            PwnedCheckEntry e;
            // Five fixed characters and 35 repeated ones make the 40 of a SHA-1 in hex. All
            // entries share the prefix "5baa6", and 20 entries hold six distinct hashes. None of
            // the suffixes equals the one in the canned body.
            e.hash = makeSecureString(("5baa6" + std::string(35, static_cast<char>('a' + i % 6))).c_str());
            e.fieldUid = "1";
            e.itemUuid = "item-" + std::to_string(i);
            e.vaultUuid = "bench";
            queue.push_back(std::move(e));
        }
        checker.setItemsToCheck(std::move(queue));
        checker.startCheck(false);
        host->wait();
    }
    // The checker is stopped before its host is taken away, so no running check is left to call
    // it.
    checker.stopAndWait();
    checker.setHost(nullptr);
    state.counters["entries_per_s"] = benchmark::Counter(
        static_cast<double>(entries) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// The thread sleeps in wait() for most of a batch, which CPU time would not show; real time is
// measured instead.
BENCHMARK(BM_PwnedBatchWith50msService)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
