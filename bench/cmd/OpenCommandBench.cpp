// The "open" command of a primary vault that holds the credentials of five
// secondary vaults, from request text to reply text, against one bare key
// derivation of the same strength. The ratio shows what opening costs beyond
// the one derivation that the stored credentials leave necessary. Then the
// first list after "open" against a list with nothing running beside it.

#include "BenchItems.h"
#include "cmd/CommandProcessor.h"
#include "cmd/ItemProcessor.h"
#include "cmd/NativeListResult.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Crypto.h"
#include "utils/Log.h"
#include "utils/Random.h"
#include "utils/SecureString.h"
#include "utils/Uuid.h"
#include "vault/ItemManager.h"
#include "vault/LoginCacheManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Kelvra;

namespace {

constexpr int kIterations = 100000; // what new vaults use
constexpr int kSecondaries = 5;
const char* const kPassword = "bench master password";

std::string command(const std::string& type, const std::string& action, const nlohmann::json& data,
                    const std::string& vault = "primary")
{
    return nlohmann::json{{"type", type}, {"action", action}, {"data", data}, {"vault_uuid", vault}}.dump();
}

void expectSuccess(const std::string& reply)
{
    if (!nlohmann::json::parse(reply).value("success", false))
        throw std::runtime_error("setup failed: " + reply);
}

// A configured core with the primary vault and its secondary vaults, locked with the vaults closed.
void prepare(const std::string& root)
{
    auto& core = CommandProcessor::instance();
    expectSuccess(core.process(command("master", "config",
                                       {{"root_path", root},
                                        {"asset_path", root + "assets/"},
                                        {"temp_path", root + "temp/"},
                                        {"device_name", "bench"},
                                        {"template_path", root + "templates.json"},
                                        {"logintemplate_path", root + "logintemplates.json"},
                                        {"legacyicon_path", root + "legacy.json"},
                                        {"net_config", nlohmann::json::object()},
                                        {"update_and_analytics_config", nlohmann::json::object()}})));
    const SecureString password(kPassword);
    expectSuccess(core.processWithSecret(command("master", "create", {{"vault_name", "Primary"}}), password));
    for (int i = 0; i < kSecondaries; ++i) {
        const std::string uuid = "00000000-0000-4000-8000-00000000000" + std::to_string(i);
        expectSuccess(
            core.processWithSecret(command("master", "create", {{"vault_name", "Vault " + std::to_string(i)}}, uuid),
                                   SecureString(("secondary " + std::to_string(i)).c_str())));
    }
}

// The application object the program has: a refresh's result (the threshold of
// the next one) reaches the core through its event loop.
void settle()
{
    static int argc = 1;
    static char name[] = "bench_cmd";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    VaultManager::instance().getPrimaryVault()->loginCache()->waitForRefreshes();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 250)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The data root, prepared once per process (the core is configured once).
const std::string& root()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/kelvra-bench-open-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        const std::string folder = std::string(pattern) + "/";
        // KELVRA_BENCH_LOG=<file> keeps the core's debug log, with the milliseconds of each step of "open".
        if (const char* log = std::getenv("KELVRA_BENCH_LOG")) {
            setLogLevel(LogDebug);
            setLogFile(log, true);
        }
        prepare(folder);
        return folder;
    }();
    return path;
}

struct RootRemover {
    ~RootRemover()
    {
        std::error_code ec;
        std::filesystem::remove_all(root(), ec);
    }
};

using BenchItems::secure;

