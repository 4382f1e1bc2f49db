// Item writes of a vault that also reach its autofill cache and dirty mask,
// and the filtered item lists and search of one vault.
#include "vault/Vault.h"

#include "audit/SecurityInspector.h"
#include "records/AttachmentManager.h"
#include "records/FolderManager.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "utils/StringUtils.h"
#include "vault/ItemListFilter.h"
#include "vault/ItemManager.h"
#include "vault/ItemSearchRequest.h"
#include "vault/LoginCacheManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace Kelvra {

namespace {

using UuidList = std::vector<std::string>;

// A non-empty text member, or "" when absent, null or not a text.
std::string textMember(const nlohmann::json& data, const char* key)
{
    if (!data.is_object())
        return {};
    auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A member of another type is not converted: the number 1 or the text "true" gives the fallback,
// just as an absent member does.
bool boolMember(const nlohmann::json& data, const char* key, bool fallback)
{
    if (!data.is_object())
        return fallback;
    auto it = data.find(key);
    return it != data.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Serves the inspector results that map an item uuid to details; the filters need the uuids alone,
// in the order the map holds them.
template <typename Map>
UuidList keysOf(const Map& map)
{
    UuidList keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

} // namespace

// The item is stored first and its uuid then goes to the autofill cache, which is fed on desktop
// and Chromebook only. The return value is the answer of the item store alone; the cache call and
// the dirty mark do not change it.
bool Vault::addItem(std::unique_ptr<Item> item)
{
    auto guard = lock();
    if (!ready_ || !item)
        return false;
    const bool ok = itemManager_->addItem(*item);
    if (Config::getInstance().isDesktopOrChromebook())
        loginCache_->addItem({item->uuid});
    markDirty(DirtyItemsAndFields, true);
    return ok;
}

// Works as addItem does, but hands the whole batch to the store and the cache in one call each.
// Null entries are passed over when the uuids are collected.
bool Vault::addItems(std::vector<std::unique_ptr<Item>> items)
{
    auto guard = lock();
    if (!ready_)
        return false;
    const bool ok = itemManager_->addItems(items);
    if (Config::getInstance().isDesktopOrChromebook()) {
        UuidList uuids;
        for (const auto& item : items)
            if (item)
                uuids.push_back(item->uuid);
        loginCache_->addItem(uuids);
    }
    markDirty(DirtyItemsAndFields, true);
    return ok;
}

bool Vault::updateItem(std::unique_ptr<Item> item)
{
    auto guard = lock();
    if (!ready_ || !item)
        return false;
    const bool ok = itemManager_->updateItem(*item);
    if (Config::getInstance().isDesktopOrChromebook())
        loginCache_->updateCacheItem(item->uuid);
    markDirty(DirtyItemsAndFields, true);
    return ok;
}

// The uuids are read and changed under one hold of the vault's lock, so another thread that
// respects the lock cannot put an item into the old category between the two calls.
bool Vault::moveCategoryItems(const std::string& category, const std::string& newCategory)
{
    auto guard = lock();
    if (!ready_)
        return false;
    return itemManager_->changeCategoryOfItems(itemManager_->getItemUUIDsForCategory(category), newCategory);
}

// True says that the vault was ready and the marking was called, not that a field was changed.
bool Vault::repairVaultPasswordItems(const std::vector<std::string>& uuids)
{
    auto guard = lock();
    if (!ready_)
        return false;
    itemManager_->markVaultPasswordFields(uuids);
    return true;
}

// The candidate uuids of a sidebar group. Throws std::runtime_error with the
// reply's message when the group's request data is missing. `known` is
// cleared for a name outside the vocabulary.
std::vector<std::string> Vault::filterCandidates(const std::string& filter, const nlohmann::json& data, bool forSearch,
                                                 bool& searchAll, int32_t& trashed, int32_t& archived, bool& known)
{
    // The outputs are reset first, so each branch sets only what differs, and a caller may pass in
    // fields of a request that already hold other values.
    searchAll = false;
    trashed = 0;
    archived = 0;
    known = true;
    // Absent, null, non-text and empty members all end here with the same exception, because
    // textMember turns each of them into "".
    auto required = [&](const char* key, const char* message) {
        const std::string value = textMember(data, key);
        if (value.empty())
            throw std::runtime_error(message);
        return value;
    };
    if (filter == "favorites")
        return itemManager_->getFavoriteItemUUIDs(1);
    if (filter == "non_favorites")
        return itemManager_->getFavoriteItemUUIDs(0);
    if (filter == "category") {
        // The member may name several categories: "a,b" gives the items of a followed by those of
        // b. Nothing is merged, so a category named twice contributes its items twice.
        UuidList uuids;
        for (const auto& category : StringUtils::split(required("uuid", "category uuid not found in data."), ',', -1)) {
            const UuidList part = itemManager_->getItemUUIDsForCategory(category);
            uuids.insert(uuids.end(), part.begin(), part.end());
        }
        return uuids;
    }
    if (filter == "folder") {
        const std::string list = required("uuid", "folder uuid not found in data.");
        if (forSearch) {
            KLOG(LogDebug, "Vault search items in folder") << list;
        }
        // An item can lie in more than one of the listed folders; the set keeps it once. The
        // result is therefore ordered by uuid and not by folder.
        std::set<std::string> uuids;
        for (const auto& folder : StringUtils::split(list, ',', -1)) {
            if (forSearch) {
                KLOG(LogDebug, "Vault search items in folder uuid") << folder;
            }
            const UuidList part = folderManager_->getChildItemUuids(folder);
            uuids.insert(part.begin(), part.end());
        }
        return UuidList(uuids.begin(), uuids.end());
    }
    if (filter == "not_in_folder")
        return itemManager_->getItemUUIDsNotInFolder(
            required("uuid", forSearch ? "Folder uuid not found in data." : "folder uuid not found in data."));
    if (filter == "weak")
        return keysOf(securityInspector_->getWeakItemUUIDs());
    if (filter == "olderthan")
        return securityInspector_->getOldItemUUIDs(required("olderuuid", "-timestamp- not found in data."),
                                                   currentTimeSeconds());
    if (filter == "expiring")
        return securityInspector_->getExpiringItemUUIDs(required("expiryuuid", "-expiryuuid- not found in data."));
    // As the Expired group lists them: expired passwords and expired cards.
    if (filter == "expired")
        return securityInspector_->getExpiredItemAndCardUUIDs();
    if (filter == "excluded")
        return securityInspector_->getExcludedItemUUIDs();
    if (filter == "trash") {
        // The flag has to travel with the uuids: getItemsForFilter places both in the same search
        // request.
        trashed = 1;
        return itemManager_->getTrashedItemUUIDs();
    }
    if (filter == "archived") {
        archived = 1;
        return itemManager_->getArchivedItemUUIDs();
    }
    if (filter == "totp")
        return itemManager_->getTotpItemUUIDs();
    if (filter == "attachment")
        return itemManager_->getItemUUIDsWithAttachments();
    if (filter == "wearable")
        return itemManager_->getWearableItemUUIDsUpdatedAfter(0);
    // These three groups exist for lists only. With forSearch set, "pwned" falls through to the
    // end and is reported as an unknown name.
    if (!forSearch) {
        if (filter == "pwned")
            return securityInspector_->getPwnedItemUUIDs();
        if (filter == "breached")
            return keysOf(securityInspector_->getBreachedItemsAndDomains());
        if (filter == "twoFA")
            return securityInspector_->getTwoFASupportedItemUUIDS();
    }
    known = false;
    // For a list, an unknown name returns no uuids but asks for a search over all items; for a
    // search, the flag stays false and the empty result stands.
    searchAll = !forSearch;
    return {};
}

// Duplicates take a path of their own, since their groups come from the secure settings and the
// order of groups must survive the search. Any other filter becomes one search request. A
// std::runtime_error from filterCandidates passes through to the caller, and a vault that is not
// ready gives an empty list.
std::vector<std::unique_ptr<ItemMeta>> Vault::getItemsForFilter(const ItemListFilter& request)
{
    auto guard = lock();
    std::vector<std::unique_ptr<ItemMeta>> result;
    if (!ready_)
        return result;
    ItemSearchRequest search;
    search.text = request.searchText;
    search.mode = request.searchMode;
    search.reservedFields = boolMember(request.data, "search_webform", true);

    if (request.filter == "duplicate") {
        std::map<std::string, std::vector<std::string>> groups;
        SecureSettings::instance().get_identical_passwords_for_vault(groups, uuid_);
        for (auto& group : groups) {
            // std::set_intersection below needs both of its ranges sorted; the groups are sorted
            // here, the search result once after the search.
            std::sort(group.second.begin(), group.second.end());
            search.itemUuids.insert(search.itemUuids.end(), group.second.begin(), group.second.end());
        }
        UuidList found = itemManager_->searchItems(search);
        std::sort(found.begin(), found.end());
        // The search runs once over the uuids of all groups, and its result is then split up
        // again. A group of a, b and c with only a and c found yields the records a and c, both
        // marked with that group's key. Records of one group stay next to each other, and a group
        // can shrink to a single record.
        for (const auto& group : groups) {
            UuidList members;
            std::set_intersection(group.second.begin(), group.second.end(), found.begin(), found.end(),
                                  std::back_inserter(members));
            for (auto& record : itemManager_->getItemsForUUIDs(members, false)) {
                record->duplicateGroup = group.first;
                result.push_back(std::move(record));
            }
        }
        return result;
    }

    bool known = true;
    // The call fills searchAll, trashed and archived of the same request by reference while its
    // return value becomes the candidate list, so the request is complete before searchItems sees
    // it. `known` is not needed here, because an unknown name already shows as searchAll.
    search.itemUuids =
        filterCandidates(request.filter, request.data, false, search.searchAll, search.trashed, search.archived, known);
    return itemManager_->getItemsAmongUUIDs(itemManager_->searchItems(search));
}

} // namespace Kelvra
