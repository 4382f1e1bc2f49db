// Item search in each mode over 10,000 items of 10 fields, and the unlock of
// a primary vault with 20 secondary vaults against one bare key derivation.
#include "../../core/tests/support/NumberedUuid.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Config.h"
#include "utils/Crypto.h"
#include "utils/Random.h"
#include "vault/ItemManager.h"
#include "vault/ItemSearchRequest.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Kelvra;

namespace {

constexpr int kItems = 10000;
// Must equal the number of entries in makeItem's types array and stay at or below 16, because
// kWords is indexed by the field number there without a modulo.
constexpr int kFieldsPerItem = 10;
constexpr int kSecondaries = 20;
// Shared by the vaults of VaultSet and by the bare derivation, so that the reported ratio compares
// derivations of equal cost.
constexpr int kIterations = 100000;

std::string makeTempDir(const char* name)
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/" + name + "-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy of the template.
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return std::string(made ? made : "/tmp") + "/";
}

using TestSupport::uuidN;

// The searches below depend on the positions in this list: hotel is 7, kilo is 10, november is 13
// and golf is 6. Reordering the words changes which items they match.
const char* const kWords[] = {"alpha", "bravo",   "charlie", "delta", "echo", "foxtrot",  "golf",  "hotel",
                              "india", "juliett", "kilo",    "lima",  "mike", "november", "oscar", "papa"};

// Builds the same item for the same n on each run, so hit counts can be compared between runs. For
// n = 167 the title words are kWords[7] and kWords[10], which gives "hotel kilo 167".
std::unique_ptr<Item> makeItem(int n)
{
    const std::string uuid = uuidN(n);
    const std::string title = std::string(kWords[n % 16]) + " " + kWords[(n / 16) % 16] + " " + std::to_string(n);
    auto item = std::make_unique<Item>(uuid, "primary", 1, 1, 1, title, "", makeSecureString("note text"), Icon(), 0, 0,
                                       0, 1, "login", "login.default", 0, 0, 0);
    const char* types[kFieldsPerItem] = {"username", "password", "url",  "email", "text",
                                         "text",     "phone",    "text", "text",  "text"};
    for (int f = 0; f < kFieldsPerItem; ++f) {
        // Field 1 is the password and gets a value form of its own. For n = 10, (10 * 7) % 16 is 6
        // and 10 * 31 is 310, so the password is "Pw-golf310", while field 3 of the same item
        // holds "november-value-10".
        const std::string value = f == 1 ? "Pw-" + std::string(kWords[(n * 7) % 16]) + std::to_string(n * 31)
                                         : std::string(kWords[(n + f) % 16]) + "-value-" + std::to_string(n);
        auto field = std::make_unique<ItemField>(uuid, f + 1, std::string("label ") + kWords[f], types[f],
                                                 makeSecureString(value.c_str()), 0, f == 1, 1, 1, 1, f + 1, 0, 0, 0);
        field->changed = true;
        item->fields.push_back(std::move(field));
    }
    return item;
}

