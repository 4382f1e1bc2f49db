// Moving items with two attachments each (one kept in its row, one in a file
// of its own) between two vaults through the item command, as the user does
// with a multi-selection: items moved per second.
#include "../../core/tests/support/CoreConfig.h"
#include "../../core/tests/support/NumberedUuid.h"
#include "../../core/tests/support/TempDir.h"
#include "cmd/CommandProcessor.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/Item.h"
#include "utils/SecureString.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kelvra;
using json = nlohmann::json;

namespace {

// Serves as the second vault's uuid, as its name, and as the target of every other move.
const char* const kSecondary = "6fa459ea-ee8a-4ca4-894e-db77e160355e";

using TestSupport::uuidN;

// The envelope that all requests here share. vaultUuid names the vault a command addresses and is
// empty for the configuration, which comes before any vault exists.
json command(const std::string& type, const std::string& action, const json& data, const std::string& vaultUuid)
{
    return {{"type", type}, {"action", action}, {"data", data}, {"vault_uuid", vaultUuid}};
}

// A configured core with a primary and one secondary vault in a temporary folder.
void setUpCore()
{
    // The static makes the setup run once per process, however often this is called. Configuration
    // has to come first, as the vaults are created under it. The replies are not looked at;
    // finding the secondary vault afterwards decides whether it worked.
    static const bool ready = [] {
        // Static so that the folder outlives the lambda: the vaults in it stay in use until the
        // process ends.
        static TestSupport::TempDir folder;
        const std::string& root = folder.path();
        auto& core = CommandProcessor::instance();
        const json config = TestSupport::coreConfigData(root);
        core.process(command("master", "config", config, "").dump());
        for (const char* uuid : {"primary", kSecondary})
            core.processWithSecret(command("master", "create", {{"vault_name", uuid}}, uuid).dump(),
                                   SecureString("bench password"));
        return VaultManager::instance().getVault(kSecondary) != nullptr;
    }();
    if (!ready)
        throw std::runtime_error("the vaults were not created");
}

void addAttachment(Vault& vault, const std::string& itemUuid, const std::string& uuid, const std::string& content)
{
    const Attachment record(uuid, itemUuid, uuid.substr(0, 8) + ".txt", static_cast<int32_t>(content.size()),
                            "text/plain", 10, 10, 0, 1, Attachment::Unknown);
    // The copy stays owned by this function, which passes only a raw pointer to the manager, so
    // the bytes live until the call has returned.
    auto bytes = SecureMemory::copyBytes(content.data(), static_cast<int32_t>(content.size()), false);
    if (!vault.attachmentManager()->addAttachment(record, bytes.get()))
        throw std::runtime_error("attachment not stored");
}

void fill(Vault& vault, int count)
{
    // Held over the whole fill, so no other holder of the lock sees an item without its
    // attachments.
    auto lock = vault.lock();
    for (int n = 0; n < count; ++n) {
        auto item =
            std::make_unique<Item>(uuidN(n), vault.getUUID(), 100, 200, 300, "Item " + std::to_string(n), "",
                                   makeSecureString("note"), Icon(), 0, 0, 0, 1, "login", "login.default", 0, 0, 0);
        auto field = std::make_unique<ItemField>(item->uuid, 3, "Password", "password",
                                                 makeSecureString(("Pw-" + std::to_string(n)).c_str()), 0, 0, 1, 1000,
                                                 1000, 1, 0, 0, 0);
        field->changed = true;
        item->fields.push_back(std::move(field));
        // The item is moved away here, which is why the attachments below take their owner from
        // uuidN(n) and not from item. They come after it, so the row they refer to is already
        // stored.
        if (!vault.addItem(std::move(item)))
            throw std::runtime_error("item not stored");
        // Items use the numbers from 0, small attachments those from 100000 and large ones those
        // from 200000. The ranges stay apart as long as count is at most 100000.
        addAttachment(vault, uuidN(n), uuidN(100000 + n), std::string(100, 's'));
        addAttachment(vault, uuidN(n), uuidN(200000 + n), std::string(5000, 'L'));
    }
}

// Lists every item of the vault in the form the move command takes. It takes the lock itself, and
// an empty array means the vault has no items left, which the benchmark uses as its check.
json metaListOf(Vault& vault)
{
    auto lock = vault.lock();
    json list = json::array();
    for (const auto& uuid : vault.itemManager()->getAllItemUUIDs())
        list.push_back({{"uuid", uuid}, {"vault_uuid", vault.getUUID()}});
    return list;
}

void BM_MoveItemsWithAttachments(benchmark::State& state)
{
    setUpCore();
    const int count = static_cast<int>(state.range(0));
    auto primary = VaultManager::instance().getPrimaryVault();
    auto secondary = VaultManager::instance().getVault(kSecondary);
    fill(*primary, count);
    // Turns round after each completed move, so the same items travel back and forth and the
    // vaults need no refill between rounds.
    bool towardsSecondary = true;
    for (auto _ : state) {
        state.PauseTiming();
        Vault& source = towardsSecondary ? *primary : *secondary;
        const std::string target = towardsSecondary ? kSecondary : "primary";
        // The request is built while the timer is paused, as it reads all uuids of the source. The
        // target stands both in the data and as the addressed vault.
        const json request = command("item", "move_items_to_vault",
                                     {{"item_meta_list", metaListOf(source)}, {"vault_uuid", target}}, target);
        state.ResumeTiming();
        const std::string reply = CommandProcessor::instance().process(request.dump());
        state.PauseTiming();
        // Success needs both a positive reply and an empty source. A reply without "success"
        // counts as a failure through the default, and the loop stops there, because the next
        // round would start from a half-moved set.
        if (json::parse(reply).value("success", false) != true || !metaListOf(source).empty()) {
            state.SkipWithError("the move did not complete");
            break;
        }
        towardsSecondary = !towardsSecondary;
        state.ResumeTiming();
    }
    // The total number of moves, which kIsRate divides by the time: 1,000 items over 4 iterations
    // count as 4,000.
    state.counters["items"] = benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

} // namespace

// The fixed count matters for correctness too: the library would otherwise call the function
// several times to find one, and fill() would add items with the same uuids to the primary vault
// again.
BENCHMARK(BM_MoveItemsWithAttachments)->Arg(1000)->Iterations(4)->Unit(benchmark::kMillisecond);
