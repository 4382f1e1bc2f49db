// Commands that read or change one item named by its uuid and vault uuid.
#include "cmd/ItemProcessor.h"

#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "records/FieldHistoryEntry.h"
#include "records/Item.h"
#include "utils/Clock.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/MemoryCipher.h"
#include "utils/Totp.h"
#include "utils/Uuid.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

namespace Kelvra {

namespace {

const char* const kItemNotFound = "Item not found for given UUID.";

nlohmann::json failed(const std::string& message) { return makeErrorResult(message, ErrorCode::kFailed); }

// Treats an explicit null like a missing key, so callers need one check for both. The pointer
// leads into data and holds only while data is unchanged.
const nlohmann::json* member(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it == data.end() || it->is_null() ? nullptr : &*it;
}

// A number or a boolean, as the screens send either for a flag.
int32_t flagValue(const nlohmann::json& record, const char* key)
{
    const nlohmann::json* value = member(record, key);
    if (!value)
        return 0;
    // true becomes 1 and false 0, while a number passes through as it is, so callers compare the
    // result with 0. A text under the key raises the JSON library's type error.
    return value->is_boolean() ? (value->get<bool>() ? 1 : 0) : value->get<int32_t>();
}

// A missing or null member reads as an empty text; a number or an object under the key raises the
// JSON library's type error instead.
std::string textOf(const nlohmann::json& record, const char* key)
{
    const nlohmann::json* value = member(record, key);
    return value ? value->get<std::string>() : std::string();
}

// Answers in two forms: one type name gives a single "value", an array of names gives a "values"
// list. Both go through protectedValue, so what leaves here is text encrypted by MemoryCipher, not
// the plain field value.
nlohmann::json firstFieldValue(ItemManager& items, const std::string& uuid, const nlohmann::json& fieldType)
{
    nlohmann::json reply = {{"success", false}};
    auto protectedValue = [&](const std::string& type) -> std::string {
        const auto field = items.getFirstFieldOfTypeInItem(type, uuid);
        // A missing field and an empty one both come back as an empty text, which the callers
        // below take as "no value".
        if (!field || field->value->empty())
            return {};
        return MemoryCipher::instance().encryptText(*field->value);
    };
    if (fieldType.is_string()) {
        const std::string value = protectedValue(fieldType.get<std::string>());
        if (!value.empty()) {
            // For a single type, success says whether a value was found; with nothing found the
            // reply stays at false and carries no error text.
            reply["value"] = value;
            reply["success"] = true;
        }
        return reply;
    }
    if (!fieldType.is_array())
        return failed("Field type is neither string nor array .");
    for (const auto& type : fieldType) {
        const std::string name = type.get<std::string>();
        const std::string value = protectedValue(name);
        // The first push turns the absent member into an array. Asked for three types of which one
        // is filled, the reply holds one entry; with none filled it still succeeds but has no
        // "values" key.
        if (!value.empty())
            reply["values"].push_back({{"type", name}, {"value", value}});
    }
    reply["success"] = true;
    return reply;
}

// The item in the shapes the editor, the autofill and the watch read.
nlohmann::json itemRead(const std::string& action, ItemManager& items, const std::string& uuid,
                        const std::string& activeVaultUuid)
{
    // The autofill and wearable actions each have their own read; "get_item" and "duplicate_item"
    // share the general one.
    std::unique_ptr<Item> item = action == "get_item_autofill_only" ? items.getItemForAutofill(uuid)
                                 : action == "get_item_wearable"    ? items.getItemForWearable(uuid)
                                                                    : items.getItem(uuid);
    if (!item)
        return failed(kItemNotFound);
    // Only this shape is given the active vault's uuid; the shapes below pass an empty one.
    if (action == "get_item")
        return {{"item", Parser::itemMetaWithAuditToJSON(*item, ItemJsonOptions{false, true, true, activeVaultUuid})},
                {"success", true}};
    if (action == "get_item_autofill_only")
        return {{"item", Parser::itemMetaWithAuditToJSON(*item, ItemJsonOptions{false, true, false, ""})},
                {"success", true}};
    if (action == "get_item_wearable")
        return {{"item", Parser::itemMetaWithAuditToJSON(*item, ItemJsonOptions{true, false, false, ""})},
                {"success", true}};
    // "duplicate_item": a copy for the editor, stored only when the user saves it.
    auto copy = item->cloneWithNewUuid(newUuidString());
    if (!copy)
        return failed("Item could not be duplicated.");
    KLOG(LogDebug, "ItemProcessor") << "duplicate item" << copy->title << copy->uuid;
    nlohmann::json json = Parser::itemMetaWithAuditToJSON(*copy, ItemJsonOptions{false, true, false, ""});
    // Set in the JSON after it is built, so the duplicate does not start out as a favorite even
    // when its source is one.
    json["favorite"] = 0;
    return {{"item", json}, {"success", true}};
}

// Turns an item's watch flag on or off together with the list of field uids. Everything is checked
// and converted before the write, so a uid of the wrong type raises its error while the item is
// still untouched.
nlohmann::json updateWearable(ItemManager& items, const std::string& uuid, const std::string& vaultUuid,
                              const nlohmann::json& data)
{
    const nlohmann::json* wearable = member(data, "wearable");
    if (!wearable)
        return failed("wearable value not found in data.");
    const auto fields = data.find("fields");
    if (!wearable->is_number() || fields == data.end() || !fields->is_array())
        return failed("Unknown error or data malformed.");
    // Any number other than 0 counts as on: 5 is stored as 1. The same flag picks the event name
    // below.
    const int32_t flag = wearable->get<int32_t>() != 0 ? 1 : 0;
    std::vector<int32_t> uids;
    for (const auto& uid : *fields)
        uids.push_back(uid.get<int32_t>());
    const bool ok = items.updateWearable(uuid, flag, uids);
    if (ok)
        NotificationManager::instance().notify(flag ? "item_added_watch" : "item_removed_watch", "item",
                                               compactJson(data), vaultUuid);
    return {{"success", ok}};
}

nlohmann::json fieldHistory(ItemManager& items, const std::string& uuid, const nlohmann::json& data)
{
    // A missing uid is not refused here: it is looked up as -1, and the check on the result
    // decides.
    const int32_t uid = data.value("item_field_uid", -1);
    const auto fields = items.getSelectedItemFields(uuid, {uid});
    // The result can be an empty list or hold a null entry, so both are ruled out before the first
    // entry is dereferenced.
    if (fields.empty() || !fields.front())
        return failed("Item field history not found for given item uuid and field uid.");
    return {{"history", Parser::fieldHistoryToJSON(*fields.front())}, {"success", true}};
}

} // namespace

// Checks both uuids, finds and locks the vault, then compares the action with one branch after
// another. Each branch returns its own reply; an action that matches none reaches the plain
// failure at the end.
nlohmann::json ItemProcessor::processSingleItemReleatedCommands(const std::string& action, const nlohmann::json& data,
                                                                const std::string& activeVaultUuid)
{
    const nlohmann::json* uuidValue = member(data, "uuid");
    if (!uuidValue || !uuidValue->is_string())
        return failed("Item UUID not found or is not a string.");
    const nlohmann::json* vaultValue = member(data, "vault_uuid");
    if (!vaultValue || !vaultValue->is_string())
        return failed("Item vault_uuid not found or is not a string.");
    const std::string uuid = uuidValue->get<std::string>();
    const std::string vaultUuid = vaultValue->get<std::string>();
    // The data names the vault itself: a closed one is as good as none.
    auto vault = VaultManager::instance().getVault(vaultUuid);
    if (!vault || !vault->isOpen() || !vault->isReady())
        return failed("Vault not found for given UUID.");
    // Held until the reply is returned, so the helpers called below run under it and must not
    // count on taking it themselves. It is declared after vault and so is released before that
    // reference to the vault is dropped.
    auto lock = vault->lock();
    ItemManager& items = *vault->itemManager();
    // One time for the whole command, so the item and field stamps set by a single change agree.
    const int64_t now = currentTimeSeconds();

    if (action == "duplicate_item" || action == "get_item" || action == "get_item_autofill_only" ||
        action == "get_item_wearable")
        return itemRead(action, items, uuid, activeVaultUuid);
    if (action == "get_webform") {
        const std::string form = items.getItemFormData(uuid);
        if (form.empty())
            return failed("form data not found for given UUID.");
        // The form is stored as text and parsed here, so the reply carries it as nested JSON
        // rather than as a quoted string. Text that is not JSON raises a parse error.
        return {{"webform", nlohmann::json::parse(form)}, {"success", true}};
    }
    if (action == "get_first_field_value") {
        const nlohmann::json* fieldType = member(data, "field_type");
        if (!fieldType)
            return failed("Field type not found .");
        return firstFieldValue(items, uuid, *fieldType);
    }
    if (action == "get_totp") {
        const nlohmann::json* uid = member(data, "field_uid");
        if (!uid || !uid->is_number())
            return failed("Field uid not found or is not a number.");
        // The reply carries the computed code, not the stored field value it is computed from.
        return {{"value", computeTotpCode(items.getFieldValue(uuid, uid->get<int32_t>()), false)}, {"success", true}};
    }
    if (action == "add_recent") {
        const bool ok = items.increaseUsageCount(uuid);
        if (ok) {
            // A higher usage count has to be saved and synced, but unlike the edits below it sends
            // no item-changed event from here.
            vault->markDirty(DirtyItems, true);
            scheduleSyncForVault(vault->getUUID());
        }
        return {{"success", ok}};
    }
    if (action == "update_webform") {
        const nlohmann::json* form = member(data, "form_data");
        if (!form)
            return {{"success", false}};
        // An empty object or array is stored as an empty text instead of "{}" or "[]". That is
        // what makes "get_webform" answer that there is no form data afterwards.
        const bool empty = (form->is_object() || form->is_array()) && form->empty();
        const bool ok = items.updateItemFormData(empty ? std::string() : compactJson(*form), uuid);
        if (ok) {
            vault->markDirty(DirtyItems, true);
            notifyItemChanged(uuid, *vault);
        }
        return {{"success", ok}};
    }
    if (action == "update_wearable")
        return updateWearable(items, uuid, vaultUuid, data);
    if (action == "get_item_field_history")
        return fieldHistory(items, uuid, data);

    // These three actions share one frame: load the item, change it in memory, then write it once
    // with updateItem. An early return or a JSON error in between therefore leaves the stored item
    // as it was.
    if (action == "add_new_field" || action == "add_or_update_totp_field" || action == "restore_history_field") {
        auto item = items.getItem(uuid);
        if (!item)
            return failed(kItemNotFound);
        if (action == "add_new_field") {
            const nlohmann::json& field = data.at("field");
            item->addField(textOf(field, "type"), textOf(field, "label"),
                           makeSecureString(textOf(field, "value").c_str()), now, flagValue(field, "sensitive") != 0,
                           false);
            // The subtitle is made again because the new field may alter it; this has to come
            // before the item is handed to updateItem.
            item->makeSubtitle();
        } else if (action == "add_or_update_totp_field") {
            const nlohmann::json& field = data.at("field");
            // Here the value arrives encrypted and is decrypted first, whereas "add_new_field"
            // takes its value as sent.
            const auto value = MemoryCipher::instance().decrypt(textOf(field, "value"));
            ItemField& totp = item->firstFieldOfType("totp");
            // An existing field is overwritten in place, so repeated calls do not pile up further
            // totp fields. When the item has none, the lookup yields an invalid field and a new
            // one is added.
            if (totp.isValid()) {
                totp.setValue(*value);
                totp.changed = true;
                totp.updatedAt = totp.valueUpdatedAt = now;
            } else {
                item->addField("totp", textOf(field, "label"), std::make_unique<SecureString>(*value), now,
                               flagValue(field, "sensitive") != 0, false);
                item->makeSubtitle();
            }
            item->fieldUpdatedAt = now;
        } else {
            const int32_t index = data.value("history_index", -1);
            // -1 stands for a missing index and fails without a message; other negative numbers
            // get the error text below.
            if (index == -1)
                return {{"success", false}};
            ItemField& field = item->getFieldByUid(data.value("item_field_uid", -1));
            if (!field.isValid())
                return failed("itemfield not found for given uid.");
            // The sign is tested before the cast, since -2 as a size_t would become a huge index.
            if (index < 0 || !field.restoreFromHistory(static_cast<size_t>(index)))
                return failed("history not found for given index.");
            item->makeSubtitle();
            // A restore stamps both the item's meta time and its field time, while the totp branch
            // stamps only the field time.
            item->metaUpdatedAt = item->fieldUpdatedAt = now;
        }
        // The event follows only a change that was written.
        const bool ok = vault->updateItem(std::move(item));
        if (ok)
            notifyItemChanged(uuid, *vault);
        return {{"success", ok}};
    }
    return {{"success", false}};
}

} // namespace Kelvra
