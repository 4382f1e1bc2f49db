// Export of a 10,000-item vault as the own document and its import into another vault.
#include "export/VaultExport.h"
#include "import/Importer.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Uuid.h"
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

#include <stdlib.h>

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
        source = make("source/");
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
    std::shared_ptr<Vault> make(const std::string& folder)
    {
        std::filesystem::create_directories(root + folder);
        auto vault = std::make_shared<Vault>(root + folder, "vault", "primary");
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

void BM_ImportOf10000Items(benchmark::State& state)
{
    auto& v = vaults();
    const auto document = nlohmann::json::parse(exportVaultToJSON(v.source, false, false, false));
    for (auto _ : state) {
        state.PauseTiming();
        auto target = v.make("target" + std::to_string(v.target++) + "/");
        state.ResumeTiming();
        if (!Importer().importJson2Vault(document, target))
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

// 50,000 items into an empty vault: at least 8,000 items a second, and the
// process's resident peak during the import (the parsed document included)
// at most 300 MB.
void BM_ImportOf50000Items(benchmark::State& state)
{
    auto& v = vaults();
    auto document = nlohmann::json::parse(exportVaultToJSON(v.source, false, false, false));
    const nlohmann::json one = document["items"];
    for (int copy = 1; copy < 5; ++copy)
        for (const auto& item : one)
            document["items"].push_back(item);
    const double count = static_cast<double>(document["items"].size());
    std::vector<double> rates;
    long peakKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = v.make("target" + std::to_string(v.target++) + "/");
        // Resets the peak to the present size (Linux 4.0 and later).
        std::ofstream("/proc/self/clear_refs") << "5";
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = Importer().importJson2Vault(document, target);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peakKiB = std::max(peakKiB, residentKiB("VmHWM"));
        if (!ok) {
            state.SkipWithError("import failed");
            return;
        }
        rates.push_back(count / seconds);
    }
    std::sort(rates.begin(), rates.end());
    const double rate = rates[rates.size() / 2];
    const double peakMB = static_cast<double>(peakKiB) / 1024.0;
    state.counters["items_per_s"] = rate;
    state.counters["per_budget_rate"] = 8000.0 / rate;
    state.counters["peak_MB"] = peakMB;
    state.counters["per_budget_peak"] = peakMB / 300.0;
    if (rate < 8000 || peakMB > 300)
        state.SkipWithError(("import of " + std::to_string(rate) + " items/s with a peak of " + std::to_string(peakMB) +
                             " MB; the budget is 8000 items/s and 300 MB")
                                .c_str());
}
BENCHMARK(BM_ImportOf50000Items)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
