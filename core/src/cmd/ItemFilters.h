#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <vector>

namespace Kelvra {

class ItemMeta;
class Vault;

// The items of one vault that the list's "filter" of `data` selects.
// Throws std::runtime_error with the reply's text when the filter's request
// keys are missing or malformed, and the JSON reader's errors for keys of
// another type. The caller holds the vault's lock.
std::vector<std::unique_ptr<ItemMeta>> listItemsOfVault(const std::shared_ptr<Vault>& vault,
                                                        const nlohmann::json& data);

} // namespace Kelvra
