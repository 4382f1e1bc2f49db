// The native item list over vaults of 1,000 and 10,000 items: time per call
// and the SQL statements each call runs, which must not grow with the rows.
#include "../../core/tests/support/NumberedUuid.h"
#include "audit/AuditTower.h"
#include "cmd/ItemJsonList.h"
#include "cmd/ItemProcessor.h"
#include "cmd/NativeListResult.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "utils/FileUtils.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"

#include <sqlcipher/sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

using namespace Kelvra;

namespace {

std::string folder()
{
    static const std::string path = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "kelvra-bench-items-XXXXXX").string();
        const std::string dir = std::string(mkdtemp(templ.data())) + "/";
        SecureSettings::instance().open(dir + "kelvrasettings.db", *makeSecureString(std::string(64, 'c').c_str()));
        // The shipped breach and two-factor lists, which the audit counts match every address against.
        AuditTower::getInstance().update(FileUtils::readJSONFromFilePath(KELVRA_AUDIT_DATA));
        return dir;
    }();
    return path;
}

using TestSupport::uuidN;

void addField(Item& item, int uid, const std::string& type, const std::string& value, int64_t expiry = 0)
{
    const int64_t now = currentTimeSeconds();
    auto field = std::make_unique<ItemField>(item.uuid, uid, type, type, makeSecureString(value.c_str()), 0, 0, 1, now,
                                             now, uid, 0, expiry, 0);
    field->changed = true;
    item.fields.push_back(std::move(field));
}

std::map<int, std::unique_ptr<SecureMemory::ByteArray>>& rawKeys()
{
    static std::map<int, std::unique_ptr<SecureMemory::ByteArray>> keys;
    return keys;
}

// Logins of 7 or 8 fields and a note, as a vault of daily use holds: every
// third item a favourite, every fifth weak, every seventh expiring, every
// second with a totp field.
std::shared_ptr<Vault> vaultOf(int count)
{
    static std::map<int, std::shared_ptr<Vault>> vaults;
    auto& vault = vaults[count];
    if (vault)
        return vault;
    const std::string dir = folder() + std::to_string(count) + "/";
    std::filesystem::create_directories(dir);
    vault = std::make_shared<Vault>(dir, "vault", "primary");
    rawKeys()[count] =
        vault->create("Bench", "vault/v2", *makeSecureString("pw"), "", nullptr, 2, "aes-256-cbc", "pbkdf2");
    std::vector<std::unique_ptr<Item>> items;
    for (int n = 0; n < count; ++n) {
        auto item = std::make_unique<Item>(uuidN(n), "primary", 1, 1, 1, "Item " + std::to_string(n), "",
                                           makeSecureString(("note " + std::to_string(n)).c_str()), Icon(), n % 3 == 0,
                                           0, 0, 1, "login", "login.default", 0, 0, 0);
        addField(*item, 1, "username", "user" + std::to_string(n));
        addField(*item, 2, "url", "https://site" + std::to_string(n % 50) + ".example");
        addField(*item, 3, "password", n % 5 == 0 ? "abc" : "Pw-" + std::to_string(n) + "-long-Enough!",
                 n % 7 == 0 ? 3 * 86400 : 0);
        if (n % 2 == 0)
            addField(*item, 4, "totp", "JBSWY3DPEHPK3PXP");
        addField(*item, 5, "email", "mail" + std::to_string(n) + "@example.com");
        addField(*item, 6, "password", "second " + std::to_string(n * 104729));
        addField(*item, 7, "phone", "+44 20 7946 " + std::to_string(1000 + n % 9000));
        addField(*item, 8, "multiline", "line one\nline two " + std::to_string(n));
        item->makeSubtitle();
        items.push_back(std::move(item));
    }
    vault->addItems(std::move(items));
    return vault;
}

