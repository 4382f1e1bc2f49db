// Dispatch of the command type "item".
#include "cmd/ItemProcessor.h"

#include "cmd/ErrorResult.h"
#include "vault/Vault.h"

#include <set>

namespace Kelvra {

namespace {

const std::set<std::string> kMultipleItemActions = {
    "move_trash",           "move_archived",      "update_fav",         "restore_from_trash",
    "restore_from_archived", "update_autosubmit", "change_item_category", "exclude_item_audit",
    "include_item_audit",   "delete_from_trash"};

const std::set<std::string> kSingleItemActions = {
    "get_webform",      "get_first_field_value",  "get_totp",      "add_recent",
    "update_webform",   "update_wearable",        "restore_history_field", "get_item_field_history",
    "add_new_field",    "add_or_update_totp_field"};

// Actions of the family whose handlers this build does not have: refused, never answered empty.
const std::set<std::string> kUnavailableActions = {
    "list",          "all_count",          "search_count",          "count",
    "count_search",  "add_tags_item_list", "get_most_used_field",   "check_if_vp_as_item",
    "get_last_item_change", "get_last_itemfield_change", "get_item_meta_with_uiud", "get_item_meta_list",
    "get_all_item_uuids", "clear_recent_all", "get_changed_items_for_ios_autofill", "match_item_pkg_sha",
    "create_item",   "check_update",       "update",                "update_fields_only",
    "add",           "move_items_to_vault", "copy_items_to_vault", "duplicate_item",
    "get_item",      "get_item_wearable",  "get_item_autofill_only"};

nlohmann::json searchVaults(const nlohmann::json& data, const ItemProcessor::Vaults& vaults)
{
    nlohmann::json reply = {{"items", nlohmann::json::array()}};
    for (const auto& vault : vaults) {
        nlohmann::json answer = vault->searchItems(data);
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
    if (action == "search")
        return searchVaults(data, vaults);
    if (kMultipleItemActions.count(action))
        return processMultipleItems(action, data);
    if (kSingleItemActions.count(action))
        return processSingleItemReleatedCommands(action, data, activeVaultUuid);
    if (kUnavailableActions.count(action))
        return makeErrorResult("Action '" + action + "' of type 'item' is not available.", ErrorCode::kFailed);
    return makeErrorResult("Unknown action for type 'item'.", ErrorCode::kFailed);
}

} // namespace Kelvra
