#pragma once

#include "cmd/NativeListOptions.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace Kelvra {

struct CountedItem;
class ItemMeta;
class Vault;
struct NativeListRow;

// The request options of the native list; the JSON reader's errors for keys of another type.
NativeListOptions parseNativeListOptions(const nlohmann::json& data, bool multipleVaults);
NativeCountOptions parseNativeCountOptions(const nlohmann::json& data, bool multipleVaults);

// Appends one row per distinct item uuid, in uuid order, with the extra
// columns the options ask for (one grouped query per column, none per row).
// The records go into the rows: `items` is left empty. The caller holds the
// vault's lock.
void buildNativeListRows(Vault& vault, std::vector<std::unique_ptr<ItemMeta>>& items, const NativeListOptions& options,
                         std::vector<NativeListRow>& rows);

// How many rows buildNativeListRows would append.
size_t countNativeListRows(const std::vector<std::unique_ptr<ItemMeta>>& items);
size_t countNativeListRows(const std::vector<CountedItem>& items);

} // namespace Kelvra
