// New items: unsaved ones from templates for the editor, and stored ones from item records.
#include "cmd/ItemProcessor.h"

#include "cmd/ItemSaveSteps.h"
#include "cmd/ItemTagPaths.h"
#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "favicon/FaviconController.h"
#include "notify/NotificationManager.h"
#include "records/FolderManager.h"
#include "records/Item.h"
#include "records/Template.h"
#include "records/TemplateCatalog.h"
#include "records/TemplatesManager.h"
#include "utils/Clock.h"
#include "utils/Log.h"
#include "utils/Uuid.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"

#include <algorithm>

namespace Kelvra {

namespace {

constexpr const char* kTag = "ItemProcessor";
constexpr const char* kLoginPrefix = "login.";
constexpr const char* kLoginTemplate = "login.default";
constexpr int32_t kLoginUrlFieldUid = 13;

std::unique_ptr<Item> itemFromTemplate(const Template& source, const std::string& vaultUuid)
{
    auto item = std::make_unique<Item>(source, newUuidString(), vaultUuid);
    // A field removed from a custom template is not offered again.
    auto& fields = item->fields;
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [&](const std::unique_ptr<ItemField>& field) {
                                    for (const auto& shape : source.fields)
                                        if (shape.uid == field->uid && shape.deleted)
                                            return true;
                                    return false;
                                }),
                 fields.end());
    item->sortFieldsByOrder();
    return item;
}

// Title, icon and addresses of the named login template; with no such entry
// the item keeps the login fields and gets no title.
void applyLoginTemplate(Item& item, const std::string& name)
{
    auto& catalog = TemplateCatalog::instance();
    catalog.loginTemplates();
    const nlohmann::json entry = catalog.findLoginTemplate(name);
    if (!entry.is_object()) {
        item.title.clear();
        return;
    }
    item.title = name;
    Icon icon;
    icon.type = Icon::BuiltIn;
    const auto file = entry.find("icon");
    icon.file = file != entry.end() && file->is_string() ? file->get<std::string>() : std::string();
    item.icon = icon;
    const auto urls = entry.find("urls");
    // The catalogue keeps a site's addresses as an object by role ("login", "url"); its values in key order.
    if (urls == entry.end() || !urls->is_structured())
        return;
    const std::string label = catalog.labelForField(kLoginTemplate, kLoginUrlFieldUid);
    const int64_t now = currentTimeSeconds();
    for (const auto& url : *urls)
        if (url.is_string())
            item.setOrAddFieldValue("url", url.get<std::string>(), label, now);
}

} // namespace

nlohmann::json ItemProcessor::processCreateItem(const nlohmann::json& data, Vault& vault)
{
    const auto uuidValue = data.find("uuid");
    if (uuidValue == data.end() || !uuidValue->is_string())
        return makeErrorResult("Template UUID not found or is not a string.", ErrorCode::kFailed);
    const std::string templateUuid = uuidValue->get<std::string>();
    const bool login = templateUuid.rfind(kLoginPrefix, 0) == 0;
    std::shared_ptr<Template> source = TemplateCatalog::instance().getTemplate(login ? kLoginTemplate : templateUuid);
    if (!source && vault.templatesManager())
        source = vault.templatesManager()->getTemplate(templateUuid);
    if (!source)
        return makeErrorResult("Template not found for the given UUID.", ErrorCode::kFailed);
    auto item = itemFromTemplate(*source, vault.getUUID());
    if (login)
        applyLoginTemplate(*item, templateUuid.substr(std::char_traits<char>::length(kLoginPrefix)));
    return {{"item", Parser::itemMetaWithAuditToJSON(*item, ItemJsonOptions{})}, {"success", true}};
}

nlohmann::json ItemProcessor::processAddItem(const nlohmann::json& data, Vault& vault)
{
    const nlohmann::json& record = ItemSaveSteps::strictItemRecord(data);
    const auto formValue = record.find("form_data");
    const nlohmann::json formData = formValue == record.end() ? nlohmann::json() : *formValue;
    // The tag paths are read before anything is stored.
    const auto tags = data.find("tags");
    const std::vector<TagPath> paths = tags == data.end() ? std::vector<TagPath>() : readTagPaths(*tags);

    std::string error;
    auto item = Parser::parseItemJSON(record, error);
    if (!item)
        return makeErrorResult("Error while adding the item:" + error, ErrorCode::kFailed);
    // The item lives where it is stored; its identical-password entries and
    // events must name that vault, whatever the record says.
    item->vaultUuid = vault.getUUID();
    if (FaviconController::instance().fetchFavUrlForItem(*item, false))
        item->metaUpdatedAt = currentTimeSeconds();
    const std::string uuid = item->uuid;
    ItemManager& items = *vault.itemManager();
    const nlohmann::json stored = ItemSaveSteps::storeReply(vault.addItem(std::move(item)), items, formData, uuid);
    if (!stored["success"].get<bool>())
        return stored;
    if (!linkItemsToTagPaths(*vault.folderManager(), {uuid}, paths, currentTimeSeconds())) {
        KLOG(LogDebug, kTag) << "the new item is not in all its tags:" << vault.folderManager()->lastError();
    }
    notifyItemAdded(uuid, vault);
    if (!paths.empty())
        NotificationManager::instance().notify("reload", "folder", "", vault.getUUID());
    return {{"success", true}};
}

} // namespace Kelvra
