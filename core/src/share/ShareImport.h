#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace Kelvra {

class Item;
class Vault;

// Shared items into a vault: new, replacing a deleted row, a duplicate under a
// new uuid, or merged into the item already there (newer values win).
namespace ShareImport {

// Null for an object without "title" or with a "uuid" that is no UUID text.
std::unique_ptr<Item> parseItemJSON(const nlohmann::json& object, const std::string& vaultUuid);
// The item re-shaped on its built-in template; null when the template is not built in.
std::unique_ptr<Item> rebuildItemOnTemplate(const std::string& templateType, Item& item);
// Newer meta and fields of `incoming` into `existing`; fields it lacks are appended.
void mergeSharedItem(Item& incoming, Item& existing);
bool addOrMergeSharedItem(std::unique_ptr<Item> item, Vault& vault, bool addDuplicate);
// One shared item object, if the selection names it.
bool importSharedItem(const nlohmann::json& object, const nlohmann::json& selection, Vault& vault);

} // namespace ShareImport
} // namespace Kelvra