// The decrypted pages the vault's connection holds.
double pageCacheMiB(Vault& vault)
{
    int used = 0;
    int highest = 0;
    sqlite3_db_status(vault.connection(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
    return used / (1024.0 * 1024.0);
}

int traceStatement(unsigned, void* counter, void*, void*)
{
    ++*static_cast<int64_t*>(counter);
    return 0;
}

void listNative(benchmark::State& state, const char* filter, bool counting = false)
{
    auto vault = vaultOf(static_cast<int>(state.range(0)));
    nlohmann::json data = {{"url", true}, {"totp", true}};
    if (counting)
        data["SHOULD_COUNT"] = true;
    if (*filter)
        data["filter"] = filter;
    if (std::string(filter) == "expiring")
        data["expiryuuid"] = "expire-week";
    int64_t statements = 0;
    sqlite3_trace_v2(vault->connection(), SQLITE_TRACE_STMT, traceStatement, &statements);
    size_t rows = 0;
    for (auto _ : state) {
        const auto result = ItemProcessor::processNativeListCommand("list_native", data, {vault});
        rows = result.rows.size();
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_trace_v2(vault->connection(), 0, nullptr, nullptr);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["statements_per_call"] =
        benchmark::Counter(static_cast<double>(statements) / static_cast<double>(state.iterations()));
    state.counters["page_cache_mib"] = pageCacheMiB(*vault);
}

void BM_ListNativeAll(benchmark::State& state) { listNative(state, ""); }
// The sidebar's count request after an unlock: every row and the summary of counts.
void BM_ListNativeWithCounts(benchmark::State& state) { listNative(state, "", true); }
void BM_ListNativeFavorites(benchmark::State& state) { listNative(state, "favorites"); }

// The sidebar's own count request ("all_count"), with its categories and audit groups.
void BM_AllCount(benchmark::State& state)
{
    auto vault = vaultOf(static_cast<int>(state.range(0)));
    const nlohmann::json data = {
        {"categories", {"login", "note", "creditcard", "identity", "finance", "wifi", "license", "software"}},
        {"audit",
         {{"olderthan", {"old-3y", "old-1y-3y", "old-6m-12m", "old-3m-6m"}},
          {"expiring", {"expire-tomorrow", "expire-week", "expiring-soon"}}}}};
    int64_t statements = 0;
    sqlite3_trace_v2(vault->connection(), SQLITE_TRACE_STMT, traceStatement, &statements);
    for (auto _ : state) {
        const auto reply = countAllItemsToJSON(data, {vault});
        benchmark::DoNotOptimize(reply);
    }
    sqlite3_trace_v2(vault->connection(), 0, nullptr, nullptr);
    state.counters["statements_per_call"] =
        benchmark::Counter(static_cast<double>(statements) / static_cast<double>(state.iterations()));
}
void BM_ListNativeWeak(benchmark::State& state) { listNative(state, "weak"); }
void BM_ListNativeExpiring(benchmark::State& state) { listNative(state, "expiring"); }

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void reportAgainstBudget(benchmark::State& state, const std::vector<double>& seconds, double budgetMs)
{
    const double ms = 1000 * median(seconds);
    state.counters["median_ms"] = ms;
    state.counters["per_budget"] = ms / budgetMs;
    if (ms > budgetMs)
        state.SkipWithError(
            ("median " + std::to_string(ms) + " ms, over the budget of " + std::to_string(budgetMs) + " ms").c_str());
}

// The first list after an unlock, when no page of the vault is in the
// connection's cache yet: at most 50 ms for 10,000 items, 80 ms with the URL
// and one-time-code columns.
void listAfterUnlock(benchmark::State& state, const nlohmann::json& data, double budgetMs)
{
    constexpr int kItems = 10000;
    auto vault = vaultOf(kItems);
    // An unlock meets a file last written a while ago: an open within seconds
    // of a write checks the whole file, which would leave pages in the cache.
    static const bool aged = [&] {
        vault->close();
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        return true;
    }();
    (void)aged;
    std::vector<double> seconds;
    for (auto _ : state) {
        state.PauseTiming();
        vault->close();
        if (vault->open(*rawKeys()[kItems]) != OpenResult::Ready) {
            state.SkipWithError("the vault does not open");
            return;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const auto result = ItemProcessor::processNativeListCommand("list_native", data, {vault});
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (result.rows.size() != static_cast<size_t>(kItems)) {
            state.SkipWithError("wrong row count");
            return;
        }
    }
    std::error_code error;
    state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(vault->getDatabasePath(), error)) / 1e6;
    reportAgainstBudget(state, seconds, budgetMs);
}

void BM_ListNativeFirstCall(benchmark::State& state) { listAfterUnlock(state, nlohmann::json::object(), 50); }
void BM_ListNativeFirstCallUrlTotp(benchmark::State& state)
{
    listAfterUnlock(state, {{"url", true}, {"totp", true}}, 80);
}
BENCHMARK(BM_ListNativeFirstCall)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_ListNativeFirstCallUrlTotp)->Unit(benchmark::kMillisecond)->Iterations(9);

// Searching titles, notes and field values for two words, as a keystroke does
// whose words are not the last ones lengthened (those are looked for among
// the last results only): at most 16 ms (one frame) at 10,000 items, 80 ms at
// 100,000. The texts searched were read at an earlier search (see
// BM_SearchAfterChange for the first one after a change).
const nlohmann::json kTwoWords = {{"search_text", "USER12 example"}, {"options", 1}};
// Between two timed searches: words that the next search's do not lengthen.
const nlohmann::json kOtherWords = {{"search_text", "zz"}, {"options", 1}};

size_t expectedHits(int items)
{
    // user12, user120 to user129, user1200 to user1299, and at 100,000 items user12000 to user12999.
    return items >= 100000 ? 1111 : 111;
}

double searchBudgetMs(int items) { return items >= 100000 ? 80 : 16; }

void BM_SearchEverything(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    auto vault = vaultOf(items);
    ItemProcessor::processNativeListCommand("search_native", kOtherWords, {vault});
    std::vector<double> seconds;
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ItemProcessor::processNativeListCommand("search_native", kOtherWords, {vault});
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const auto result = ItemProcessor::processNativeListCommand("search_native", kTwoWords, {vault});
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        rows = result.rows.size();
    }
    state.counters["rows"] = static_cast<double>(rows);
    if (rows != expectedHits(items))
        state.SkipWithError(
            ("found " + std::to_string(rows) + " items, not " + std::to_string(expectedHits(items))).c_str());
    else
        reportAgainstBudget(state, seconds, searchBudgetMs(items));
}
BENCHMARK(BM_SearchEverything)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(15);

// The median seconds of one request, each made after an untimed write to the
// vault, so that what the core keeps of the last reading is read again.
template <typename Request>
double medianAfterEachChange(benchmark::State& state, Vault& vault, Request request)
{
    std::vector<double> seconds;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(vault.connection(), "update item set usage_count=usage_count+1 where id=1", nullptr, nullptr,
                     nullptr);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        request();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return median(seconds);
}

// The first search after the vault changed (an unlock, an edit, a sync): the
// texts are read from the tables again. Reported, with no budget of its own.
void BM_SearchAfterChange(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    auto vault = vaultOf(items);
    size_t rows = 0;
    const double seconds = medianAfterEachChange(state, *vault, [&] {
        rows = ItemProcessor::processNativeListCommand("search_native", kTwoWords, {vault}).rows.size();
    });
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["median_ms"] = 1000 * seconds;
    if (rows != expectedHits(items))
        state.SkipWithError(
            ("found " + std::to_string(rows) + " items, not " + std::to_string(expectedHits(items))).c_str());
}
BENCHMARK(BM_SearchAfterChange)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(9);

// The sidebar's count request after the vault changed: the audit reads the
// fields again. Reported, with no budget of its own.
void BM_ListNativeWithCountsAfterChange(benchmark::State& state)
{
    const nlohmann::json data = {{"SHOULD_COUNT", true}, {"counts_only", true}};
    const int items = static_cast<int>(state.range(0));
    auto vault = vaultOf(items);
    int32_t favorites = 0;
    const double seconds = medianAfterEachChange(state, *vault, [&] {
        favorites = ItemProcessor::processNativeListCommand("list_native", data, {vault}).summary.favorites;
    });
    state.counters["median_ms"] = 1000 * seconds;
    state.counters["page_cache_mib"] = pageCacheMiB(*vault);
    // Every third item is a favourite.
    if (favorites != (items + 2) / 3)
        state.SkipWithError(("counted " + std::to_string(favorites) + " favourites").c_str());
}
BENCHMARK(BM_ListNativeWithCountsAfterChange)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(9);

// The words typed a letter at a time and erased again, a search per
// keystroke: the early ones list nearly every item, so their rows cost more
// than their search. The median keystroke is held to the search budget.
void BM_SearchTyping(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    auto vault = vaultOf(items);
    const std::string words = "user12 example";
    std::vector<std::string> keystrokes;
    for (size_t n = 1; n <= words.size(); ++n)
        keystrokes.push_back(words.substr(0, n));
    for (size_t n = words.size() - 1; n >= 1; --n)
        keystrokes.push_back(words.substr(0, n));
    ItemProcessor::processNativeListCommand("search_native", kOtherWords, {vault});
    std::vector<double> seconds;
    for (auto _ : state) {
        for (const std::string& keystroke : keystrokes) {
            const nlohmann::json data = {{"search_text", keystroke}, {"options", 1}};
            const auto start = std::chrono::steady_clock::now();
            const auto result = ItemProcessor::processNativeListCommand("search_native", data, {vault});
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            benchmark::DoNotOptimize(result.rows.size());
        }
    }
    state.counters["keystrokes"] = static_cast<double>(seconds.size());
    state.counters["max_ms"] = 1000 * *std::max_element(seconds.begin(), seconds.end());
    reportAgainstBudget(state, seconds, searchBudgetMs(items));
}
BENCHMARK(BM_SearchTyping)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same at 100,000 items with KELVRA_BENCH_LARGE=1 (the vault takes minutes to make).
const bool kLargeRegistered = [] {
    if (!std::getenv("KELVRA_BENCH_LARGE"))
        return false;
    benchmark::RegisterBenchmark("BM_SearchEverything", BM_SearchEverything)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(15);
    benchmark::RegisterBenchmark("BM_SearchAfterChange", BM_SearchAfterChange)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_SearchTyping", BM_SearchTyping)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    for (const auto& list : {std::make_pair("BM_ListNativeAll", &BM_ListNativeAll),
                             std::make_pair("BM_ListNativeWithCounts", &BM_ListNativeWithCounts),
                             std::make_pair("BM_AllCount", &BM_AllCount),
                             std::make_pair("BM_ListNativeFavorites", &BM_ListNativeFavorites),
                             std::make_pair("BM_ListNativeWeak", &BM_ListNativeWeak),
                             std::make_pair("BM_ListNativeExpiring", &BM_ListNativeExpiring)})
        benchmark::RegisterBenchmark(list.first, list.second)->Arg(100000)->Unit(benchmark::kMillisecond);
    return true;
}();

BENCHMARK(BM_ListNativeAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListNativeWithCounts)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllCount)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListNativeFavorites)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListNativeWeak)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListNativeExpiring)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