// One vault of 10,000 items, made once for all search benchmarks.
struct SearchVault {
    SearchVault() : folder(makeTempDir("kelvra-bench-search"))
    {
        vault = std::make_unique<Vault>(folder, "vault", "primary");
        vault->create("Bench", "vault/v2", *makeSecureString("pw"), "", nullptr, 2, "aes-256-cbc", "pbkdf2");
        std::vector<std::unique_ptr<Item>> items;
        for (int n = 0; n < kItems; ++n)
            items.push_back(makeItem(n));
        vault->itemManager()->addItems(items);
    }
    ~SearchVault()
    {
        // Members are destroyed only after this body has run, so the vault is released by hand
        // first. Otherwise it would still exist while its folder is being deleted.
        vault.reset();
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    std::unique_ptr<Vault> vault;
};

// The vault is built on the first call and kept until the program exits, so a run filtered to the
// unlock benchmarks doesn't pay for 10,000 items.
SearchVault& searchVault()
{
    static SearchVault v;
    return v;
}

// Fetching the vault before the loop keeps its construction out of the measured time. The mode
// goes straight into the request: the cases below use 0 for titles, 1 for everything and 2 for
// passwords.
void BM_Search(benchmark::State& state, int mode, const char* text)
{
    ItemManager* items = searchVault().vault->itemManager();
    ItemSearchRequest request;
    request.text = text;
    request.mode = mode;
    request.searchAll = true;
    size_t found = 0;
    for (auto _ : state) {
        auto result = items->searchItems(request);
        found = result.size();
        benchmark::DoNotOptimize(result);
    }
    // Hits of the last iteration. A count of zero or a sudden change shows that a timing no longer
    // measures the same search.
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_Search, titles_one_word, 0, "hotel")->Unit(benchmark::kMillisecond);
// All three parts occur in titles such as "hotel kilo 167".
BENCHMARK_CAPTURE(BM_Search, titles_three_words, 0, "hotel kilo 1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, everything_one_word, 1, "november")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, everything_three_words, 1, "november value 12")->Unit(benchmark::kMillisecond);
// (n * 7) % 16 is 6 exactly when n % 16 is 10, so 625 of the 10,000 items have a password that
// starts with this text.
BENCHMARK_CAPTURE(BM_Search, passwords, 2, "Pw-golf")->Unit(benchmark::kMillisecond);

// A data root with a primary vault and 20 secondary vaults, all made with the
// iteration count of new vaults.
struct VaultSet {
    // Works through the one shared VaultManager, so it resets that manager before building the set
    // and again afterwards. The benchmark then loads the set from its folder instead of going on
    // with the manager state left by creation.
    VaultSet() : root(makeTempDir("kelvra-bench-unlock"))
    {
        VaultManager& manager = VaultManager::instance();
        manager.reset();
        manager.loadPrimaryVault(root);
        manager.createPrimaryVault("Main", *makeSecureString("primary password"), "", nullptr, kIterations);
        // Each secondary gets a password of its own, "secondary 0" to "secondary 19", yet the
        // benchmark passes only the primary password when it unlocks.
        for (int n = 0; n < kSecondaries; ++n)
            manager.createNewVault("Vault", uuidN(0x1000 + n), "vault/v3",
                                   *makeSecureString(("secondary " + std::to_string(n)).c_str()), "", nullptr,
                                   kIterations);
        manager.reset();
    }
    ~VaultSet()
    {
        VaultManager::instance().reset();
        std::filesystem::remove_all(root);
    }
    std::string root;
};

// Salt and password are prepared before the clock starts, so the result covers the derivation
// alone. The password has the same text as that of the primary vault.
double secondsOfOneDerivation()
{
    auto salt = randomBytes(Crypto::kSaltLength);
    const std::string password = "primary password";
    const auto start = std::chrono::steady_clock::now();
    auto key =
        Crypto::kdf(password.data(), static_cast<int32_t>(password.size()), nullptr, 0, salt->data, kIterations, true);
    benchmark::DoNotOptimize(key);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BareKeyDerivation(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(secondsOfOneDerivation());
}
// With manual time the library reports the seconds handed to SetIterationTime, which leaves out
// the making of the salt.
BENCHMARK(BM_BareKeyDerivation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_UnlockPrimaryWith20Secondaries(benchmark::State& state)
{
    // Static, so that a repeated call of this function reuses the 21 vaults instead of deriving
    // keys for a new set.
    static VaultSet set;
    VaultManager& manager = VaultManager::instance();
    double unlockSeconds = 0;
    double deriveSeconds = 0;
    size_t open = 0;
    for (auto _ : state) {
        // Reloading the root and timing the reference derivation are kept out of the reported
        // time. One derivation is taken per iteration, so both sums cover the same number of
        // rounds and the same machine load.
        state.PauseTiming();
        manager.reset();
        manager.loadPrimaryVault(set.root);
        deriveSeconds += secondsOfOneDerivation();
        state.ResumeTiming();
        // A separate clock, because the ratio needs the unlock time inside this function. It
        // leaves out the getOpenVaultUuids call, which the library's own timing includes.
        const auto start = std::chrono::steady_clock::now();
        manager.unlockPrimaryVault(*makeSecureString("primary password"), nullptr);
        unlockSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        open = manager.getOpenVaultUuids().size();
    }
    state.counters["open_vaults"] = static_cast<double>(open);
    // Unlocking the set should cost about one derivation plus the opens.
    state.counters["ratio_to_one_derivation"] = deriveSeconds > 0 ? unlockSeconds / deriveSeconds : 0;
    manager.reset();
}
BENCHMARK(BM_UnlockPrimaryWith20Secondaries)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
