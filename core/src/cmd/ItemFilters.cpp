/*
 * Turns the "filter" text of a request into the items of one vault. listItemsOfVault walks a chain
 * of name comparisons: plain filters ask the item manager or the security inspector directly,
 * while those with more request keys or several steps go through the helpers above it. Many
 * branches first gather uuids and then load the items through one shared lambda. Bad request keys
 * surface as exceptions, whereas an unknown filter name simply selects nothing.
 */
#include "cmd/ItemFilters.h"

#include "audit/AndAppAssociationChecker.h"
#include "audit/AuditTower.h"
#include "audit/SecurityInspector.h"
#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "utils/DomainOfUrl.h"
#include "utils/Log.h"
#include "utils/StringUtils.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

namespace Kelvra {

namespace {

using ItemList = std::vector<std::unique_ptr<ItemMeta>>;
using UuidList = std::vector<std::string>;

const char* const kMalformed = "Unknown error or data malformed.";

// Treats a non-object `data`, an absent key and a JSON null alike, as a null pointer. The result
// points into `data`, so it must not outlive it.
const nlohmann::json* member(const nlohmann::json& data, const char* key)
{
    if (!data.is_object())
        return nullptr;
    const auto it = data.find(key);
    return it == data.end() || it->is_null() ? nullptr : &*it;
}

// A key that must hold a text: absent or null gives `missing`, another type
// the malformed-data text.
std::string requiredText(const nlohmann::json& data, const char* key, const char* missing)
{
    const nlohmann::json* value = member(data, key);
    if (!value)
        throw std::runtime_error(missing);
    if (!value->is_string())
        throw std::runtime_error(kMalformed);
    return value->get<std::string>();
}

// A key that must hold a text, one message for absent and mistyped alike.
std::string strictText(const nlohmann::json& data, const char* key, const char* message)
{
    const nlohmann::json* value = member(data, key);
    if (!value || !value->is_string())
        throw std::runtime_error(message);
    return value->get<std::string>();
}

// More lenient than the text readers: a value of another type, such as the number 1 or the text
// "true", counts as false and does not throw.
bool flag(const nlohmann::json& data, const char* key)
{
    const nlohmann::json* value = member(data, key);
    return value && value->is_boolean() && value->get<bool>();
}

// Moves the owning pointers over, since unique_ptr cannot be copied. `from` is taken by value, so
// callers hand over a temporary or move their list in.
void append(ItemList& to, ItemList from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Serves the inspector results that map a uuid to a detail which the filter itself does not need.
template <typename Map>
UuidList keysOf(const Map& map)
{
    UuidList keys;
    keys.reserve(map.size());
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

// Folds only a to z, so "Example.com" equals "EXAMPLE.COM", while bytes outside ASCII must match
// exactly and the locale plays no part.
bool equalIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (upper(a[i]) != upper(b[i]))
            return false;
    }
    return true;
}

std::string withoutWww(const std::string& text) { return text.rfind("www.", 0) == 0 ? text.substr(4) : text; }

ItemList matchUrl(Vault& vault, const nlohmann::json& data)
{
    bool matchHostname =
        SecureSettings::instance().intForKey("SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL", 0, Vault::kPrimaryUuid) != 0;
    // The setting stored for the primary vault is only the default; a key of the same name in the
    // request overrides it. A non-null value that is not a boolean throws.
    if (const nlohmann::json* override = member(data, "SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL"))
        matchHostname = override->get<bool>();
    const std::string requested = requiredText(data, "match_url", "Url not found in data.");
    // The key must be present, yet an empty text is a valid request that matches nothing.
    if (requested.empty())
        return {};
    const auto candidates = vault.itemManager()->getItemUUIDForUrl(requested, "");
    KLOG(LogDebug, "matching url fields:") << candidates.size();
    // The requested text is compared as a host: unlike the candidates, it does not pass through
    // domainOfUrl.
    const std::string wanted = withoutWww(requested);
    UuidList matching;
    std::set<std::string> seen;
    for (const auto& candidate : candidates) {
        const std::string host = domainOfUrl(candidate.first, matchHostname);
        KLOG(LogDebug, "matching url fields:") << "urlString:" << requested << "urldomain:" << host;
        const std::string bare = withoutWww(host);
        KLOG(LogDebug, "matching url fields:") << "urlString:" << wanted << "urldomain:" << bare;
        // An item can be proposed once for each of its addresses, so `seen` keeps its uuid to one
        // entry. The uuid is inserted only after the host has matched; otherwise a first address
        // that does not match would hide a later one that does.
        if (equalIgnoringAsciiCase(wanted, bare) && seen.insert(candidate.second).second)
            matching.push_back(candidate.second);
    }
    return vault.itemManager()->getItemsForUUIDs(matching, false);
}

// Combines two sources: items holding the value in a field of the given type, and items whose
// domains are associated with the Android app named in the request. The associated items come last
// in the list.
ItemList matchFieldValue(Vault& vault, const nlohmann::json& data)
{
    const std::string type = strictText(data, "type", "type not found or is not a string in data.");
    const std::string value = strictText(data, "value", "value not found or is not a string in data.");
    ItemManager& items = *vault.itemManager();
    ItemList result = items.getItemsWithFieldValue(type, value);
    const auto checker =
        AuditTower::getInstance().getChecker<AndAppAssociationChecker>(AndAppAssociationChecker::kRegistryKey);
    // Without a registered checker there are no associations to add, and the direct matches are
    // the whole answer.
    if (!checker)
        return result;
    // Absent package keys are passed on as empty texts; a value of another type throws.
    const auto text = [&](const char* key) {
        const nlohmann::json* v = member(data, key);
        return v ? v->get<std::string>() : std::string();
    };
    std::vector<std::string> domains =
        checker->getAppAssociationDomains(text("android_package_name"), text("android_package_key"));
    // Sorted once, because the binary search below runs for the hosts of every item and needs an
    // ordered list.
    std::sort(domains.begin(), domains.end());
    UuidList associated;
    for (const auto& entry : items.getItemUUIDandDomains()) {
        const bool shares = std::any_of(entry.second.begin(), entry.second.end(), [&](const std::string& host) {
            return std::binary_search(domains.begin(), domains.end(), host);
        });
        if (shares)
            associated.push_back(entry.first);
    }
    // Sorted for the same reason: the removal below looks up each direct match in it.
    std::sort(associated.begin(), associated.end());
    // An item found both ways would otherwise be listed twice. With direct matches a, b and
    // associated items b, c, this leaves a, and the append then gives a, b, c.
    result.erase(std::remove_if(result.begin(), result.end(),
                                [&](const std::unique_ptr<ItemMeta>& item) {
                                    return std::binary_search(associated.begin(), associated.end(), item->uuid);
                                }),
                 result.end());
    append(result, items.getItemsForUUIDs(associated, false));
    return result;
}

// An empty field list is accepted, but an element that is not a text throws the JSON reader's type
// error.
ItemList searchValueInFields(Vault& vault, const nlohmann::json& data)
{
    const nlohmann::json* fields = member(data, "searching_fields");
    if (!fields || !fields->is_array())
        throw std::runtime_error("searching_fields not found or is not a array in data.");
    const std::string value = strictText(data, "value", "value not found or is not a string in data.");
    std::vector<std::string> types;
    for (const auto& element : *fields)
        types.push_back(element.get<std::string>());
    return vault.itemManager()->searchValueInFields(types, value, flag(data, "title"), flag(data, "note"));
}

// Folder and vault uuid lists read in pairs; the positions whose vault is this one.
std::vector<std::string> foldersOfVault(const Vault& vault, const nlohmann::json& data, bool firstOnly)
{
    const std::string folderList = requiredText(data, "uuid", "Folder UUID not found in data.");
    const std::string vaultList = data.at("vault_uuid").get<std::string>();
    const auto folders = StringUtils::split(folderList, ',', -1);
    const auto vaults = StringUtils::split(vaultList, ',', -1);
    std::vector<std::string> result;
    // The position ties a folder to its vault: "f1,f2,f3" with "A,B,A" gives f1 and f3 for vault
    // A, or f1 alone with `firstOnly`. Vaults that do not occur in the list get an empty result.
    for (size_t i = 0; i < vaults.size(); ++i) {
        if (vaults[i] != vault.getUUID())
            continue;
        // A folder list that is too short fails only when this vault's own position lacks a
        // folder; surplus folders are ignored.
        if (i >= folders.size())
            throw std::runtime_error("Folder UUID not found in data.");
        result.push_back(folders[i]);
        if (firstOnly)
            break;
    }
    return result;
}

// Stamps each item with the key of its group, so a reader of the flat list can still tell which
// items belong together. Groups follow one another in key order.
ItemList duplicateGroups(Vault& vault)
{
    std::map<std::string, std::vector<std::string>> groups;
    SecureSettings::instance().get_identical_passwords_for_vault(groups, vault.getUUID());
    ItemList result;
    for (const auto& group : groups) {
        auto items = vault.itemManager()->getItemsForUUIDs(group.second, false);
        for (auto& item : items)
            item->duplicateGroup = group.first;
        append(result, std::move(items));
    }
    return result;
}

} // namespace

ItemList listItemsOfVault(const std::shared_ptr<Vault>& vaultPointer, const nlohmann::json& data)
{
    // A vault that is null or has no item manager contributes no items, which is not an error.
    if (!vaultPointer || !vaultPointer->itemManager())
        return {};
    Vault& vault = *vaultPointer;
    ItemManager& items = *vault.itemManager();
    SecurityInspector& inspector = *vault.securityInspector();
    // Takes the list by value, so the temporary results of the uuid queries are moved through and
    // not copied.
    const auto fetch = [&](UuidList uuids) { return items.getItemsAmongUUIDs(std::move(uuids)); };

    // No filter at all means every active item. A filter that is present but null or not a text
    // does not fall under this; it throws at the read below.
    if (!data.is_object() || !data.contains("filter"))
        return items.getAllActiveItems();
    const std::string filter = data.at("filter").get<std::string>();

    if (filter == "favorites")
        return items.getFavoriteItems(1);
    // One request may name several categories, separated by commas. Their items are joined in the
    // order given, and repeats are not removed here.
    if (filter == "category") {
        ItemList result;
        const std::string list = requiredText(data, "uuid", "Category UUID not found in data.");
        for (const auto& category : StringUtils::split(list, ',', -1))
            append(result, fetch(items.getItemUUIDsForCategory(category)));
        return result;
    }
    if (filter == "template")
        return fetch(items.getItemUUIDsForTemplate(requiredText(data, "uuid", "Category UUID not found in data.")));
    // An item linked to two of the requested folders can appear twice in this list; itemListToJSON
    // folds such repeats into one row by uuid.
    if (filter == "folder") {
        ItemList result;
        for (const auto& folder : foldersOfVault(vault, data, false))
            append(result, items.getItemsInFolder(folder));
        return result;
    }
    if (filter == "match_url")
        return matchUrl(vault, data);
    if (filter == "match_field_value")
        return matchFieldValue(vault, data);
    if (filter == "search_value_in_fields")
        return searchValueInFields(vault, data);
    // The timestamp is optional here and narrows the list to items updated after it.
    if (filter == "wearable") {
        const nlohmann::json* since = member(data, "timestamp");
        if (!since)
            return items.getWearableItems();
        return fetch(items.getWearableItemUUIDsUpdatedAfter(since->get<int64_t>()));
    }
    if (filter == "non_favorites")
        return items.getFavoriteItems(0);
    // Only the first folder is used. Joining the results for several folders would bring in items
    // that lie outside one of them but inside another.
    if (filter == "not_in_folder") {
        ItemList result;
        for (const auto& folder : foldersOfVault(vault, data, true))
            append(result, fetch(items.getItemUUIDsNotInFolder(folder)));
        return result;
    }
    if (filter == "trash")
        return fetch(items.getTrashedItemUUIDs());
    if (filter == "archived")
        return fetch(items.getArchivedItemUUIDs());
    if (filter == "totp")
        return fetch(items.getTotpItemUUIDs());
    if (filter == "recent")
        return items.getRecentItems();
    if (filter == "attachment")
        return fetch(items.getItemUUIDsWithAttachments());
    // The strengths are dropped with the map's values; itemListToJSON reads them from the tally
    // again for its rows.
    if (filter == "weak")
        return fetch(keysOf(inspector.weakItemsOfTally()));
    if (filter == "pwned")
        return fetch(inspector.getPwnedItemUUIDs());
    if (filter == "expired")
        return fetch(inspector.getExpiredItemAndCardUUIDs());
    if (filter == "excluded")
        return fetch(inspector.getExcludedItemUUIDs());
    // The age is measured against the current time, read anew for each call.
    if (filter == "olderthan")
        return fetch(inspector.getOldItemUUIDs(strictText(data, "olderuuid", "-olderuuid- not found in data."),
                                               currentTimeSeconds()));
    if (filter == "expiring")
        return fetch(inspector.expiringItemsOfTally(strictText(data, "expiryuuid", "-olderuuid- not found in data.")));
    if (filter == "duplicate")
        return duplicateGroups(vault);
    // Here the timestamp is required: without it `at` throws, unlike in the "wearable" filter.
    if (filter == "updated_after")
        return fetch(items.getItemUUIDsUpdatedAfter(data.at("timestamp").get<int64_t>()));
    if (filter == "items_for_autofill")
        return fetch(items.getItemUUIDsForAutofill());
    if (filter == "breached")
        return fetch(keysOf(inspector.getBreachedItemsAndDomains()));
    if (filter == "twoFA")
        return fetch(inspector.getTwoFASupportedItemUUIDS());
    // An unknown filter name selects nothing and does not fall back to all items.
    return {};
}

} // namespace Kelvra
