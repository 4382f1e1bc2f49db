#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

class Vault;

// The short reads (and the one reset) on the item stores that the item
// dispatcher answers itself: most-used values, the credentials-item check,
// change times, item meta by uuid or list, all uuids, clearing the recent
// list and the changed items for an outside autofill client.
namespace ItemQueries {

bool handles(const std::string& action);

// The reply of one of those actions; `vaults` are the dispatcher's selected
// vaults, used by "get_most_used_field" and "clear_recent_all". A value of the
// wrong JSON type where a text is assumed throws the JSON reader's error.
nlohmann::json answer(const std::string& action, const nlohmann::json& data,
                      const std::vector<std::shared_ptr<Vault>>& vaults);

} // namespace ItemQueries

} // namespace Kelvra
