// Item store throughput on a real vault file, and the cost of unlocking a
// vault against that of its key derivation alone.
#include "BenchItems.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Crypto.h"
#include "utils/Random.h"
#include "utils/Uuid.h"
#include "vault/ItemManager.h"
#include "vault/LoginCacheManager.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"
#include "vault/VaultDamage.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Kelvra;

namespace {

// kVaultItems must stay a multiple of this. ReadVault adds whole batches, 5,000 twice, and a
// remainder would overshoot the total that BM_ListAllActiveItems checks.
constexpr int kBatchItems = 5000;
constexpr int kVaultItems = 10000;
// Used for both the vault and the bare derivation in BM_UnlockAgainstBareKdf; their ratio means
// something only while the two counts are equal.
constexpr int kUnlockIterations = 100000;

using BenchItems::secure;

class ScratchDir {
public:
    ScratchDir()
    {
        // mkdtemp fills in the six X characters in place, hence the writable string.
        std::string templ = (std::filesystem::temp_directory_path() / "kelvra-bench-XXXXXX").string();
        path_ = std::string(mkdtemp(templ.data())) + "/";
    }
    ~ScratchDir()
    {
        std::error_code ec;
        // With an error_code a failed removal does not throw, which a destructor must not do.
        std::filesystem::remove_all(path_, ec);
    }
    std::string sub(const std::string& name) const
    {
        const std::string folder = path_ + name + "/";
        std::filesystem::create_directories(folder);
        return folder;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// One folder for the whole process, removed when it exits. Every benchmark gets its vault folder
// through here, so the settings database has been opened before the first vault is made.
ScratchDir& scratch()
{
    static ScratchDir dir;
    // Static so that the open runs once, on the first call; the value itself is not used.
    static const bool settingsOpen =
        SecureSettings::instance().open(dir.path() + "kelvrasettings.db", *secure(std::string(64, 'b')));
    (void)settingsOpen;
    return dir;
}

// A login of 8 fields, 2 of them passwords; `sites` distinct web addresses among all items.
std::unique_ptr<Item> makeItem(int n, int sites = 500)
{
    // The site number is n % sites: with the default of 500, item 501 is on site1.org. A value of
    // 1 puts all items on site0.org, and kVaultItems gives each of the 10,000 its own. The int
    // product n * 104729 limits n to 20,505.
    const std::pair<const char*, std::string> fields[] = {
        {"username", "user" + std::to_string(n)},
        {"email", "user" + std::to_string(n) + "@example.com"},
        {"password", "Pw-" + std::to_string(n * 7919) + "-horse"},
        {"url", "https://site" + std::to_string(n % sites) + ".org/login"},
        {"password", "second " + std::to_string(n * 104729)},
        {"text", "account " + std::to_string(n)},
        {"phone", "+44 20 7946 " + std::to_string(1000 + n % 9000)},
        {"multiline", "line one\nline two " + std::to_string(n)},
    };
    return BenchItems::login("Site " + std::to_string(n), n, n % 11, fields);
}

// Numbers run from first to first + count - 1, so successive batches continue the numbering and do
// not repeat items.
std::vector<std::unique_ptr<Item>> makeItems(int count, int first = 0, int sites = 500)
{
    std::vector<std::unique_ptr<Item>> items;
    items.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        items.push_back(makeItem(first + i, sites));
    return items;
}

// The low default of two derivation iterations keeps setup short where unlocking is not what is
// measured. Each name gets its own folder, so the file name can be the same for all.
std::unique_ptr<Vault> newVault(const std::string& name, int iterations = 2, const std::string& uuid = "primary")
{
    auto vault = std::make_unique<Vault>(scratch().sub(name), "vault", uuid);
    vault->create(name, "vault/v2", *secure("bench password"), "", nullptr, iterations, "aes-256-cbc", "pbkdf2");
    return vault;
}

// One vault of 10,000 items shared by the read benchmarks.
struct ReadVault {
    std::unique_ptr<Vault> vault = newVault("read");
    std::vector<std::string> uuids;
    ReadVault()
    {
        // The uuids are collected before the batch goes to addItems(), so the list does not depend
        // on what that call leaves in it.
        for (int first = 0; first < kVaultItems; first += kBatchItems) {
            auto batch = makeItems(kBatchItems, first);
            for (const auto& item : batch)
                uuids.push_back(item->uuid);
            vault->itemManager()->addItems(batch);
        }
    }
};

ReadVault& readVault()
{
    // Filled by whichever read benchmark asks first, ahead of its timed loop. The others reuse it,
    // so a benchmark that changed its items would disturb the rest.
    static ReadVault v;
    return v;
}

void BM_AddItems(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The round number gives each iteration an empty vault of its own, so later rounds do not
        // insert into a file that has already grown.
        auto vault = newVault("add" + std::to_string(round++));
        auto batch = makeItems(kBatchItems);
        state.ResumeTiming();
        if (!vault->itemManager()->addItems(batch))
            state.SkipWithError("addItems failed");
    }
    state.SetItemsProcessed(state.iterations() * kBatchItems);
}
BENCHMARK(BM_AddItems)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GetItem(benchmark::State& state)
{
    ReadVault& v = readVault();
    size_t i = 0;
    for (auto _ : state) {
        // Walks through all the uuids and wraps round at the end, so the reads spread over the
        // whole vault and do not repeat one item.
        auto item = v.vault->itemManager()->getItem(v.uuids[i++ % v.uuids.size()]);
        if (!item)
            state.SkipWithError("getItem failed");
        benchmark::DoNotOptimize(item);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetItem)->Unit(benchmark::kMicrosecond);

void BM_ListAllActiveItems(benchmark::State& state)
{
    ReadVault& v = readVault();
    for (auto _ : state) {
        auto list = v.vault->itemManager()->getAllActiveItems();
        // A short list would make the timing look better than it is, so a wrong size fails the
        // benchmark.
        if (list.size() != static_cast<size_t>(kVaultItems))
            state.SkipWithError("wrong list size");
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * kVaultItems);
}
BENCHMARK(BM_ListAllActiveItems)->Unit(benchmark::kMillisecond);

void BM_ListItemsForUuids(benchmark::State& state)
{
    ReadVault& v = readVault();
    for (auto _ : state) {
        auto list = v.vault->itemManager()->getItemsForUUIDs(v.uuids, true);
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * kVaultItems);
}
BENCHMARK(BM_ListItemsForUuids)->Unit(benchmark::kMillisecond);

void BM_FirstPasswordOfEveryItem(benchmark::State& state)
{
    ReadVault& v = readVault();
    for (auto _ : state) {
        auto fields = v.vault->itemManager()->getFirstFieldOfTypeInItems("password", v.uuids);
        // Each item has two passwords but counts once: the result must have exactly one entry per
        // uuid.
        if (fields.size() != v.uuids.size())
            state.SkipWithError("missing fields");
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(state.iterations() * kVaultItems);
}
BENCHMARK(BM_FirstPasswordOfEveryItem)->Unit(benchmark::kMillisecond);

void BM_RecentItems(benchmark::State& state)
{
    ReadVault& v = readVault();
    for (auto _ : state)
        benchmark::DoNotOptimize(v.vault->itemManager()->getRecentItems());
}
BENCHMARK(BM_RecentItems)->Unit(benchmark::kMillisecond);

// The integrity check every open runs, over the 10,000-item vault.
void BM_QuickCheck(benchmark::State& state)
{
    ReadVault& v = readVault();
    std::string problem;
    for (auto _ : state)
        if (!passesQuickCheck(v.vault->connection(), &problem))
            state.SkipWithError(problem.c_str());
}
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond);

// Takes a copy, so the caller's samples keep their order. For an even count it gives the upper of
// the two middle values: of four, the one at index 2. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Unlocking is one key derivation plus opening the file. Derivation and unlock
// alternate in the same run and their medians are compared: at most 1.1 times
// the derivation at 20 items, 1.2 times at 10,000. The settings database's own
// passphrase derivation, which the first unlock of a session adds, is shown
// beside it (settings_per_kdf) and is not part of the budget.
void BM_UnlockAgainstBareKdf(benchmark::State& state)
{
    // The argument sets both the vault size and the budget: 20 items get 1.1, and 10,000 get 1.2.
    const int items = static_cast<int>(state.range(0));
    const double budget = items <= 20 ? 1.1 : 1.2;
    const std::string folder = scratch().sub("unlock" + std::to_string(items));
    {
        // The block ends this Vault before the next one opens the same folder.
        Vault vault(folder, "vault", "primary");
        vault.create("Unlock", "vault/v2", *secure("bench password"), "", nullptr, kUnlockIterations, "aes-256-cbc",
                     "pbkdf2");
        for (int first = 0; first < items; first += kBatchItems) {
            // The last batch may be smaller: 20 items make one batch of 20, and 10,000 make two of
            // 5,000.
            auto batch = makeItems(std::min(kBatchItems, items - first), first);
            vault.itemManager()->addItems(batch);
        }
    }
    {
        // The first open after the items arrived does the one-time work (repairs, index).
        Vault vault(folder, "vault", "primary");
        vault.unlock(*secure("bench password"), nullptr, -1);
    }
    // An unlock meets a file last written a while ago (the file's times are
    // too coarse to prove a file written within the last seconds unchanged,
    // so an open right after a write checks the whole file).
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    auto salt = randomBytes(Crypto::kSaltLength);
    const std::string password = "bench password";
    // The same path and passphrase as in scratch(), since the loop closes and reopens that
    // database.
    const std::string settingsPath = scratch().path() + "kelvrasettings.db";
    using Clock = std::chrono::steady_clock;
    std::vector<double> kdf;
    std::vector<double> unlock;
    std::vector<double> settings;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto key = Crypto::kdf(password.data(), static_cast<int32_t>(password.size()), nullptr, 0, salt->data,
                               kUnlockIterations, true);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(key);
        // Constructing the vault counts as part of the unlock. Its destruction does not: it lives
        // to the end of the loop body, after t3 has been taken.
        Vault vault(folder, "vault", "primary");
        const int result = vault.unlock(*secure(password), nullptr, -1);
        // What the unlock reply reads.
        benchmark::DoNotOptimize(vault.getMetaJson());
        const auto t2 = Clock::now();
        // Timed separately as t3 - t2. The database has to be open again afterwards, for the next
        // round and for later benchmarks.
        SecureSettings::instance().close();
        const bool reopened = SecureSettings::instance().open(settingsPath, *secure(std::string(64, 'b')));
        const auto t3 = Clock::now();
        // Checked after the last clock reading, so the test adds nothing to a span, and before the
        // samples are stored, so a failed round leaves none.
        if (result != OpenResult::Ready || !reopened) {
            state.SkipWithError("unlock failed");
            return;
        }
        kdf.push_back(std::chrono::duration<double>(t1 - t0).count());
        unlock.push_back(std::chrono::duration<double>(t2 - t1).count());
        settings.push_back(std::chrono::duration<double>(t3 - t2).count());
    }
    // Medians keep one slow round from deciding the result. With 50 ms for the derivation, an
    // unlock of 54 ms gives 1.08 and passes the smaller budget, while 56 ms gives 1.12 and does
    // not.
    const double ratio = median(unlock) / median(kdf);
    state.counters["kdf_ms"] = 1000 * median(kdf);
    state.counters["unlock_ms"] = 1000 * median(unlock);
    state.counters["unlock_per_kdf"] = ratio;
    state.counters["settings_per_kdf"] = median(settings) / median(kdf);
    // Going over budget is reported as a benchmark error, so a slower unlock shows up as a failure
    // and not just as another number.
    if (ratio > budget)
        state.SkipWithError(
            ("unlock takes " + std::to_string(ratio) + " times the key derivation, over " + std::to_string(budget))
                .c_str());
}
// The fixed count also spares the setup: without it the library calls the function again with
// growing counts, each time refilling the vault and waiting 3.5 seconds. The median of 15 is the
// eighth value in order.
BENCHMARK(BM_UnlockAgainstBareKdf)->Arg(20)->Arg(kVaultItems)->Unit(benchmark::kMillisecond)->Iterations(15);

// The full rebuild of the autofill cache of 10,000 logins (every login's rows
// derived again), all on one site against each on a site of its own: one site
// may cost at most twice as much as 10,000 sites.
void BM_CacheRebuildOneSiteAgainstManySites(benchmark::State& state)
{
    // Vaults of their own uuids: each rebuild clears only its vault's rows.
    auto oneSite = newVault("cache-one", 2, "0b000000-0000-4000-8000-000000000001");
    auto manySites = newVault("cache-many", 2, "0b000000-0000-4000-8000-000000000002");
    for (int first = 0; first < kVaultItems; first += kBatchItems) {
        // Both vaults get the same numbers and differ only in the site argument, so the ratio
        // reflects how the addresses are spread and not the amount of data.
        auto one = makeItems(kBatchItems, first, 1);
        oneSite->itemManager()->addItems(one);
        auto many = makeItems(kBatchItems, first, kVaultItems);
        manySites->itemManager()->addItems(many);
    }
    // Returns the seconds taken by fillCacheFromDB() alone; the tables and the threshold are set
    // up before the clock starts. An empty string from the fill means success.
    auto rebuild = [&](Vault& vault) {
        auto* cache = vault.loginCache();
        cache->createTables();
        cache->setThreshold(0);
        const auto start = std::chrono::steady_clock::now();
        if (cache->fillCacheFromDB() != "")
            state.SkipWithError("the refresh failed");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> one;
    std::vector<double> many;
    for (auto _ : state) {
        // The two vaults take turns within a round, so a change in the machine's speed during the
        // run affects both medians alike.
        one.push_back(rebuild(*oneSite));
        many.push_back(rebuild(*manySites));
    }
    const auto domainLength = nlohmann::json::parse(oneSite->loginCache()->getDomainItems("site0.org")).size();
    const double ratio = median(one) / median(many);
    state.counters["one_site_ms"] = 1000 * median(one);
    state.counters["many_sites_ms"] = 1000 * median(many);
    state.counters["one_per_many"] = ratio;
    state.counters["one_site_logins"] = static_cast<double>(domainLength);
    // Tested ahead of the ratio, which says nothing about one crowded site if the logins are not
    // all listed there.
    if (domainLength != static_cast<size_t>(kVaultItems))
        state.SkipWithError(("the one site lists " + std::to_string(domainLength) + " logins").c_str());
    else if (ratio > 2)
        state.SkipWithError(("one site costs " + std::to_string(ratio) + " times many sites, over 2").c_str());
}
BENCHMARK(BM_CacheRebuildOneSiteAgainstManySites)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
