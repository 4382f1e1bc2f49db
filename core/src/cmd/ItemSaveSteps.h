#pragma once
// Steps the item save handlers share: reading the record, naming the stored
// item, and storing it with its web form. The caller holds the vault's lock.

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Kelvra {

class ItemManager;

namespace ItemSaveSteps {

// The data's "item", which must be an object: anything else, absence included,
// raises the JSON library's type error.
const nlohmann::json& strictItemRecord(const nlohmann::json& data);

// The record's "uuid" when it is text, else null.
const nlohmann::json* recordUuid(const nlohmann::json& record);

// The refusals: no item uuid, no stored item of that uuid, a record the parser refused.
nlohmann::json missingUuidReply();
nlohmann::json unreadableItemReply();
nlohmann::json refusedUpdateReply(const std::string& error);

// After the item write (`written`): the web form when one is given, then the
// reply, "success" and on failure the store's error text.
nlohmann::json storeReply(bool written, ItemManager& items, const nlohmann::json& formData, const std::string& uuid);

} // namespace ItemSaveSteps

} // namespace Kelvra
