// The native item list: requests of the screens answered with plain rows and counts.
#include "cmd/ItemProcessor.h"

#include "cmd/ItemFilters.h"
#include "cmd/ItemsSharingPasswords.h"
#include "cmd/NativeListResult.h"
#include "cmd/NativeListRows.h"
#include "cmd/NativeListSummary.h"
#include "records/CountedItem.h"
#include "records/ItemMeta.h"
#include "utils/Log.h"
#include "vault/ItemListFilter.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"

#include <chrono>
#include <stdexcept>
#include <unordered_map>

namespace Kelvra {

namespace {

constexpr const char* kTag = "NATIVE_LIST: ";
const std::string kRule(35, '=');

using ItemList = std::vector<std::unique_ptr<ItemMeta>>;

void logRequestedVaults(size_t count)
{
    KLOG(LogDebug, kTag) << "Number of vaults requested for: " << static_cast<int64_t>(count);
}

// A typed search text may be part of a secret: the log shows its length only.
nlohmann::json dataForLog(const nlohmann::json& data)
{
    nlohmann::json shown = data;
    if (shown.is_object()) {
        const auto it = shown.find("search_text");
        if (it != shown.end() && it->is_string())
            *it = "(" + std::to_string(it->get<std::string>().size()) + " bytes)";
    }
    return shown;
}

// The counts of every vault's active items when no row is shown: the items
// are read as the few columns the counts take, not as whole records.
NativeListResult countActiveItems(const std::vector<std::shared_ptr<Vault>>& vaults,
                                  const NativeListOptions& listOptions, const NativeCountOptions& countOptions,
                                  bool counting)
{
    NativeListResult result;
    ListedItems listed;
    size_t rowCount = 0;
    for (const auto& vault : vaults) {
        auto lock = vault->lock();
        ItemManager* items = vault->itemManager();
        if (!vault->isReady() || !items)
            continue;
        const std::vector<CountedItem> counted = items->getAllActiveCountedItems();
        if (counting) {
            result.summary.add(summarizeVault(*vault, counted, listOptions, countOptions));
            if (!countOptions.folderPairs.empty())
                addListedItems(listed, items->vaultUuid(), counted);
        }
        rowCount += countNativeListRows(counted);
    }
    if (counting)
        result.summary.folders = countItemsInFolderPairs(listed, countOptions);
    result.summary.allitems = static_cast<int32_t>(rowCount);
    return result;
}

} // namespace

NativeListResult ItemProcessor::processNativeListCommand(const std::string& action, const nlohmann::json& data,
                                                         const Vaults& vaults)
{
    if (logLevel() >= LogDebug) {
        KLOG(LogDebug, kTag) << kRule;
        KLOG(LogDebug, kTag) << "ACTION: " << action;
        KLOG(LogDebug, kTag) << "DATA: "
                             << dataForLog(data).dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    const bool multipleVaults = vaults.size() != 1;
    logRequestedVaults(vaults.size());
    if (!data.is_object())
        throw std::runtime_error("Unknown error or data malformed.");

    const NativeListOptions listOptions = parseNativeListOptions(data, multipleVaults);
    NativeCountOptions countOptions = parseNativeCountOptions(data, multipleVaults);
    countOptions.isSearch = action == "search_native";
    const bool counting = countOptions.shouldCount && listOptions.filter.empty();
    if (action == "list_native" && listOptions.countsOnly && !data.contains("filter"))
        return countActiveItems(vaults, listOptions, countOptions, counting);

    // In the order of the given vaults, so that the primary vault's rows come first.
    std::vector<std::pair<std::shared_ptr<Vault>, ItemList>> perVault;
    if (multipleVaults && listOptions.filter == "duplicate") {
        perVault = listItemsSharingPasswords(action, vaults, listOptions);
    } else if (action == "list_native") {
        for (const auto& vault : vaults) {
            auto lock = vault->lock();
            perVault.emplace_back(vault, listItemsOfVault(vault, data));
        }
    } else if (action == "search_native") {
        ItemListFilter filter;
        filter.filter = listOptions.filter;
        filter.searchText = listOptions.searchText;
        filter.searchMode = listOptions.searchOptions;
        filter.data = data;
        for (const auto& vault : vaults)
            perVault.emplace_back(vault, vault->getItemsForFilter(filter));
    } else {
        throw std::runtime_error("Undefined action called!");
    }

    const auto start = std::chrono::steady_clock::now();
    NativeListResult result;
    ListedItems listed;
    size_t rowCount = 0;
    for (auto& entry : perVault) {
        auto lock = entry.first->lock();
        if (!entry.first->isReady())
            continue;
        // The counts first: the rows take the records over.
        if (counting) {
            result.summary.add(summarizeVault(*entry.first, entry.second, listOptions, countOptions));
            if (!countOptions.folderPairs.empty())
                addListedItems(listed, entry.second);
        }
        if (listOptions.countsOnly) {
            rowCount += countNativeListRows(entry.second);
        } else {
            buildNativeListRows(*entry.first, entry.second, listOptions, result.rows);
            rowCount = result.rows.size();
        }
    }
    if (counting)
        result.summary.folders = countItemsInFolderPairs(listed, countOptions);
    result.summary.allitems = static_cast<int32_t>(rowCount);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    KLOG(LogInfo, "NATIVE_LIST:") << static_cast<int64_t>(elapsed / 1000000) << "ms";
    KLOG(LogDebug, kTag) << kRule;
    return result;
}

} // namespace Kelvra