// Brings the open primary vault to `count` items.
void growPrimaryTo(int count)
{
    static int held = 0;
    auto primary = VaultManager::instance().getPrimaryVault();
    while (held < count) {
        std::vector<std::unique_ptr<Item>> batch;
        for (int i = 0; i < 5000 && held < count; ++i)
            batch.push_back(BenchItems::sixFieldLogin(held++));
        primary->itemManager()->addItems(batch);
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

size_t listPrimary()
{
    const nlohmann::json data = {{"url", true}, {"totp", true}};
    return ItemProcessor::processNativeListCommand("list_native", data, {VaultManager::instance().getPrimaryVault()})
        .rows.size();
}

struct LockAndOpen {
    std::string lock;
    std::string open;
};

// Opens the primary vault and brings it to `items` items; the commands that lock and open it.
LockAndOpen openPrimaryWith(int items, const SecureString& password)
{
    static RootRemover remover;
    root();
    LockAndOpen commands{command("master", "lock_closed", nlohmann::json::object()),
                         command("master", "open", nlohmann::json::object())};
    auto& core = CommandProcessor::instance();
    expectSuccess(core.processWithSecret(commands.open, password));
    growPrimaryTo(items);
    // An unlock meets the file as the unlocks before it left it, last written a
    // while ago. The first unlock after the items arrived writes the file once
    // more (the work after an unlock); the open after that reads every page,
    // since file times too coarse to prove a file written within the last
    // seconds unchanged make an open check any file changed since the last check.
    const auto reopen = [&] {
        settle();
        expectSuccess(core.process(commands.lock));
        expectSuccess(core.processWithSecret(commands.open, password));
    };
    reopen();
    settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    reopen();
    return commands;
}

// "open" at 20 and 10,000 items: at most 1.2 times one bare derivation.
void BM_OpenCommandAgainstBareKdf(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    auto& core = CommandProcessor::instance();
    const SecureString password(kPassword);
    const LockAndOpen commands = openPrimaryWith(items, password);
    const auto salt = randomBytes(Crypto::kSaltLength);
    std::vector<double> kdf;
    std::vector<double> opened;
    std::vector<double> settings;
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        expectSuccess(core.process(commands.lock));
        // The first unlock of a session opens the settings database too.
        SecureSettings::instance().close();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        auto key = Crypto::kdf(kPassword, static_cast<int32_t>(std::strlen(kPassword)), nullptr, 0, salt->data,
                               kIterations, true);
        const auto t1 = std::chrono::steady_clock::now();
        const std::string reply = core.processWithSecret(commands.open, password);
        opened.push_back(since(t1));
        kdf.push_back(std::chrono::duration<double>(t1 - t0).count());
        benchmark::DoNotOptimize(key);
        expectSuccess(reply);
        state.PauseTiming();
        settle();
        // The settings database's own open, alone.
        SecureSettings::instance().close();
        const auto t2 = std::chrono::steady_clock::now();
        VaultManager::instance().openOrCreateSecureSettings();
        settings.push_back(since(t2));
        state.ResumeTiming();
    }
    const double ratio = median(opened) / median(kdf);
    state.counters["kdf_ms"] = 1000 * median(kdf);
    state.counters["open_ms"] = 1000 * median(opened);
    state.counters["open_per_kdf"] = ratio;
    state.counters["settings_per_kdf"] = median(settings) / median(kdf);
    if (ratio > 1.2)
        state.SkipWithError(("open takes " + std::to_string(ratio) + " times the key derivation, over 1.2").c_str());
}
BENCHMARK(BM_OpenCommandAgainstBareKdf)->Arg(20)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(9);

// The first list of 10,000 items right after "open", while the work that
// follows an unlock runs, against the first list of an unlock whose work is
// over: at most 1.2 times.
void BM_FirstListAfterOpenAgainstIdleList(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    auto& core = CommandProcessor::instance();
    const SecureString password(kPassword);
    const LockAndOpen commands = openPrimaryWith(items, password);
    std::vector<double> first;
    std::vector<double> idle;
    // Each list is the first after its own unlock: the same pages are still to be read from the file.
    auto unlock = [&] {
        settle();
        expectSuccess(core.process(commands.lock));
        SecureSettings::instance().close();
        expectSuccess(core.processWithSecret(commands.open, password));
    };
    for (auto _ : state) {
        unlock();
        auto start = std::chrono::steady_clock::now();
        const size_t rows = listPrimary();
        first.push_back(since(start));
        unlock();
        settle();
        start = std::chrono::steady_clock::now();
        listPrimary();
        idle.push_back(since(start));
        if (rows != static_cast<size_t>(items)) {
            state.SkipWithError("wrong row count");
            return;
        }
    }
    const double ratio = median(first) / median(idle);
    state.counters["first_ms"] = 1000 * median(first);
    state.counters["idle_ms"] = 1000 * median(idle);
    state.counters["first_per_idle"] = ratio;
    if (ratio > 1.2)
        state.SkipWithError(("the first list takes " + std::to_string(ratio) + " times an idle one (" +
                             std::to_string(1000 * median(first)) + " ms), over 1.2")
                                .c_str());
}
BENCHMARK(BM_FirstListAfterOpenAgainstIdleList)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
