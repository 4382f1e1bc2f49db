#include "cmd/ItemQueries.h"

#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace Kelvra {

namespace {

using Vaults = std::vector<std::shared_ptr<Vault>>;

const std::set<std::string> kActions = {
    "get_most_used_field",       "check_if_vp_as_item",     "get_last_item_change",
    "get_last_itemfield_change", "get_item_meta_with_uiud", "get_item_meta_list",
    "get_all_item_uuids",        "clear_recent_all",        "get_changed_items_for_ios_autofill"};

const char* const kVaultUuidMissing = "vault_uuid not found or is not a string.";
const char* const kVaultNotFound = "vault not found for the given uuid.";

nlohmann::json failure(const std::string& message) { return makeErrorResult(message, ErrorCode::kFailed); }

nlohmann::json success(const char* key, nlohmann::json value) { return {{key, std::move(value)}, {"success", true}}; }

bool isText(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_string();
}

std::string optionalText(const nlohmann::json& data, const char* key)
{
    return isText(data, key) ? data.at(key).get<std::string>() : std::string();
}

bool favUrlIcons() { return SecureSettings::instance().favUrlIconsEnabled(); }

// The vault named by data "vault_uuid", or the error reply. A registered vault
// that is not open counts as not found: its database cannot be asked.
std::shared_ptr<Vault> vaultOf(const nlohmann::json& data, nlohmann::json& error, const char* notFound)
{
    if (!isText(data, "vault_uuid")) {
        error = failure(kVaultUuidMissing);
        return nullptr;
    }
    auto vault = VaultManager::instance().getVault(data.at("vault_uuid").get<std::string>());
    if (!vault || !vault->isOpen() || !vault->itemManager()) {
        error = failure(notFound);
        return nullptr;
    }
    return vault;
}

nlohmann::json mostUsedFieldValues(const nlohmann::json& data, const Vaults& vaults)
{
    if (!isText(data, "field_type"))
        return failure("Field type not found or is not a string.");
    const std::string type = data.at("field_type").get<std::string>();
    const std::string prefix = optionalText(data, "prefix");
    nlohmann::json values = nlohmann::json::array();
    for (const auto& vault : vaults) {
        auto lock = vault->lock();
        if (!vault->itemManager())
            continue;
        for (const auto& entry : vault->itemManager()->getMostUsedFieldValueForType(type, prefix))
            values.push_back({{"value", entry.second}, {"count", entry.first}});
    }
    return {{type, std::move(values)}, {"success", true}};
}

nlohmann::json credentialsItemExists(const nlohmann::json& data)
{
    if (!isText(data, "vault_uuid"))
        return failure(kVaultUuidMissing);
    bool exists = false;
    auto primary = VaultManager::instance().getPrimaryVault();
    if (primary && primary->isOpen()) {
        auto lock = primary->lock();
        if (ItemManager* items = primary->itemManager()) {
            const auto item = items->getItemByUuid(data.at("vault_uuid").get<std::string>());
            exists = item && item->trashed == 0 && item->deleted == 0;
        }
    }
    return success("isExists", exists);
}

nlohmann::json itemMetaList(const nlohmann::json& data)
{
    const auto list = data.find("uuids");
    if (list == data.end() || !list->is_array())
        return failure("uuids is not an array in data.");
    std::map<std::string, std::vector<std::string>> byVault;
    for (const auto& element : *list)
        byVault[element.at("vault_uuid").get<std::string>()].push_back(element.at("uuid").get<std::string>());
    const bool fav = favUrlIcons();
    nlohmann::json items = nlohmann::json::array();
    for (const auto& group : byVault) {
        // A group whose vault is unknown or closed has nothing to give.
        auto vault = VaultManager::instance().getVault(group.first);
        if (!vault || !vault->isOpen())
            continue;
        auto lock = vault->lock();
        if (!vault->itemManager())
            continue;
        for (const auto& item : vault->itemManager()->getItemsForUUIDs(group.second, false))
            items.push_back(Parser::itemMetaToJSON(*item, fav));
    }
    return success("items", std::move(items));
}

nlohmann::json clearRecent(const Vaults& vaults)
{
    bool ok = true;
    for (const auto& vault : vaults) {
        {
            auto lock = vault->lock();
            ok = vault->itemManager() && vault->itemManager()->resetUsageCountOfAllItems();
            if (ok)
                vault->markDirty(DirtyItems, true);
        }
        if (!ok)
            break;
        scheduleSyncForVault(vault->getUUID());
        NotificationManager::instance().notify("reload", "master", "", vault->getUUID());
    }
    return {{"success", ok}};
}

nlohmann::json oneVaultQuery(const std::string& action, const nlohmann::json& data)
{
    nlohmann::json error;
    const bool autofill = action == "get_changed_items_for_ios_autofill";
    auto vault = vaultOf(data, error, autofill ? "vault not found or is not opened." : kVaultNotFound);
    if (!vault)
        return error;
    auto lock = vault->lock();
    ItemManager* items = vault->itemManager();
    if (!items)
        return failure(kVaultNotFound);
    if (action == "get_last_item_change")
        return success("timestamp", items->getLastItemUpdateTime());
    if (action == "get_last_itemfield_change")
        return success("timestamp", items->getLastFieldUpdateTime(optionalText(data, "type")));
    if (action == "get_all_item_uuids")
        return success("uuids", items->getAllItemUUIDs());
    if (action == "get_item_meta_with_uiud") {
        const auto item = items->getItemByUuid(data.at("uuid").get<std::string>());
        if (!item)
            return failure("item not found for the given uuid.");
        return success("item", Parser::itemMetaToJSON(*item, favUrlIcons()));
    }
    const auto since = data.find("timestamp");
    const int64_t time = since != data.end() && since->is_number() ? since->get<int64_t>() : 0;
    return success("items", items->getChangedItemsSince(time));
}

} // namespace

bool ItemQueries::handles(const std::string& action) { return kActions.count(action) != 0; }

nlohmann::json ItemQueries::answer(const std::string& action, const nlohmann::json& data, const Vaults& vaults)
{
    if (action == "get_most_used_field")
        return mostUsedFieldValues(data, vaults);
    if (action == "check_if_vp_as_item")
        return credentialsItemExists(data);
    if (action == "get_item_meta_list")
        return itemMetaList(data);
    if (action == "clear_recent_all")
        return clearRecent(vaults);
    return oneVaultQuery(action, data);
}

} // namespace Kelvra
