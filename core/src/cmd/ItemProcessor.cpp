// Dispatch of the command type "item".
#include "cmd/ItemProcessor.h"

#include "cmd/VaultSearch.h"

#include "cmd/AppLoginMatcher.h"
#include "cmd/CommandTexts.h"
#include "cmd/ItemCounts.h"
#include "cmd/ItemJsonList.h"
#include "cmd/ItemQueries.h"
#include "codec/ErrorResult.h"
#include "vault/Vault.h"

#include <set>

namespace Kelvra {

namespace {

const std::set<std::string> kMultipleItemActions = {
    "move_trash",        "move_archived",        "update_fav",         "restore_from_trash", "restore_from_archived",
    "update_autosubmit", "change_item_category", "exclude_item_audit", "include_item_audit", "delete_from_trash",
    "add_tags_item_list"};

const std::set<std::string> kSingleItemActions = {"duplicate_item",
                                                  "get_item",
                                                  "get_item_wearable",
                                                  "get_item_autofill_only",
                                                  "get_webform",
                                                  "get_first_field_value",
                                                  "get_totp",
                                                  "add_recent",
                                                  "update_webform",
                                                  "update_wearable",
                                                  "restore_history_field",
                                                  "get_item_field_history",
                                                  "add_new_field",
                                                  "add_or_update_totp_field"};

// Actions on one item of the first selected vault.
const std::set<std::string> kOneVaultItemActions = {"create_item", "check_update", "update", "update_fields_only",
                                                    "add"};

nlohmann::json processOneVaultItemAction(const std::string& action, const nlohmann::json& data,
                                         const ItemProcessor::Vaults& vaults)
{
    if (action == "create_item" && vaults.size() > 1)
        return makeErrorResult("Please specify vault uuid in which you want to create new item.", ErrorCode::kFailed);
    // "all" selects the primary vault first, open or not.
    if (vaults.empty() || !vaults.front()->isReady())
        return makeErrorResult(CommandText::kVaultNotOpened, ErrorCode::kFailed);
    Vault& vault = *vaults.front();
    auto lock = vault.lock();
    if (action == "create_item")
        return ItemProcessor::processCreateItem(data, vault);
    if (action == "check_update")
        return ItemProcessor::processCheckUpdate(data, vault);
    if (action == "update")
        return ItemProcessor::processUpdateItem(data, vault);
    if (action == "update_fields_only")
        return ItemProcessor::processUpdateFieldsOnly(data, vault);
    return ItemProcessor::processAddItem(data, vault);
}

nlohmann::json searchVaults(const nlohmann::json& data, const ItemProcessor::Vaults& vaults)
{
    nlohmann::json reply = {{"items", nlohmann::json::array()}};
    for (const auto& vault : vaults) {
        nlohmann::json answer = searchVaultItems(*vault, data);
        if (!answer.is_array())
            return answer;
        for (auto& element : answer)
            reply["items"].push_back(std::move(element));
        reply["success"] = true;
    }
    return reply;
}

} // namespace

nlohmann::json ItemProcessor::processCommand(const std::string& action, const nlohmann::json& data,
                                             const Vaults& vaults, const std::string& activeVaultUuid)
{
    if (action == "list")
        return listItemsAsJSON(data, vaults);
    if (action == "search")
        return searchVaults(data, vaults);
    if (action == "all_count")
        return countAllItemsToJSON(data, vaults);
    if (action == "search_count")
        return countSearchSectionsToJSON(data, vaults);
    if (action == "count")
        return countItemsToJSON(data, vaults);
    if (action == "count_search")
        return countSearchHitsForFilter(data, vaults);
    if (kMultipleItemActions.count(action))
        return processMultipleItems(action, data);
    if (kSingleItemActions.count(action))
        return processSingleItemReleatedCommands(action, data, activeVaultUuid);
    if (ItemQueries::handles(action))
        return ItemQueries::answer(action, data, vaults);
    if (kOneVaultItemActions.count(action))
        return processOneVaultItemAction(action, data, vaults);
    if (action == "match_item_pkg_sha")
        return AppLoginMatcher::matchItemPackageShaForItem(data);
    return makeErrorResult("Unknown action for type 'item'.", ErrorCode::kFailed);
}

} // namespace Kelvra
