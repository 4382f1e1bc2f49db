#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <vector>

namespace Kelvra {

class ItemMeta;
class Vault;
struct NativeListOptions;

// The item list and the sidebar counts as JSON, for clients that read JSON
// replies rather than native rows.

// Item meta JSON of the vault's listed items with the extra keys the options
// ask for; one object per item uuid, in uuid order. The caller holds
// the vault's lock.
nlohmann::json itemListToJSON(Vault& vault, const std::vector<std::unique_ptr<ItemMeta>>& items,
                              const NativeListOptions& options);

// The "list" action: the rows of every given vault in one "items" array, or
// the error reply with the text of whatever the request made fail.
nlohmann::json listItemsAsJSON(const nlohmann::json& data, const std::vector<std::shared_ptr<Vault>>& vaults);

// The "all_count" action: every count of the sidebar summed over the vaults.
// A non-text element of "categories", "folders" or of the audit buckets
// throws the JSON reader's type error.
nlohmann::json countAllItemsToJSON(const nlohmann::json& data, const std::vector<std::shared_ptr<Vault>>& vaults);

} // namespace Kelvra
