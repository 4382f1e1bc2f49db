/*
 * Reads the options of a list request from JSON and turns item records into display rows.
 * buildNativeListRows first brings the records into uuid order, moves them into the rows and then
 * fills the optional columns by joining other data on the uuid. Apart from expiry, these joins
 * only walk forward, so the new rows must stay sorted and in place until the last column is
 * filled. The countNativeListRows overloads apply the same distinct-uuid rule without building
 * rows.
 */
#include "cmd/NativeListRows.h"

#include "audit/SecurityInspector.h"
#include "cmd/NativeListResult.h"
#include "records/AttachmentManager.h"
#include "records/CountedItem.h"
#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "utils/MemoryCipher.h"
#include "utils/StringUtils.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace Kelvra {

namespace {

// A missing key and a null both give an empty list. A single text counts as a list of one, because
// the JSON library iterates a scalar as one element; an element that is not a text throws.
std::vector<std::string> textElements(const nlohmann::json& data, const char* key)
{
    std::vector<std::string> texts;
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return texts;
    for (const auto& element : *it)
        texts.push_back(element.get<std::string>());
    return texts;
}

} // namespace

NativeListOptions parseNativeListOptions(const nlohmann::json& data, bool multipleVaults)
{
    NativeListOptions options;
    if (data.contains("filter"))
        options.filter = data.at("filter").get<std::string>();
    if (data.contains("search_text"))
        options.searchText = data.at("search_text").get<std::string>();
    if (data.contains("options"))
        options.searchOptions = data.at("options").get<int32_t>();
    // For these three keys only the presence counts: "url": false still asks for the column.
    options.wantUrl = data.contains("url");
    options.wantTotp = data.contains("totp");
    options.wantAttachmentCount = data.contains("attachment");
    // Strength and expiry have no key of their own; they are filled just for the filter that lists
    // by them.
    options.wantStrength = options.filter == "weak";
    options.wantExpiry = options.filter == "expiring";
    options.multipleVaults = multipleVaults;
    if (data.contains("counts_only"))
        options.countsOnly = data.at("counts_only").get<bool>();
    return options;
}

NativeCountOptions parseNativeCountOptions(const nlohmann::json& data, bool multipleVaults)
{
    NativeCountOptions options;
    options.multipleVaults = multipleVaults;
    if (data.contains("filter"))
        options.filter = data.at("filter").get<std::string>();
    if (data.contains("SHOULD_COUNT"))
        options.shouldCount = data.at("SHOULD_COUNT").get<bool>();
    // Without SHOULD_COUNT the folder and bucket lists are not even read, so wrong types in them
    // go unnoticed; the filter has been taken over by then.
    if (!options.shouldCount)
        return options;
    for (const auto& pair : textElements(data, "folders")) {
        // "v1,v2:f1,f2" gives the pair ("v1,v2", "f1,f2"). An entry that does not split into
        // exactly two sides is dropped without an error. The commas are split later, in
        // countItemsInFolderPairs.
        const auto sides = StringUtils::split(pair, ':', -1);
        if (sides.size() == 2)
            options.folderPairs.emplace_back(sides[0], sides[1]);
    }
    options.expiringBuckets = textElements(data, "expiring");
    options.olderthanBuckets = textElements(data, "olderthan");
    return options;
}

