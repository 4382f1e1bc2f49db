// Saving an item through the "item" "update" command, and adding one through
// "add", in a vault of 20 items and in one of 10,000, alternately in one run:
// the larger vault may take at most 1.5 times as long (medians), so that a
// save does not grow with the vault.

#include "cmd/CommandProcessor.h"
#include "records/Item.h"
#include "utils/MemoryCipher.h"
#include "utils/SecureString.h"
#include "utils/Uuid.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

// One benchmark configures the core in a temporary folder, creates a primary vault and two
// secondary ones, and fills the secondary ones with 20 and 10,000 items. Each round then sends an
// update and an add to both vaults as JSON commands, timing the core's handling of each. The times
// go into four series, whose medians give one ratio for saving and one for adding. A ratio above
// the limit, or a failed command, marks the run as an error.
constexpr int kSmall = 20;
constexpr int kLarge = 10000;
// Two secondary vaults beside an empty primary one, so that both saves do the same work.
const char* const kSmallVault = "00000000-0000-4000-8000-000000000001";
const char* const kLargeVault = "00000000-0000-4000-8000-000000000002";

// The vault defaults to "primary", which the configuration and the creation of the first vault
// rely on; commands for the other two name their uuid.
std::string command(const std::string& type, const std::string& action, const nlohmann::json& data,
                    const std::string& vault = "primary")
{
    return nlohmann::json{{"type", type}, {"action", action}, {"data", data}, {"vault_uuid", vault}}.dump();
}

// A reply without a "success" entry counts as a failure, and the exception carries the whole
// reply.
void expectSuccess(const std::string& reply)
{
    if (!nlohmann::json::parse(reply).value("success", false))
        throw std::runtime_error("setup failed: " + reply);
}

// Logins of 8 fields; returns the uuid of the first.
std::string fill(const std::string& vaultUuid, int count)
{
    // The items are built in memory and handed over in a single addItems call, not sent one by one
    // as commands.
    std::vector<std::unique_ptr<Item>> items;
    for (int n = 0; n < count; ++n) {
        auto item = std::make_unique<Item>(newUuidString(), vaultUuid, 1700000000, 1700000000, 1700000000,
                                           "Site " + std::to_string(n), "", makeSecureString("a note"), Icon(), 0, 0, 0,
                                           1, "login", "login.default", 0, 0, 0);
        // The type also serves as label and as start of the value, so item 3 has the email
        // "email3". "password" occurs twice, and the uid, counted from 1 to 8, tells the two
        // fields apart.
        const char* types[] = {"username", "email", "password", "url", "password", "text", "phone", "multiline"};
        int uid = 1;
        for (const char* type : types) {
            auto field = std::make_unique<ItemField>(item->uuid, uid, type, type,
                                                     makeSecureString((std::string(type) + std::to_string(n)).c_str()),
                                                     0, 0, 1, 1700000000, 1700000000, uid, 0, 0, 0);
            field->changed = true;
            item->fields.push_back(std::move(field));
            ++uid;
        }
        item->makeSubtitle();
        items.push_back(std::move(item));
    }
    // Copied before the items are moved away below. front() needs at least one item, so count must
    // not be 0.
    const std::string first = items.front()->uuid;
    auto vault = VaultManager::instance().getVault(vaultUuid);
    if (!vault || !vault->addItems(std::move(items)))
        throw std::runtime_error("setup failed: no items in " + vaultUuid);
    return first;
}

