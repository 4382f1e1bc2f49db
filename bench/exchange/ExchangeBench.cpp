// Export of a 10,000-item vault as the own document and its import into another vault.
#include "export/VaultExport.h"
#include "import/ImportDocument.h"
#include "import/Importer.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Crypto.h"
#include "utils/Random.h"
#include "utils/Uuid.h"
#include "vault/LoginCacheManager.h"
#include "vault/Vault.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

using namespace Kelvra;

namespace {

constexpr int kItems = 10000;

std::unique_ptr<SecureString> secure(const std::string& text) { return makeSecureString(text.c_str()); }

struct Vaults {
    std::string root;
    std::shared_ptr<Vault> source;
    int target = 0;

    Vaults()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "kelvra-bench-exchange-XXXXXX").string();
        root = std::string(mkdtemp(templ.data())) + "/";
        SecureSettings::instance().open(root + "kelvrasettings.db", *secure(std::string(64, 'b')));
        source = make("source/", "primary");
        // The autofill lookup tables exist in the application from the first refresh after an unlock.
        source->loginCache()->createTables();
        std::vector<std::unique_ptr<Item>> items;
        for (int i = 0; i < kItems; ++i) {
            auto item = std::make_unique<Item>(newUuidString(), "primary", 1, 1, 1, "Item " + std::to_string(i), "",
                                               secure("a note"), Icon(), 0, 0, 0, 1, "misc", "x.y", 0, 0, 0);
            item->addField("username", "user", secure("user" + std::to_string(i)), 1, false, false);
            item->addField("password", "password", secure("pw-" + std::to_string(i)), 1, true, false);
            item->addField("url", "site", secure("https://example" + std::to_string(i) + ".com"), 1, false, false);
            items.push_back(std::move(item));
        }
        source->addItems(std::move(items));
    }
    ~Vaults()
    {
        source.reset();
        SecureSettings::instance().close();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Every vault of the one settings database has its own uuid, as in the
    // application: the autofill cache keeps its rows per vault uuid.
    std::shared_ptr<Vault> make(const std::string& folder, const std::string& uuid = newUuidString())
    {
        std::filesystem::create_directories(root + folder);
        auto vault = std::make_shared<Vault>(root + folder, "vault", uuid);
        vault->create("Bench", "vault/v2", *secure("pw"), "", nullptr, 2, "aes-256-cbc", "pbkdf2");
        return vault;
    }
};

Vaults& vaults()
{
    static Vaults shared;
    return shared;
}

void BM_ExportOf10000Items(benchmark::State& state)
{
    auto& v = vaults();
    for (auto _ : state) {
        const std::string document = exportVaultToJSON(v.source, false, false, false);
        if (document.size() < 2)
            state.SkipWithError("nothing exported");
        benchmark::DoNotOptimize(document.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ExportOf10000Items)->Unit(benchmark::kMillisecond);

// The document text as the import command receives it, read while importing.
bool importText(const std::string& text, const std::shared_ptr<Vault>& target)
{
    return Importer().importDocument(ImportDocument::fromText(text), target);
}

void BM_ImportOf10000Items(benchmark::State& state)
{
    auto& v = vaults();
    const std::string text = exportVaultToJSON(v.source, false, false, false);
    for (auto _ : state) {
        state.PauseTiming();
        auto target = v.make("target" + std::to_string(v.target++) + "/");
        state.ResumeTiming();
        if (!importText(text, target))
            state.SkipWithError("import failed");
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ImportOf10000Items)->Unit(benchmark::kMillisecond)->Iterations(3);

long residentKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// The export of the 10,000 items with every item five times: the document
// text of 50,000 items, made without holding it parsed.
std::string documentOf50000Items(Vaults& v, double& count)
{
    const auto one = nlohmann::json::parse(exportVaultToJSON(v.source, false, false, false));
    std::string text = "{";
    for (const auto& [key, value] : one.items())
        if (key != "items")
            text += nlohmann::json(key).dump() + ":" + value.dump() + ",";
    text += "\"items\":[";
    count = 0;
    for (int copy = 0; copy < 5; ++copy)
        for (const auto& item : one["items"]) {
            if (count++ > 0)
                text += ',';
            text += item.dump();
        }
    return text + "]}";
}

// Seconds of one key derivation of an unlock (PBKDF2-HMAC-SHA512, 100,000
// rounds): a measure of how fast the machine is in this run.
double keyDerivationSeconds()
{
    auto salt = randomBytes(Crypto::kSaltLength);
    const std::string password = "bench password";
    const auto start = std::chrono::steady_clock::now();
    auto key =
        Crypto::kdf(password.data(), static_cast<int32_t>(password.size()), nullptr, 0, salt->data, 100000, true);
    benchmark::DoNotOptimize(key);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 50,000 items into an empty vault from the document's text: at least 8,000
// items a second (the median of seven imports), and the process's resident
// peak during the import (the text included) at most 300 MB. import_per_kdf compares the import's time
// with a key derivation timed beside it, for runs on a loaded machine.
void BM_ImportOf50000Items(benchmark::State& state)
{
    auto& v = vaults();
    double count = 0;
    const std::string text = documentOf50000Items(v, count);
    std::vector<double> rates;
    std::vector<double> kdf;
    long peakKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = v.make("target" + std::to_string(v.target++) + "/");
        kdf.push_back(keyDerivationSeconds());
        // Freed memory of the set-up goes back first; then the peak is reset to
        // the present size (Linux 4.0 and later).
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        // The earlier iterations' files are on the disk before this one writes.
        ::sync();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = importText(text, target);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peakKiB = std::max(peakKiB, residentKiB("VmHWM"));
        if (!ok) {
            state.SkipWithError("import failed");
            return;
        }
        rates.push_back(count / seconds);
    }
    std::sort(rates.begin(), rates.end());
    std::sort(kdf.begin(), kdf.end());
    const double rate = rates[rates.size() / 2];
    const double kdfSeconds = kdf[kdf.size() / 2];
    const double peakMB = static_cast<double>(peakKiB) / 1024.0;
    state.counters["items_per_s"] = rate;
    state.counters["per_budget_rate"] = 8000.0 / rate;
    state.counters["peak_MB"] = peakMB;
    state.counters["per_budget_peak"] = peakMB / 300.0;
    state.counters["kdf_ms"] = 1000 * kdfSeconds;
    state.counters["import_per_kdf"] = count / rate / kdfSeconds;
    if (rate < 8000 || peakMB > 300)
        state.SkipWithError(("import of " + std::to_string(rate) + " items/s with a peak of " + std::to_string(peakMB) +
                             " MB (" + std::to_string(count / rate / kdfSeconds) +
                             " key derivations long); the budget is 8000 items/s and 300 MB")
                                .c_str());
}
BENCHMARK(BM_ImportOf50000Items)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
