#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <vector>

namespace Kelvra {

class Vault;

// Item counts without the items: per filter, search hits within a filter,
// and the sidebar restricted to the search hits.

// The items of the data's "filter" in the vault. A request missing a key the
// filter needs throws std::runtime_error whose text is the compact JSON of
// the error reply. The caller holds the vault's lock.
int countItemsForFilter(Vault& vault, const nlohmann::json& data);

// The "count" action over the selected vaults.
nlohmann::json countItemsToJSON(const nlohmann::json& data, const std::vector<std::shared_ptr<Vault>>& vaults);

// "count_search": {"count": n, "success": true} or the error reply.
nlohmann::json countSearchHitsForFilter(const nlohmann::json& data, const std::vector<std::shared_ptr<Vault>>& vaults);

// "search_count": the sections of "all_count" counted among the search hits, or the error reply.
nlohmann::json countSearchSectionsToJSON(const nlohmann::json& data, const std::vector<std::shared_ptr<Vault>>& vaults);

} // namespace Kelvra