// Takes a copy, so sorting leaves the caller's series in the order measured. It needs at least one
// value; 21 values give index 10, the exact middle, while an even count gives the upper of the two
// middle ones.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_SaveAt10000AgainstAt20(benchmark::State& state)
{
    // A writable array, because mkdtemp puts the real name in place of the X's.
    char pattern[] = "/tmp/kelvra-bench-save-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // The trailing slash matters: the paths below are made by plain concatenation.
    const std::string root = std::string(pattern) + "/";
    // The folder goes however the run ends.
    const std::unique_ptr<const char, void (*)(const char*)> removal(pattern, [](const char* path) {
        // With an error_code, remove_all reports a failure there instead of throwing out of the
        // deleter.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    });
    auto& core = CommandProcessor::instance();
    // The configuration comes first, as it tells the core which folders to use; the vaults are
    // created after it, the primary one before the others.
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
    expectSuccess(core.processWithSecret(command("master", "create", {{"vault_name", "Primary"}}),
                                         SecureString("bench password")));
    expectSuccess(core.processWithSecret(command("master", "create", {{"vault_name", "Small"}}, kSmallVault),
                                         SecureString("bench password 1")));
    expectSuccess(core.processWithSecret(command("master", "create", {{"vault_name", "Large"}}, kLargeVault),
                                         SecureString("bench password 2")));
    // Both vaults must exist by now, since fill looks them up in the VaultManager. The uuids
    // returned name the item that every later save updates.
    const std::string small = fill(kSmallVault, kSmall);
    const std::string large = fill(kLargeVault, kLarge);

    // The title carries the round, so each update really changes the item. The request is built
    // before the clock starts and the reply parsed after it stops, leaving only the core's work in
    // the time.
    auto save = [&](const std::string& vault, const std::string& uuid, int round) {
        const std::string request =
            command("item", "update",
                    {{"item", {{"uuid", uuid}, {"title", "Renamed " + std::to_string(round)}}}, {"tags", {}}}, vault);
        const auto start = std::chrono::steady_clock::now();
        const std::string reply = core.process(request);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!nlohmann::json::parse(reply).value("success", false))
            throw std::runtime_error("save failed: " + reply);
        return seconds;
    };
    auto add = [&](const std::string& vault, int round) {
        // Field values enter the request encrypted by MemoryCipher, while labels and titles stay
        // plain. This happens before the clock starts and so is not part of the measured add.
        const auto protect = [](const std::string& text) { return MemoryCipher::instance().encrypt(text.c_str()); };
        // A fresh uuid each time makes every call a new item. The vaults therefore grow by one per
        // round: over 21 rounds from 20 to 41 items and from 10,000 to 10,021, which hardly alters
        // their proportion.
        const nlohmann::json record = {{"uuid", newUuidString()},
                                       {"vault_uuid", vault},
                                       {"template", "login.default"},
                                       {"category", "login"},
                                       {"title", "Added " + std::to_string(round)},
                                       {"fields",
                                        {{{"item_field_uid", 10},
                                          {"label", "Username"},
                                          {"orde", 1},
                                          {"type", "username"},
                                          {"value", protect("alice")}},
                                         {{"item_field_uid", 11},
                                          {"label", "Password"},
                                          {"orde", 2},
                                          {"type", "password"},
                                          {"value", protect("Added-" + std::to_string(round) + "-secret")}}}}};
        const std::string request = command("item", "add", {{"item", record}}, vault);
        const auto start = std::chrono::steady_clock::now();
        const std::string reply = core.process(request);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!nlohmann::json::parse(reply).value("success", false))
            throw std::runtime_error("add failed: " + reply);
        return seconds;
    };
    std::vector<double> atSmall;
    std::vector<double> atLarge;
    std::vector<double> addSmall;
    std::vector<double> addLarge;
    int round = 0;
    try {
        for (auto _ : state) {
            ++round;
            // Odd rounds begin with the small vault and even ones with the large, so that warming
            // up or a drift in the machine's speed does not weigh on one side only.
            const bool smallFirst = round % 2;
            for (const char* vault : {smallFirst ? kSmallVault : kLargeVault, smallFirst ? kLargeVault : kSmallVault}) {
                // Comparing pointers is enough here, because the loop runs over the two constants
                // themselves and not over copies of their text.
                const bool isSmall = vault == kSmallVault;
                (isSmall ? atSmall : atLarge).push_back(save(vault, isSmall ? small : large, round));
                (isSmall ? addSmall : addLarge).push_back(add(vault, round));
            }
        }
    } catch (const std::exception& error) {
        // Returning here also keeps median away from series that may still be empty.
        state.SkipWithError(error.what());
        return;
    }
    // For example, medians of 3 ms and 2.5 ms give 1.2, which is within the limit.
    const double ratio = median(atLarge) / median(atSmall);
    const double addRatio = median(addLarge) / median(addSmall);
    state.counters["save_20_ms"] = 1000 * median(atSmall);
    state.counters["save_10000_ms"] = 1000 * median(atLarge);
    state.counters["ratio"] = ratio;
    state.counters["add_20_ms"] = 1000 * median(addSmall);
    state.counters["add_10000_ms"] = 1000 * median(addLarge);
    state.counters["add_ratio"] = addRatio;
    // Exactly 1.5 still passes. When both ratios are over, only the save is named in the error,
    // but the counters above show both.
    if (ratio > 1.5)
        state.SkipWithError(("a save at 10,000 items takes " + std::to_string(ratio) + " times one at 20").c_str());
    else if (addRatio > 1.5)
        state.SkipWithError(("an add at 10,000 items takes " + std::to_string(addRatio) + " times one at 20").c_str());
}
// The core is configured once per process: one run of fixed length.
BENCHMARK(BM_SaveAt10000AgainstAt20)->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace
