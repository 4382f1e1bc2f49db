// The "open" command of a primary vault that holds the credentials of five
// secondary vaults, from request text to reply text, against one bare key
// derivation of the same strength. The ratio shows what opening costs beyond
// the one derivation that the stored credentials leave necessary.

#include "cmd/CommandProcessor.h"
#include "utils/Crypto.h"
#include "utils/Random.h"
#include "utils/SecureString.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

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

void BM_OpenCommandAgainstBareKdf(benchmark::State& state)
{
    char pattern[] = "/tmp/kelvra-bench-open-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = std::string(pattern) + "/";
    prepare(root);

    auto& core = CommandProcessor::instance();
    const SecureString password(kPassword);
    const std::string lock = command("master", "lock_closed", nlohmann::json::object());
    const std::string open = command("master", "open", nlohmann::json::object());
    const auto salt = randomBytes(Crypto::kSaltLength);
    double kdfSeconds = 0;
    double openSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        expectSuccess(core.process(lock));
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        auto key = Crypto::kdf(kPassword, static_cast<int32_t>(std::strlen(kPassword)), nullptr, 0, salt->data,
                               kIterations, true);
        const auto t1 = std::chrono::steady_clock::now();
        const std::string reply = core.processWithSecret(open, password);
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(reply.data());
        kdfSeconds += std::chrono::duration<double>(t1 - t0).count();
        openSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["kdf_ms"] = 1000 * kdfSeconds / static_cast<double>(state.iterations());
    state.counters["open_ms"] = 1000 * openSeconds / static_cast<double>(state.iterations());
    state.counters["open_per_kdf"] = openSeconds / kdfSeconds;
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
}
// The core is configured once per process: one run of fixed length.
BENCHMARK(BM_OpenCommandAgainstBareKdf)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
