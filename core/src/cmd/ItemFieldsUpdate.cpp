// Field-value updates of a stored item, and the question whether a record would change it.
#include "cmd/ItemProcessor.h"

#include "cmd/ErrorResult.h"
#include "cmd/ItemTagPaths.h"
#include "cmd/Parser.h"
#include "notify/NotificationManager.h"
#include "records/FolderManager.h"
#include "records/Item.h"
#include "utils/JsonText.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"

namespace Kelvra {

namespace {

// The record must be an object: anything else, absence included, raises the library's type error.
const nlohmann::json& itemRecord(const nlohmann::json& data)
{
    static const nlohmann::json kNull;
    const auto it = data.find("item");
    const nlohmann::json& record = it == data.end() ? kNull : *it;
    record.get_ref<const nlohmann::json::object_t&>();
    return record;
}

const nlohmann::json* uuidOf(const nlohmann::json& record)
{
    const auto it = record.find("uuid");
    return it == record.end() || !it->is_string() ? nullptr : &*it;
}

} // namespace

nlohmann::json ItemProcessor::processCheckUpdate(const nlohmann::json& data, Vault& vault)
{
    const nlohmann::json& record = itemRecord(data);
    const nlohmann::json* uuid = uuidOf(record);
    if (!uuid)
        return makeErrorResult("ITEM UUID NOT FOUND IN DATA.", ErrorCode::kFailed);
    bool changed = false;
    if (auto item = vault.itemManager()->getItem(uuid->get<std::string>())) {
        std::string error;
        Parser::parseItemJSONForUpdate(std::move(item), record, error, changed, true);
    }
    return {{"changed", changed}};
}

nlohmann::json ItemProcessor::processUpdateFieldsOnly(const nlohmann::json& data, Vault& vault)
{
    const nlohmann::json& record = itemRecord(data);
    const auto formValue = data.find("form_data");
    const nlohmann::json formData = formValue == data.end() ? nlohmann::json() : *formValue;
    const nlohmann::json* uuidValue = uuidOf(record);
    if (!uuidValue)
        return makeErrorResult("ITEM UUID NOT FOUND IN DATA.", ErrorCode::kFailed);
    const std::string uuid = uuidValue->get<std::string>();
    // Tags are replaced only when given as a list; every path is read before anything is written.
    const auto tags = data.find("tags");
    const bool replaceTags = tags != data.end() && tags->is_array();
    const std::vector<TagPath> paths = replaceTags ? readTagPaths(*tags) : std::vector<TagPath>();

    ItemManager& items = *vault.itemManager();
    auto item = items.getItem(uuid);
    if (!item)
        return makeErrorResult("Unknown error or data malformed.", ErrorCode::kFailed);
    std::string error;
    bool changed = false;
    item = Parser::parseItemFieldsJSONForUpdate(std::move(item), record, error, changed);
    if (!item)
        return makeErrorResult("Error while updating the item: " + error, ErrorCode::kFailed);
    bool ok = true;
    if (changed)
        ok = vault.updateItem(std::move(item));
    if (ok && !formData.is_null())
        ok = items.updateItemFormData(compactJson(formData), uuid);
    nlohmann::json reply = {{"success", ok}};
    if (!ok) {
        if (!items.lastError().empty())
            reply["error"] = items.lastError();
        return reply;
    }
    if (replaceTags) {
        if (replaceItemTags(vault, uuid, paths)) {
            NotificationManager::instance().notify("reload", "folder", "", vault.getUUID());
        } else {
            reply["success"] = false;
            if (!vault.folderManager()->lastError().empty())
                reply["error"] = vault.folderManager()->lastError();
        }
    }
    vault.markDirty(DirtyItemsAndFields, true);
    return reply;
}

} // namespace Kelvra
