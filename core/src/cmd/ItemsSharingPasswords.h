#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kelvra {

class ItemMeta;
class Vault;
struct NativeListOptions;

using ItemsOfVaults = std::vector<std::pair<std::shared_ptr<Vault>, std::vector<std::unique_ptr<ItemMeta>>>>;

// The items of every open vault that share a password with an item of any
// vault, each carrying the initial of the group it was found through; for
// "search_native" only the search hits among them. Only the filter
// "duplicate" lists anything.
ItemsOfVaults listItemsSharingPasswords(const std::string& action, const std::vector<std::shared_ptr<Vault>>& vaults,
                                        const NativeListOptions& options);

// The groups of the identical-password index of the scope ("all" or one
// vault uuid) as items per vault, the primary vault first. A vault that is not
// open, and an index entry whose item is gone, are left out rather than
// failing the whole listing.
ItemsOfVaults groupIdenticalItemsByVault(const std::string& scope);

} // namespace Kelvra
