#include "cmd/ItemSaveSteps.h"

#include "codec/ErrorResult.h"
#include "utils/JsonText.h"
#include "vault/ItemManager.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace ItemSaveSteps {

const nlohmann::json& strictItemRecord(const nlohmann::json& data)
{
    static const nlohmann::json kNull;
    const auto it = data.find("item");
    const nlohmann::json& record = it == data.end() ? kNull : *it;
    record.get_ref<const nlohmann::json::object_t&>();
    return record;
}

const nlohmann::json* recordUuid(const nlohmann::json& record)
{
    const auto it = record.find("uuid");
    return it == record.end() || !it->is_string() ? nullptr : &*it;
}

nlohmann::json missingUuidReply() { return makeErrorResult("ITEM UUID NOT FOUND IN DATA.", ErrorCode::kFailed); }

nlohmann::json unreadableItemReply() { return makeErrorResult("Unknown error or data malformed.", ErrorCode::kFailed); }

nlohmann::json refusedUpdateReply(const std::string& error)
{
    return makeErrorResult("Error while updating the item: " + error, ErrorCode::kFailed);
}

nlohmann::json storeReply(bool written, ItemManager& items, const nlohmann::json& formData, const std::string& uuid)
{
    const bool ok = written && (formData.is_null() || items.updateItemFormData(compactJson(formData), uuid));
    nlohmann::json reply = {{"success", ok}};
    if (!ok && !items.lastError().empty())
        reply["error"] = items.lastError();
    return reply;
}

} // namespace ItemSaveSteps

} // namespace Kelvra
