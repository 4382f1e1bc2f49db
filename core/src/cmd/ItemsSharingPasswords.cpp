/*
 * Lists items that share a password, grouped by vault. The groups come from SecureSettings as
 * pairs of vault and item uuid; the items behind them are fetched from the open vaults, and each
 * listed copy is marked with its group. For a search, the finished lists are then narrowed to the
 * hits. Entries whose vault is not open or whose item is gone are left out and logged.
 */
#include "cmd/ItemsSharingPasswords.h"

#include "cmd/NativeListOptions.h"
#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "utils/Log.h"
#include "vault/ItemManager.h"
#include "vault/ItemSearchRequest.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace Kelvra {

namespace {

constexpr const char* kTag = "NATIVE_LIST: ";

using ItemList = std::vector<std::unique_ptr<ItemMeta>>;

// Narrows one vault's list in place. The search is given the uuids already listed, and the list
// keeps its order, so groups stay together.
void keepSearchHits(Vault& vault, ItemList& items, const NativeListOptions& options)
{
    auto lock = vault.lock();
    ItemManager* itemManager = vault.itemManager();
    if (!itemManager) {
        items.clear();
        return;
    }
    ItemSearchRequest request;
    request.text = options.searchText;
    request.mode = options.searchOptions;
    request.reservedFields = true;
    request.trashed = 0;
    request.archived = 0;
    for (const auto& item : items)
        request.itemUuids.push_back(item->uuid);
    if (request.itemUuids.empty())
        return;
    auto hits = itemManager->searchItems(request);
    // binary_search below needs the hits in order.
    std::sort(hits.begin(), hits.end());
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const std::unique_ptr<ItemMeta>& item) {
                                   return !std::binary_search(hits.begin(), hits.end(), item->uuid);
                               }),
                items.end());
}

} // namespace

ItemsOfVaults groupIdenticalItemsByVault(const std::string& scope)
{
    // Maps a group's key to its members, each a pair of vault uuid and item uuid.
    std::map<std::string, std::set<std::pair<std::string, std::string>>> groups;
    SecureSettings::instance().getIdenticalPasswords(groups, scope);

    // Turned round by vault, so that each vault is locked and asked once however many groups it
    // appears in.
    std::map<std::string, std::vector<std::string>> uuidsByVault;
    for (const auto& group : groups)
        for (const auto& entry : group.second)
            uuidsByVault[entry.first].push_back(entry.second);

    struct Fetched {
        std::shared_ptr<Vault> vault;
        std::unordered_map<std::string, std::unique_ptr<ItemMeta>> items;
        ItemList listed;
    };
    std::map<std::string, Fetched> byVault;
    for (const auto& entry : uuidsByVault) {
        auto vault = VaultManager::instance().getVault(entry.first);
        if (!vault || !vault->isOpen()) {
            KLOG(LogDebug, kTag) << "identical passwords of a vault that is not open left out:" << entry.first;
            continue;
        }
        auto lock = vault->lock();
        if (!vault->itemManager())
            continue;
        // The entry is made only after the vault has passed its checks, so a vault missing from
        // byVault later means it was left out, not that its items are stale.
        Fetched& fetched = byVault[entry.first];
        fetched.vault = vault;
        for (auto& item : vault->itemManager()->getItemsForUUIDs(entry.second, false))
            fetched.items[item->uuid] = std::move(item);
    }

    size_t stale = 0;
    // Walks the groups again rather than the fetched items, so members of one group stand next to
    // each other in each vault's list.
    for (const auto& group : groups) {
        for (const auto& entry : group.second) {
            const auto vault = byVault.find(entry.first);
            if (vault == byVault.end())
                continue;
            const auto item = vault->second.items.find(entry.second);
            if (item == vault->second.items.end()) {
                ++stale;
                continue;
            }
            // Copied, not moved: an item found in two groups is listed twice, each time with its
            // own duplicateGroup.
            auto copy = std::make_unique<ItemMeta>(*item->second);
            copy->duplicateGroup = group.first;
            vault->second.listed.push_back(std::move(copy));
        }
    }
    if (stale > 0) {
        KLOG(LogDebug, kTag) << "identical-password entries without an item left out:" << static_cast<int64_t>(stale);
    }

    ItemsOfVaults result;
    // The primary vault goes first when it is present; the others follow in the map's order, by
    // uuid.
    const auto primary = byVault.find(Vault::kPrimaryUuid);
    if (primary != byVault.end())
        result.emplace_back(primary->second.vault, std::move(primary->second.listed));
    for (auto& entry : byVault)
        if (entry.first != Vault::kPrimaryUuid)
            result.emplace_back(entry.second.vault, std::move(entry.second.listed));
    return result;
}

ItemsOfVaults listItemsSharingPasswords(const std::string& action, const std::vector<std::shared_ptr<Vault>>& vaults,
                                        const NativeListOptions& options)
{
    KLOG(LogDebug, kTag) << "Running all vault specific actions(eg. identical in all vaults)";
    ItemsOfVaults result;
    if (options.filter != "duplicate")
        return result;
    // Exactly one vault limits the scope to its uuid; none or several ask for "all". The list of
    // vaults serves no other purpose here.
    result = groupIdenticalItemsByVault(vaults.size() == 1 ? vaults.front()->getUUID() : std::string("all"));
    if (action == "search_native")
        for (auto& entry : result)
            keepSearchHits(*entry.first, entry.second, options);
    return result;
}

} // namespace Kelvra
