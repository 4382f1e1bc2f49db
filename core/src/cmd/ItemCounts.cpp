/*
 * Counts items in three ways: by filter alone, by filter among the hits of a search, and for all
 * sidebar sections among those hits. Each public function that takes several vaults goes through
 * them one at a time under their locks and adds up the results. The search counts rest on one
 * scheme: the hits are fetched as a sorted list, the filter gives a second list of uuids, and
 * hitsIn counts what they share. A request that lacks a needed key raises RequestError internally,
 * which the public functions turn into an error reply or, in countItemsForFilter, into an
 * exception carrying that reply.
 */
#include "cmd/ItemCounts.h"

#include "audit/SecurityInspector.h"
#include "cmd/ItemListReaders.h"
#include "codec/ErrorResult.h"
#include "records/FolderManager.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "utils/JsonText.h"
#include "utils/StringUtils.h"
#include "vault/ItemManager.h"
#include "vault/ItemSearchRequest.h"
#include "vault/Vault.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace Kelvra {

namespace {

using Vaults = std::vector<std::shared_ptr<Vault>>;
using UuidList = std::vector<std::string>;

const char* const kMalformed = "Unknown error or data malformed.";
const char* const kNoCategory = "Category UUID not found in data.";
const char* const kNoFolder = "Folder UUID not found in data.";
const char* const kNoBucket = "-olderuuid- not found in data.";

// A request that lacks what its filter needs; the text is the reply's message.
class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Treats an explicit null like a missing key. The pointer goes into data and must not outlive it.
const nlohmann::json* present(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it == data.end() || it->is_null() ? nullptr : &*it;
}

// The comma-separated uuids of "uuid": absent gives `missing`, another type the malformed text.
UuidList uuidList(const nlohmann::json& data, const char* missing)
{
    const nlohmann::json* value = present(data, "uuid");
    if (!value)
        throw RequestError(missing);
    if (!value->is_string())
        throw RequestError(kMalformed);
    return StringUtils::split(value->get<std::string>(), ',', -1);
}

// Missing, null and non-string values all end in the same RequestError, so the inspector is only
// asked with a real string.
std::string bucketName(const nlohmann::json& data, const char* key)
{
    const nlohmann::json* value = present(data, key);
    if (!value || !value->is_string())
        throw RequestError(kNoBucket);
    return value->get<std::string>();
}

// Sorting must come first, since std::unique drops only neighbouring repeats: b, a, b becomes a,
// b, b and then a, b. The order is also what the binary search in hitsIn relies on.
UuidList sorted(UuidList list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// The keys come in the map's own order, which need not be sorted; hitsIn sorts its second argument
// itself.
template <typename Map>
UuidList keysOf(const Map& map)
{
    UuidList keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

// The settings call fills the map, which starts empty. The values are lists of item uuids, one
// list per group.
std::map<std::string, std::vector<std::string>> identicalGroups(const std::string& scope)
{
    std::map<std::string, std::vector<std::string>> groups;
    SecureSettings::instance().get_identical_passwords_for_vault(groups, scope);
    return groups;
}

// How many of the sorted hits the list holds, each hit once.
int32_t hitsIn(const UuidList& hits, const UuidList& list)
{
    // Only this list is put in order here; hits must already be sorted or the binary search misses
    // entries. With hits a, c, e and list e, a, e, x, wanted is a, e, x and the result is 2.
    const UuidList wanted = sorted(list);
    int32_t count = 0;
    for (const auto& uuid : wanted)
        count += std::binary_search(hits.begin(), hits.end(), uuid) ? 1 : 0;
    return count;
}

int32_t count(const UuidList& list) { return static_cast<int32_t>(list.size()); }

// Relies on the three managers being present, which countItemsForFilter checks before it calls.
int countForFilter(Vault& vault, const nlohmann::json& data)
{
    ItemManager& items = *vault.itemManager();
    SecurityInspector& inspector = *vault.securityInspector();
    const nlohmann::json* filterValue = present(data, "filter");
    if (!filterValue)
        return items.getActiveItemsCount();
    // A filter that is not a string throws the JSON library's type error, which is no RequestError
    // and so passes through the handler in countItemsForFilter.
    const std::string filter = filterValue->get<std::string>();
    if (filter == "favorites")
        return items.getFavoriteItemsCount();
    if (filter == "category") {
        int total = 0;
        for (const auto& category : uuidList(data, kNoCategory))
            total += items.getItemsCountForCategory(category);
        return total;
    }
    if (filter == "folder") {
        int total = 0;
        // A negative count is taken as zero so that it cannot eat into the other folders: -1 and 4
        // give 4, not 3. The counts are simply summed, so an item in two of the folders counts in
        // both.
        for (const auto& folder : uuidList(data, kNoFolder))
            total += std::max(0, vault.folderManager()->getChildItemCount(folder));
        return total;
    }
    if (filter == "wearable")
        return items.getWearableItemsCount();
    if (filter == "trash")
        return items.getTrashedItemsCount();
    if (filter == "archived")
        return items.getArchivedItemsCount();
    if (filter == "totp")
        return items.getTotpItemsCount();
    if (filter == "attachment")
        return count(items.getItemUUIDsWithAttachments());
    if (filter == "pwned")
        return inspector.getPwnedPasswordCount();
    if (filter == "weak")
        return inspector.getWeakPasswordCount();
    if (filter == "breached")
        return static_cast<int>(inspector.getBreachedItemsAndDomains().size());
    if (filter == "twoFA")
        return count(inspector.getTwoFASupportedItemUUIDS());
    if (filter == "twoFA-all-counts")
        return static_cast<int>(inspector.getTwoFAItemsAndDomains().size());
    if (filter == "expired")
        return count(inspector.getExpiredItemAndCardUUIDs());
    if (filter == "excluded")
        return count(inspector.getExcludedItemUUIDs());
    if (filter == "olderthan")
        return count(inspector.getOldItemUUIDs(bucketName(data, "olderuuid"), currentTimeSeconds()));
    if (filter == "expiring")
        return count(inspector.getExpiringItemUUIDs(bucketName(data, "expiryuuid")));
    if (filter == "duplicate")
        return identicalEntryCount(vault.getUUID());
    // An unknown filter counts as zero and is not reported as an error.
    return 0;
}

// The search part of a request, read once and then applied unchanged to each vault.
struct Search {
    std::string text;
    int32_t mode = 0;
    // Stays true when the request has no search_webform; searchHits passes it on as
    // reservedFields.
    bool webForm = true;
};

// The search keys, or the error reply's message.
Search readSearch(const nlohmann::json& data)
{
    // An empty string is accepted here; only a missing, null or non-string text is refused.
    const nlohmann::json* text = present(data, "search_text");
    if (!text || !text->is_string())
        throw RequestError("Search text not found in data.");
    const nlohmann::json* options = present(data, "options");
    if (!options || !options->is_number())
        throw RequestError("Search options not found in data.");
    Search search;
    search.text = text->get<std::string>();
    search.mode = options->get<int32_t>();
    if (const nlohmann::json* webForm = present(data, "search_webform"))
        search.webForm = webForm->get<bool>();
    return search;
}

// Sorted uuids of the search hits among the vault's items with those flags.
UuidList searchHits(ItemManager& items, const Search& search, int32_t trashed, int32_t archived)
{
    ItemSearchRequest request;
    request.text = search.text;
    request.mode = search.mode;
    request.reservedFields = search.webForm;
    request.searchAll = true;
    // The callers use three pairs: 0 and 0 for ordinary items, 1 and 0 for trashed ones, 0 and 1
    // for archived ones.
    request.trashed = trashed;
    request.archived = archived;
    return sorted(items.searchItems(request));
}

// An item linked to several of the folders is kept once. Folders holding a, b and b, c give a, b,
// c, so 3 items, where adding up the folder sizes would give 4.
UuidList folderItems(FolderManager& folders, const UuidList& folderUuids)
{
    UuidList linked;
    for (const auto& folder : folderUuids) {
        auto items = folders.getChildItemUuids(folder);
        linked.insert(linked.end(), items.begin(), items.end());
    }
    return sorted(std::move(linked));
}

// The hits of the vault that the filter's list holds.
int32_t hitsForFilter(Vault& vault, const Search& search, const nlohmann::json& data)
{
    ItemManager& items = *vault.itemManager();
    SecurityInspector& inspector = *vault.securityInspector();
    const nlohmann::json* filterValue = present(data, "filter");
    // Without a filter, every hit outside trash and archive counts.
    if (!filterValue)
        return count(searchHits(items, search, 0, 0));
    const std::string filter = filterValue->get<std::string>();
    // Trashed and archived items are hits only in a search among them.
    if (filter == "trash")
        return count(searchHits(items, search, 1, 0));
    if (filter == "archived")
        return count(searchHits(items, search, 0, 1));

    // May collect the same uuid more than once, for example from two categories; hitsIn removes
    // the repeats.
    UuidList list;
    if (filter == "favorites") {
        list = items.getFavoriteItemUUIDs(1);
    } else if (filter == "category") {
        for (const auto& category : uuidList(data, kNoCategory)) {
            auto uuids = items.getItemUUIDsForCategory(category);
            list.insert(list.end(), uuids.begin(), uuids.end());
        }
    } else if (filter == "folder") {
        list = folderItems(*vault.folderManager(), uuidList(data, kNoFolder));
    } else if (filter == "totp") {
        list = items.getTotpItemUUIDs();
    } else if (filter == "attachment") {
        list = items.getItemUUIDsWithAttachments();
    } else if (filter == "pwned") {
        list = inspector.getPwnedItemUUIDs();
    } else if (filter == "weak") {
        list = keysOf(inspector.getWeakItemUUIDs());
    } else if (filter == "expired") {
        list = inspector.getExpiredItemAndCardUUIDs();
    } else if (filter == "excluded") {
        list = inspector.getExcludedItemUUIDs();
    } else if (filter == "olderthan") {
        list = inspector.getOldItemUUIDs(bucketName(data, "olderuuid"), currentTimeSeconds());
    } else if (filter == "expiring") {
        list = inspector.getExpiringItemUUIDs(bucketName(data, "expiryuuid"));
    } else if (filter == "duplicate") {
        // All groups are merged into one list, so a hit counts once here even if it belongs to
        // several groups.
        for (const auto& group : identicalGroups(vault.getUUID()))
            list.insert(list.end(), group.second.begin(), group.second.end());
    } else {
        // An unknown filter leaves before any search is run.
        return 0;
    }
    return hitsIn(searchHits(items, search, 0, 0), list);
}

// The counting code dereferences these managers without a check, so a vault must pass here first,
// with its lock already held.
bool searchable(const std::shared_ptr<Vault>& vault)
{
    return vault->isOpen() && vault->itemManager() && vault->securityInspector() && vault->folderManager();
}

// A key that is not there yet starts at 0, so totals needs no prepared entries, but it must be a
// JSON object because value throws on other types.
void add(nlohmann::json& totals, const std::string& key, int32_t value) { totals[key] = totals.value(key, 0) + value; }

} // namespace

int countItemsForFilter(Vault& vault, const nlohmann::json& data)
{
    // Comes before the filter is read, so a vault lacking a manager gives 0 even for a request
    // that would otherwise be refused.
    if (!vault.itemManager() || !vault.securityInspector() || !vault.folderManager())
        return 0;
    try {
        return countForFilter(vault, data);
    } catch (const RequestError& error) {
        // The whole error reply travels as the exception text, so a caller can pass it on as it
        // stands. Exceptions of other types leave unchanged.
        throw std::runtime_error(compactJson(makeErrorResult(error.what(), ErrorCode::kFailed)));
    }
}

nlohmann::json countItemsToJSON(const nlohmann::json& data, const Vaults& vaults)
{
    const nlohmann::json* filter = present(data, "filter");
    int total = 0;
    // Across several vaults the duplicates are counted once over the scope "all" instead of being
    // summed, since a per-vault count cannot see a password shared between two vaults. A single
    // vault takes the ordinary path below.
    if (filter && filter->is_string() && filter->get<std::string>() == "duplicate" && vaults.size() > 1) {
        total = identicalEntryCount("all");
    } else {
        for (const auto& vault : vaults) {
            auto lock = vault->lock();
            // Tested under the lock, which countItemsForFilter also requires. Its exception for a
            // bad request is not caught here and ends the whole count.
            if (vault->isOpen())
                total += countItemsForFilter(*vault, data);
        }
    }
    return {{"count", total}, {"success", true}};
}

nlohmann::json countSearchHitsForFilter(const nlohmann::json& data, const Vaults& vaults)
{
    try {
        // Read before the loop, so a bad search is refused without locking any vault.
        const Search search = readSearch(data);
        int32_t total = 0;
        for (const auto& vault : vaults) {
            auto lock = vault->lock();
            if (searchable(vault))
                total += hitsForFilter(*vault, search, data);
        }
        // The keys a filter needs are checked only inside hitsForFilter, so if no vault is
        // searchable, even an incomplete filter gets count 0 and success.
        return {{"count", total}, {"success", true}};
    } catch (const RequestError& error) {
        return makeErrorResult(error.what(), ErrorCode::kFailed);
    }
}

nlohmann::json countSearchSectionsToJSON(const nlohmann::json& data, const Vaults& vaults)
{
    Search search;
    try {
        search = readSearch(data);
    } catch (const RequestError& error) {
        return makeErrorResult(error.what(), ErrorCode::kFailed);
    }
    const nlohmann::json* categories = arrayMember(data, "categories");
    const nlohmann::json* folders = arrayMember(data, "folders");
    const auto auditIt = data.find("audit");
    // The two bucket lists are looked up only inside an object; an audit value of another type is
    // treated as if no buckets were asked for.
    const bool auditObject = auditIt != data.end() && auditIt->is_object();
    const nlohmann::json* olderthan = auditObject ? arrayMember(*auditIt, "olderthan") : nullptr;
    const nlohmann::json* expiring = auditObject ? arrayMember(*auditIt, "expiring") : nullptr;

    // The fixed sections start at 0 so that the reply has them even when no vault is searchable.
    nlohmann::json sections = {{"allitems", 0},          {"favorites", 0}, {"trash", 0},
                               {"archived", 0},          {"totp", 0},      {"attachment_items", 0},
                               {"uncategorize_count", 0}};
    nlohmann::json audit = {{"weak", 0},     {"pwned", 0},    {"expired", 0}, {"identical", 0},
                            {"excluded", 0}, {"breached", 0}, {"twoFA", 0}};
    nlohmann::json categoryCounts = nlohmann::json::object();
    nlohmann::json folderCounts = nlohmann::json::object();
    nlohmann::json olderCounts = nlohmann::json::object();
    nlohmann::json expiringCounts = nlohmann::json::object();
    // Each requested category gets its zero up front and so appears in the reply even without
    // hits. Folders are not prepared this way: they enter the reply only once something is found.
    if (categories)
        for (const auto& entry : *categories)
            categoryCounts[entry.get<std::string>()] = 0;
    std::vector<std::string> folderKeys;
    if (folders)
        for (const auto& entry : *folders)
            folderKeys.push_back(entry.get<std::string>());
    std::vector<std::string> olderNames, expiringNames;
    if (olderthan)
        for (const auto& name : *olderthan)
            olderNames.push_back(name.get<std::string>());
    if (expiring)
        for (const auto& name : *expiring)
            expiringNames.push_back(name.get<std::string>());

    // Taken once, so that all vaults and age buckets are measured against the same moment.
    const int64_t now = currentTimeSeconds();
    for (const auto& vault : vaults) {
        auto lock = vault->lock();
        if (!searchable(vault))
            continue;
        ItemManager& items = *vault->itemManager();
        SecurityInspector& inspector = *vault->securityInspector();
        // This one search serves all the intersections below. Trash and archive need searches of
        // their own, because these hits exclude such items.
        const UuidList hits = searchHits(items, search, 0, 0);
        add(sections, "allitems", count(hits));
        add(sections, "favorites", hitsIn(hits, items.getFavoriteItemUUIDs(1)));
        add(sections, "totp", hitsIn(hits, items.getTotpItemUUIDs()));
        add(sections, "attachment_items", hitsIn(hits, items.getItemUUIDsWithAttachments()));
        add(sections, "uncategorize_count", hitsIn(hits, items.getItemUUIDsForCategory("uncategorized")));
        add(sections, "trash", count(searchHits(items, search, 1, 0)));
        add(sections, "archived", count(searchHits(items, search, 0, 1)));

        add(audit, "weak", hitsIn(hits, keysOf(inspector.getWeakItemUUIDs())));
        add(audit, "pwned", hitsIn(hits, inspector.getPwnedItemUUIDs()));
        add(audit, "expired", hitsIn(hits, inspector.getExpiredItemAndCardUUIDs()));
        add(audit, "excluded", hitsIn(hits, inspector.getExcludedItemUUIDs()));
        add(audit, "breached", hitsIn(hits, keysOf(inspector.getBreachedItemsAndDomains())));
        add(audit, "twoFA", hitsIn(hits, inspector.getTwoFASupportedItemUUIDS()));
        // Added group by group, so a hit in two groups counts twice here, unlike the duplicate
        // filter in hitsForFilter. A group counts even if only one of its items is a hit.
        for (const auto& group : identicalGroups(vault->getUUID()))
            add(audit, "identical", hitsIn(hits, group.second));
        for (const auto& name : olderNames)
            add(olderCounts, name, hitsIn(hits, inspector.getOldItemUUIDs(name, now)));
        for (const auto& name : expiringNames)
            add(expiringCounts, name, hitsIn(hits, inspector.getExpiringItemUUIDs(name)));

        // A key may name several categories: for "c1,c2" with one hit in each, found is 2 and is
        // stored under the unsplit key. Only values change during the walk, so the iteration stays
        // valid.
        for (auto& entry : categoryCounts.items()) {
            int32_t found = 0;
            for (const auto& category : StringUtils::split(entry.key(), ',', -1))
                found += hitsIn(hits, items.getItemUUIDsForCategory(category));
            entry.value() = entry.value().get<int32_t>() + found;
        }
        for (const auto& key : folderKeys) {
            // The key is split only for the lookup; the reply uses it whole, as the request wrote
            // it.
            const int32_t found = hitsIn(hits, folderItems(*vault->folderManager(), StringUtils::split(key, ',', -1)));
            if (found > 0)
                add(folderCounts, key, found);
        }
    }
    // The bucket counts must go into audit before audit itself is moved into sections a few lines
    // below.
    audit["olderthan"] = std::move(olderCounts);
    audit["expiring"] = std::move(expiringCounts);
    sections["categories"] = std::move(categoryCounts);
    sections["folders"] = std::move(folderCounts);
    sections["audit"] = std::move(audit);
    sections["success"] = true;
    return sections;
}

} // namespace Kelvra
