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
// `storedUuid` receives the uuid the item has in the vault (a duplicate's new one).
bool addOrMergeSharedItem(std::unique_ptr<Item> item, Vault& vault, bool addDuplicate,
                          std::string* storedUuid = nullptr);
// The attachments of a shared item into the vault, for the stored item.
// An attachment already kept by that item is replaced (unless a duplicate is
// made); an incoming uuid that another item's attachment, a deleted row or a
// duplicate uses, or that is no lower-case UUID text, is replaced by a new one.
// False when any attachment could not be read or stored.
bool importSharedAttachments(const nlohmann::json& attachments, const std::string& itemUuid, bool addDuplicate,
                             Vault& vault);
// The "custom-icon" of a shared item. A live icon of that uuid with other image
// bytes is never replaced: the image is stored under a new uuid and the item
// points there. False when the icon could not be read or stored.
bool importSharedIcon(const nlohmann::json& icon, Item& item, Vault& vault);
// One shared item object, if the selection names it.
bool importSharedItem(const nlohmann::json& object, const nlohmann::json& selection, Vault& vault);

} // namespace ShareImport
} // namespace Kelvra
