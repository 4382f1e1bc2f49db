#pragma once

#include "cmd/NativeListOptions.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kelvra {

struct CountedItem;
class ItemMeta;
class Vault;
struct NativeListSummary;

// The sidebar counts of one vault for its listed items. Whole-vault numbers
// (trash, archive, identical, breached, twoFA, expired) ignore the listing;
// the others count the listed items only. The caller holds the vault's lock.
NativeListSummary summarizeVault(Vault& vault, const std::vector<std::unique_ptr<ItemMeta>>& items,
                                 const NativeListOptions& listOptions, const NativeCountOptions& countOptions);
NativeListSummary summarizeVault(Vault& vault, const std::vector<CountedItem>& items,
                                 const NativeListOptions& listOptions, const NativeCountOptions& countOptions);

// The listed items of every vault by (vault uuid, item uuid): the same item
// uuid may live in two vaults.
using ListedItems = std::set<std::pair<std::string, std::string>>;
void addListedItems(ListedItems& listed, const std::vector<std::unique_ptr<ItemMeta>>& items);
void addListedItems(ListedItems& listed, const std::string& vaultUuid, const std::vector<CountedItem>& items);

// Item counts of the requested (vault uuids, folder uuids) pairs over the
// listed items of every vault, keyed "left:right". Takes each vault's lock.
std::map<std::string, int32_t> countItemsInFolderPairs(const ListedItems& listed,
                                                       const NativeCountOptions& countOptions);

} // namespace Kelvra