namespace {

// Walks the rows (sorted by uuid) beside a map keyed by uuid and hands each
// row that has an entry to fn.
template <typename Map, typename Fn>
void joinByUuid(NativeListRow* first, NativeListRow* last, const Map& map, Fn fn)
{
    // Neither side steps back, so the map must iterate in the same ascending order as the rows.
    // With rows b, d and entries a, b, c, the entry a is skipped, b matches, and the walk ends
    // once c has been passed.
    auto entry = map.begin();
    for (NativeListRow* row = first; row != last && entry != map.end(); ++row) {
        while (entry != map.end() && entry->first < row->uuid)
            ++entry;
        if (entry != map.end() && entry->first == row->uuid)
            fn(*row, entry->second);
    }
}

// Walks the rows (sorted by uuid) beside a stream of (uuid, value) in uuid
// order and hands each row that has a value to fn.
class UuidMerge {
public:
    UuidMerge(NativeListRow* first, NativeListRow* last) : row_(first), last_(last) {}
    // Whether a row has this uuid; uuids come in ascending order.
    bool has(std::string_view uuid)
    {
        // The cursor stops on a match instead of moving past it, so asking twice for the same uuid
        // gives the same answer. A uuid smaller than an earlier one would be missed.
        while (row_ != last_ && std::string_view(row_->uuid) < uuid)
            ++row_;
        return row_ != last_ && row_->uuid == uuid;
    }
    // The value is passed as a modifiable reference, which lets fn move a text out of it instead
    // of copying.
    template <typename Value, typename Fn>
    void offer(const std::string& uuid, Value& value, Fn fn)
    {
        if (has(uuid))
            fn(*row_, value);
    }

private:
    // Moves forward only, so every stream needs a UuidMerge of its own.
    NativeListRow* row_;
    NativeListRow* last_;
};

template <typename Fn>
void joinFirstValues(ItemManager& items, const char* type, NativeListRow* first, NativeListRow* last, Fn fn)
{
    // One merge serves both callbacks: the first tells whether a uuid has a row, the second asks
    // again through offer and delivers the value. That works because has() stays on the matching
    // row.
    UuidMerge merge(first, last);
    items.forEachFirstFieldValue(
        type, [&merge](std::string_view uuid) { return merge.has(uuid); },
        [&](const std::string& uuid, std::string& value) { merge.offer(uuid, value, fn); });
}

// Searches the map once per row, so unlike joinByUuid it does not depend on the order of the map.
// Rows without an entry keep their default.
template <typename Map, typename Fn>
void lookUpByUuid(NativeListRow* first, NativeListRow* last, const Map& map, Fn fn)
{
    for (NativeListRow* row = first; row != last; ++row) {
        const auto found = map.find(row->uuid);
        if (found != map.end())
            fn(*row, found->second);
    }
}

} // namespace

namespace {

// In uuid order, one per uuid (the first item of a uuid wins).
std::vector<const ItemMeta*> distinctByUuid(const std::vector<std::unique_ptr<ItemMeta>>& items)
{
    // Works on pointers, so the caller's list keeps its order and its records.
    std::vector<const ItemMeta*> sorted;
    sorted.reserve(items.size());
    for (const auto& item : items)
        if (item)
            sorted.push_back(item.get());
    // The sort must be stable: unique keeps the first of equal neighbours, which is then the first
    // in the caller's list.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ItemMeta* a, const ItemMeta* b) { return a->uuid < b->uuid; });
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const ItemMeta* a, const ItemMeta* b) { return a->uuid == b->uuid; }),
                 sorted.end());
    return sorted;
}

} // namespace

size_t countNativeListRows(const std::vector<std::unique_ptr<ItemMeta>>& items) { return distinctByUuid(items).size(); }

size_t countNativeListRows(const std::vector<CountedItem>& items)
{
    std::vector<const std::string*> uuids;
    uuids.reserve(items.size());
    for (const auto& item : items)
        uuids.push_back(&item.uuid);
    const auto less = [](const std::string* a, const std::string* b) { return *a < *b; };
    const auto same = [](const std::string* a, const std::string* b) { return *a == *b; };
    // A plain sort will do here, since only the number of distinct uuids is returned and not which
    // item stands for them.
    std::sort(uuids.begin(), uuids.end(), less);
    return static_cast<size_t>(std::unique(uuids.begin(), uuids.end(), same) - uuids.begin());
}

