/*
 * Computes the counts that accompany a native list. Per vault, summarizeItems combines totals
 * taken from the managers and the audit tally with counts made by walking the given items, and add
 * merges the summaries of several vaults. Folder counts run separately: addListedItems collects
 * (vault uuid, item uuid) pairs, and countItemsInFolderPairs then checks folder contents against
 * them, so the collection must be complete before that call.
 */
#include "cmd/NativeListSummary.h"

#include "audit/AuditTally.h"
#include "audit/SecurityInspector.h"
#include "cmd/ItemListReaders.h"
#include "cmd/NativeListResult.h"
#include "records/CountedItem.h"
#include "records/FolderManager.h"
#include "records/ItemMeta.h"
#include "records/TemplatesManager.h"
#include "utils/Clock.h"
#include "utils/StringUtils.h"
#include "vault/ItemManager.h"
#include "vault/ItemSearchRequest.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <algorithm>
#include <set>
#include <utility>

namespace Kelvra {

namespace {

using UuidList = std::vector<std::string>;

// Takes the list by value, so a temporary result is moved in and sorted without a copy.
UuidList sorted(UuidList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

bool contains(const UuidList& sortedList, const std::string& uuid)
{
    // Binary search gives meaningful answers only on a sorted list; pass lists through sorted()
    // first.
    return std::binary_search(sortedList.begin(), sortedList.end(), uuid);
}

// Runs the list's own search again with other trashed and archived flags and returns the number of
// hits.
int32_t searchHits(ItemManager& items, const NativeListOptions& options, int32_t trashed, int32_t archived)
{
    ItemSearchRequest request;
    request.text = options.searchText;
    request.mode = options.searchOptions;
    request.searchAll = true;
    request.reservedFields = true;
    request.trashed = trashed;
    request.archived = archived;
    return static_cast<int32_t>(items.searchItems(request).size());
}

void addMap(std::map<std::string, int32_t>& into, const std::map<std::string, int32_t>& from)
{
    // A key missing on this side starts at 0: {a: 2} plus {a: 1, b: 4} gives {a: 3, b: 4}.
    for (const auto& entry : from)
        into[entry.first] += entry.second;
}

} // namespace

void NativeListSummary::add(const NativeListSummary& other)
{
    addMap(categories, other.categories);
    addMap(folders, other.folders);
    addMap(expiring, other.expiring);
    addMap(olderthan, other.olderthan);
    allitems += other.allitems;
    favorites += other.favorites;
    trash += other.trash;
    archived += other.archived;
    totp += other.totp;
    attachment_items += other.attachment_items;
    weak += other.weak;
    identical += other.identical;
    uncategorize_count += other.uncategorize_count;
    excluded += other.excluded;
    wearable += other.wearable;
    pwned += other.pwned;
    expired += other.expired;
    breached += other.breached;
    twoFA += other.twoFA;
}

namespace {

// The two overloads let summarizeItems walk both kinds of list with one loop. This one
// dereferences, so the list must not hold null pointers.
const ItemMeta& counted(const std::unique_ptr<ItemMeta>& item) { return *item; }
const CountedItem& counted(const CountedItem& item) { return item; }

template <typename Items>
NativeListSummary summarizeItems(Vault& vault, const Items& items, const NativeListOptions& listOptions,
                                 const NativeCountOptions& countOptions)
{
    NativeListSummary summary;
    ItemManager* itemManager = vault.itemManager();
    SecurityInspector* inspector = vault.securityInspector();
    // Without either of these the summary stays at all zeros instead of failing.
    if (!itemManager || !inspector)
        return summary;
    // A search counts the trashed and archived items that match it; otherwise the totals of the
    // whole vault are used. Neither number depends on the items passed in.
    if (countOptions.isSearch) {
        summary.trash = searchHits(*itemManager, listOptions, 1, 0);
        summary.archived = searchHits(*itemManager, listOptions, 0, 1);
    } else {
        summary.trash = itemManager->getTrashedItemsCount();
        summary.archived = itemManager->getArchivedItemsCount();
    }

    // Every audit group and requested bucket from one pass over the vault's fields.
    const int64_t now = currentTimeSeconds();
    // All bands must be registered before the tally is made. Each bucket name keeps the index of
    // its band, and the item loop asks the tally by that index.
    std::vector<AuditBand> bands;
    std::vector<std::pair<std::string, size_t>> oldBuckets;
    for (const auto& name : countOptions.olderthanBuckets)
        oldBuckets.emplace_back(name, bandIndex(bands, SecurityInspector::oldBand(name, now)));
    std::vector<std::pair<std::string, size_t>> expiryBuckets;
    for (const auto& name : countOptions.expiringBuckets)
        expiryBuckets.emplace_back(name, bandIndex(bands, inspector->expiringBand(name)));
    const AuditTally tally = inspector->tally(bands);

    summary.identical = identicalEntryCount(vault.getUUID());
    // Breached, twoFA and expired are totals of the tally, so they are not limited to the items
    // passed in. Totp, excluded, weak and pwned are counted item by item in the loop below.
    summary.breached = tally.count(AuditTally::Breached);
    summary.twoFA = tally.count(AuditTally::TwoFA);
    summary.expired = tally.count(AuditTally::Expired);

    // Sorted once here because contains() searches both lists for every item.
    const UuidList attachments = sorted(itemManager->getItemUUIDsWithAttachments());
    const UuidList categories =
        vault.templatesManager() ? sorted(vault.templatesManager()->getAllCategoryUUIDs()) : UuidList();

    for (const auto& entry : items) {
        const auto& item = counted(entry);
        if (item.favorite != 0)
            ++summary.favorites;
        if (item.wearable != 0)
            ++summary.wearable;
        // An item whose category is not among the vault's categories counts as uncategorized.
        // Without a templates manager the list is empty, so that holds for every item.
        if (contains(categories, item.category))
            ++summary.categories[item.category];
        else
            ++summary.uncategorize_count;
        summary.attachment_items += contains(attachments, item.uuid) ? 1 : 0;
        summary.totp += tally.in(item.uuid, AuditTally::Totp) ? 1 : 0;
        summary.excluded += tally.in(item.uuid, AuditTally::Excluded) ? 1 : 0;
        summary.weak += tally.in(item.uuid, AuditTally::Weak) ? 1 : 0;
        summary.pwned += tally.in(item.uuid, AuditTally::Pwned) ? 1 : 0;
        // Adding 0 still creates the key, so once there is an item each requested bucket appears,
        // even with count 0. With no items the map stays empty. An item may count in several
        // buckets, for their bands are tested independently.
        for (const auto& bucket : oldBuckets)
            summary.olderthan[bucket.first] += tally.inBand(item.uuid, bucket.second) ? 1 : 0;
        for (const auto& bucket : expiryBuckets)
            summary.expiring[bucket.first] += tally.inBand(item.uuid, bucket.second) ? 1 : 0;
    }
    return summary;
}

} // namespace

NativeListSummary summarizeVault(Vault& vault, const std::vector<std::unique_ptr<ItemMeta>>& items,
                                 const NativeListOptions& listOptions, const NativeCountOptions& countOptions)
{
    return summarizeItems(vault, items, listOptions, countOptions);
}

NativeListSummary summarizeVault(Vault& vault, const std::vector<CountedItem>& items,
                                 const NativeListOptions& listOptions, const NativeCountOptions& countOptions)
{
    return summarizeItems(vault, items, listOptions, countOptions);
}

void addListedItems(ListedItems& listed, const std::vector<std::unique_ptr<ItemMeta>>& items)
{
    for (const auto& item : items)
        if (item)
            listed.emplace(item->vaultUuid, item->uuid);
}

// Here the vault uuid comes from the caller, so the list must belong to that one vault.
void addListedItems(ListedItems& listed, const std::string& vaultUuid, const std::vector<CountedItem>& items)
{
    for (const auto& item : items)
        listed.emplace(vaultUuid, item.uuid);
}

std::map<std::string, int32_t> countItemsInFolderPairs(const ListedItems& listed,
                                                       const NativeCountOptions& countOptions)
{
    std::map<std::string, int32_t> counts;
    // The sides are matched by position: ("v1,v2", "f1,f2") counts folder f1 in vault v1 plus
    // folder f2 in vault v2 and gives one sum.
    for (const auto& pair : countOptions.folderPairs) {
        const auto vaultUuids = StringUtils::split(pair.first, ',', -1);
        const auto folderUuids = StringUtils::split(pair.second, ',', -1);
        // Sides of different length cannot be matched, and such a pair gets no entry at all, not
        // even a 0.
        if (vaultUuids.empty() || vaultUuids.size() != folderUuids.size())
            continue;
        int32_t count = 0;
        for (size_t i = 0; i < vaultUuids.size(); ++i) {
            auto vault = VaultManager::instance().getVault(vaultUuids[i]);
            // A vault that is not open adds nothing, but the pair keeps its entry with the sum of
            // the others.
            if (!vault || !vault->isOpen())
                continue;
            // Held for this vault's turn only and released before the next one, so this loop never
            // holds two vault locks at once.
            auto lock = vault->lock();
            FolderManager* folders = vault->folderManager();
            if (!folders)
                continue;
            // A folder's child counts only if it is among the listed items, so the number follows
            // the current list rather than the folder's full contents.
            for (const auto& uuid : folders->getChildItemUuids(folderUuids[i]))
                count += listed.count({vault->getUUID(), uuid}) ? 1 : 0;
        }
        // The key restores the request's form, such as "v1,v2:f1,f2", so that the caller can find
        // its own entry.
        counts[pair.first + ":" + pair.second] = count;
    }
    return counts;
}

} // namespace Kelvra
