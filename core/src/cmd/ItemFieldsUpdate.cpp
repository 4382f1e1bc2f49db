// Field-value updates of a stored item, and the question whether a record would change it.
#include "cmd/ItemProcessor.h"

#include "cmd/ItemSaveSteps.h"
#include "cmd/ItemTagPaths.h"
#include "codec/Parser.h"
#include "notify/NotificationManager.h"
#include "records/FolderManager.h"
#include "records/Item.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"

namespace Kelvra {

// Answers whether `record` would alter the stored item without storing anything: the loaded item
// is given to the parser, its result is discarded and only `changed` is kept. An item that cannot
// be loaded leaves `changed` false.
nlohmann::json ItemProcessor::processCheckUpdate(const nlohmann::json& data, Vault& vault)
{
    const nlohmann::json& record = ItemSaveSteps::strictItemRecord(data);
    const nlohmann::json* uuid = ItemSaveSteps::recordUuid(record);
    if (!uuid)
        return ItemSaveSteps::missingUuidReply();
    bool changed = false;
    if (auto item = vault.itemManager()->getItem(uuid->get<std::string>())) {
        std::string error;
        Parser::parseItemJSONForUpdate(std::move(item), record, error, changed, true);
    }
    return {{"changed", changed}};
}

nlohmann::json ItemProcessor::processUpdateFieldsOnly(const nlohmann::json& data, Vault& vault)
{
    const nlohmann::json& record = ItemSaveSteps::strictItemRecord(data);
    const auto formValue = data.find("form_data");
    // A request without form_data passes a JSON null on to the reply builder.
    const nlohmann::json formData = formValue == data.end() ? nlohmann::json() : *formValue;
    const nlohmann::json* uuidValue = ItemSaveSteps::recordUuid(record);
    if (!uuidValue)
        return ItemSaveSteps::missingUuidReply();
    const std::string uuid = uuidValue->get<std::string>();
    // Tags are replaced only when given as a list; every path is read before anything is written.
    const auto tags = data.find("tags");
    const bool replaceTags = tags != data.end() && tags->is_array();
    const std::vector<TagPath> paths = replaceTags ? readTagPaths(*tags) : std::vector<TagPath>();

    ItemManager& items = *vault.itemManager();
    auto item = items.getItem(uuid);
    if (!item)
        return ItemSaveSteps::unreadableItemReply();
    std::string error;
    bool changed = false;
    item = Parser::parseItemFieldsJSONForUpdate(std::move(item), record, error, changed);
    if (!item)
        return ItemSaveSteps::refusedUpdateReply(error);
    // An unchanged record skips the store and counts as written, so it takes the success path and
    // its tags are still replaced. The item is moved away here, which is why the reply is built
    // from `uuid`.
    const bool written = !changed || vault.updateItem(std::move(item));
    nlohmann::json reply = ItemSaveSteps::storeReply(written, items, formData, uuid);
    if (!reply["success"].get<bool>())
        return reply;
    // Tags are touched only once the fields are stored. If the replacement fails, the reply turns
    // into a failure while the field values stay as written.
    if (replaceTags) {
        if (replaceItemTags(vault, uuid, paths)) {
            NotificationManager::instance().notify("reload", "folder", "", vault.getUUID());
        } else {
            reply["success"] = false;
            if (!vault.folderManager()->lastError().empty())
                reply["error"] = vault.folderManager()->lastError();
        }
    }
    // Reached after a failed tag replacement too, because the field update before it stands and
    // must still be marked.
    vault.markDirty(DirtyItemsAndFields, true);
    return reply;
}

} // namespace Kelvra