void buildNativeListRows(Vault& vault, std::vector<std::unique_ptr<ItemMeta>>& items, const NativeListOptions& options,
                         std::vector<NativeListRow>& rows)
{
    // Rows come in uuid order, one per uuid (the first item of a uuid wins).
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    // The comparison dereferences both records, so the nulls had to be removed before this.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->uuid < b->uuid; });
    items.erase(
        std::unique(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->uuid == b->uuid; }),
        items.end());
    if (items.empty())
        return;

    // The rows already present, for instance those of another vault, stay untouched in front. The
    // uuid order therefore holds from base onwards, not across the whole vector.
    const size_t base = rows.size();
    rows.resize(base + items.size());
    std::set<std::string> favDomains;
    // Each record gives its texts to its row and goes, so that a large list
    // never holds both in full.
    for (size_t i = 0; i < items.size(); ++i) {
        ItemMeta& item = *items[i];
        NativeListRow& row = rows[base + i];
        row.uuid = std::move(item.uuid);
        row.vault_uuid = std::move(item.vaultUuid);
        row.title = std::move(item.title);
        row.category = std::move(item.category);
        row.subtitle = std::move(item.subtitle);
        // Must come before icon.fav is moved out in the next step, so that the text is made from
        // the complete icon.
        row.icon = item.icon.toJSONString();
        row.fav_url = std::move(item.icon.fav);
        row.initial = std::move(item.duplicateGroup);
        row.favorite = item.favorite;
        row.trashed = item.trashed;
        row.archived = item.archived;
        row.wearable = item.wearable;
        row.usage_count = item.usageCount;
        row.last_used = item.lastUsed;
        row.meta_updated_at = item.metaUpdatedAt;
        row.field_updated_at = item.fieldUpdatedAt;
        row.created_at = item.createdAt;
        // A set, so that many rows of one domain ask for its address once.
        if (!row.fav_url.empty())
            favDomains.insert(row.fav_url);
        items[i].reset();
    }
    items.clear();
    // These pointers hold only while rows is not resized; nothing below may append to it.
    NativeListRow* first = rows.data() + base;
    NativeListRow* last = rows.data() + rows.size();

    // fav_url holds the domain until the addresses of all domains are read at once.
    if (!favDomains.empty()) {
        const auto favUrls = SecureSettings::instance().getFavUrlsForDomains(
            std::vector<std::string>(favDomains.begin(), favDomains.end()));
        for (NativeListRow* row = first; row != last; ++row) {
            if (row->fav_url.empty())
                continue;
            const auto found = favUrls.find(row->fav_url);
            // A domain without a known address becomes empty, so that no bare domain is published
            // as an address.
            row->fav_url = found == favUrls.end() ? std::string() : found->second;
        }
    }

    ItemManager& itemManager = *vault.itemManager();
    if (options.wantUrl)
        joinFirstValues(itemManager, "url", first, last,
                        [](NativeListRow& row, std::string& url) { row.url = std::move(url); });
    if (options.wantTotp) {
        // The seed is a secret: rows carry it as protected text, like every command reply.
        joinFirstValues(itemManager, "totp", first, last, [](NativeListRow& row, const std::string& seed) {
            row.totp = MemoryCipher::instance().encrypt(seed);
        });
    }
    if (options.wantAttachmentCount) {
        std::vector<std::string> uuids;
        uuids.reserve(rows.size() - base);
        for (const NativeListRow* row = first; row != last; ++row)
            uuids.push_back(row->uuid);
        // The uuids were collected in row order, but the join relies on the order of the returned
        // map. Rows without an entry keep the count 0.
        joinByUuid(first, last, vault.attachmentManager()->getAttachmentCountsForItems(uuids),
                   [](NativeListRow& row, int32_t count) { row.att_count = count; });
    }
    if (options.wantStrength) {
        UuidMerge merge(first, last);
        // The weak items must come in ascending uuid order, as the merge skips any that fall
        // behind its cursor and the row would keep strength 0.
        for (auto& [uuid, strength] : vault.securityInspector()->weakItemsOfTally())
            merge.offer(uuid, strength, [](NativeListRow& row, int32_t score) { row.strength = score; });
    }
    // Rows without remaining days keep expiring_in at -1, which sets them apart from a row with 0
    // days left.
    if (options.wantExpiry)
        lookUpByUuid(first, last, vault.securityInspector()->expiringRemainingDaysOfTally(),
                     [](NativeListRow& row, int32_t days) { row.expiring_in = days; });
}

} // namespace Kelvra
