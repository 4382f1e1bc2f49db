/*
 * Serves the category and template commands by joining the built-in catalog with the custom
 * records of the vaults. Listings of categories and templates walk the vaults passed in; the other
 * commands find their vault by the "vault_uuid" in the request, through openVault. Each command
 * locks one vault at a time and looks up its managers again under the lock. A successful write
 * marks the vault dirty, announces the change and schedules a sync, in that order. Categories of
 * equal title are shown as one entry with comma-joined uuids, which changeCategories takes apart
 * again.
 */
#include "cmd/TemplateProcessor.h"

#include "cmd/CommandTexts.h"
#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "records/Category.h"
#include "records/LegacyIconMap.h"
#include "records/Template.h"
#include "records/TemplateCatalog.h"
#include "records/TemplatesManager.h"
#include "utils/Clock.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/StringUtils.h"
#include "utils/Utility.h"
#include "utils/Uuid.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace Kelvra {

namespace {

constexpr const char* kTag = "TemplateProcessor:";
constexpr const char* kNoVaultUuid = "vault_uuid not found or is not a string in data.";
constexpr const char* kNoCategoryUuid = "Category UUID not found or is not a string in data.";
constexpr const char* kVaultNotFound = "Vault not found for given uuid.";
constexpr const char* kVaultNotOpened = "vault not found or is not opened for given uuid.";

using VaultPtr = std::shared_ptr<Vault>;

// A "tested" key: its text, or none when it is missing or not a text.
const std::string* testedText(const nlohmann::json& data, const char* key)
{
    // The pointer leads into data itself, so it is valid only as long as data lives unchanged.
    // Returning it avoids a copy and keeps an empty text distinct from a missing one.
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// The vault of that uuid when it is open with its managers; else null.
VaultPtr openVault(const std::string& uuid)
{
    auto vault = VaultManager::instance().getVault(uuid);
    // Tested without the vault's lock, so the answer can be out of date at once. Callers therefore
    // lock the vault and test templatesManager() again before they use it.
    return vault && vault->isOpen() && vault->templatesManager() ? vault : nullptr;
}

void announce(const char* name, const char* group, const nlohmann::json& data)
{
    // The uuid passed on is the primary one whichever vault changed; a listener finds the vault
    // concerned in the "vault_uuid" of the data.
    NotificationManager::instance().notify(name, group, compactJson(data), Vault::kPrimaryUuid);
}

// False only when the key is missing or not an array; an empty array is valid and hides nothing.
bool readHiddenList(const nlohmann::json& data, std::set<std::string>& hidden)
{
    const auto it = data.find("hidden_categories");
    if (it == data.end() || !it->is_array())
        return false;
    // An element may itself be a comma list, the form in which getCategories hands out merged
    // categories: "c1,c2" hides both c1 and c2. A non-text element throws.
    for (const auto& element : *it)
        for (auto& piece : Utility::splitAny(element.get<std::string>(), ","))
            hidden.insert(std::move(piece));
    return true;
}

nlohmann::json builtInCategories(const std::set<std::string>& hidden)
{
    nlohmann::json list = nlohmann::json::array();
    // A category without "uuid" is looked up as the empty text, so it stays in the list unless
    // that text was hidden too.
    for (const auto& category : TemplateCatalog::instance().toJSON())
        if (!hidden.count(category.value("uuid", "")))
            list.push_back(category);
    return list;
}

// A list row with four keys only; "get_template" answers the whole record for its uuid.
nlohmann::json shortTemplate(const Template& record)
{
    return {{"title", record.title},
            {"uuid", record.uuid},
            {"icon", Parser::iconToJSON(record.icon)},
            {"cateogry_uuid", record.categoryUuid}};
}

Icon builtInIcon(const std::string& file)
{
    Icon icon;
    icon.type = Icon::BuiltIn;
    icon.file = file;
    return icon;
}

nlohmann::json loginTemplateEntry(const nlohmann::json& entry)
{
    const std::string title = entry.at("title").get<std::string>();
    // A login entry brings only a title and an icon file, so its uuid is made from the title:
    // "Mail" becomes "login.Mail". getTemplate recognises the prefix and searches by title, so
    // both places must keep the same form.
    return {{"title", title},
            {"uuid", "login." + title},
            {"icon", Parser::iconToJSON(builtInIcon(entry.at("icon").get<std::string>()))},
            {"cateogry_uuid", "login"}};
}

nlohmann::json customTemplate(const Template& record, const std::string& vaultUuid)
{
    nlohmann::json json = Parser::templateToJSON(record);
    // The template's own JSON is extended by its vault, because later commands on the template
    // have to name both.
    json["vault_uuid"] = vaultUuid;
    KLOG(LogDebug, kTag) << vaultUuid << record.title << record.uuid << compactJson(json);
    return json;
}

nlohmann::json getCategories(const nlohmann::json& data, const std::vector<VaultPtr>& vaults)
{
    std::set<std::string> hidden;
    if (!readHiddenList(data, hidden))
        return makeErrorResult("Hidden Categories UUID List not found or is not a array.", ErrorCode::kFailed);
    int32_t uncategorized = 0;
    // Keyed by the lower-case title, which both finds equal titles across vaults and puts the
    // custom categories in the order of those titles.
    std::map<std::string, nlohmann::json> merged;
    for (const auto& vault : vaults) {
        // Closed vaults are passed over without an error, so the reply covers whatever is open.
        if (!vault || !vault->isOpen())
            continue;
        // Released at the end of each round, so this loop never holds the locks of two vaults
        // together.
        auto lock = vault->lock();
        TemplatesManager* templates = vault->templatesManager();
        ItemManager* items = vault->itemManager();
        if (!templates || !items)
            continue;
        for (const auto& category : templates->getCategories()) {
            // Tested before merging, so hiding one vault's category leaves a category of the same
            // title in another vault visible.
            if (hidden.count(category->uuid))
                continue;
            nlohmann::json entry = Parser::categoryToJSON(*category);
            entry["vault_uuid"] = vault->getUUID();
            const std::string key = Utility::lowerAscii(category->title);
            const auto found = merged.find(key);
            if (found == merged.end()) {
                // The first category with this title supplies the title, icon and other values of
                // the entry; later ones add only their two uuids.
                merged.emplace(key, std::move(entry));
                continue;
            }
            nlohmann::json& stored = found->second;
            // Both lists grow in step, so equal positions belong together. "Work" as c1 in vault A
            // and "work" as c2 in vault B give "c1,c2" and "A,B", which update and delete requests
            // can send back as they are.
            stored["uuid"] = stored["uuid"].get<std::string>() + "," + category->uuid;
            stored["vault_uuid"] = stored["vault_uuid"].get<std::string>() + "," + vault->getUUID();
            KLOG(LogDebug, "Category JSON") << compactJson(stored);
        }
        // Added once per vault, outside the category loop, so the total covers the uncategorized
        // items of all the vaults visited.
        uncategorized += static_cast<int32_t>(items->getItemUUIDsForCategory("uncategorized").size());
    }
    // The keys have done their work; the reply carries only the entries, in key order.
    nlohmann::json custom = nlohmann::json::array();
    for (auto& entry : merged)
        custom.push_back(std::move(entry.second));
    return {{"categories", builtInCategories(hidden)},
            {"categories-custom", custom},
            {"uncategorize", {{"uuid", "uncategorized"}, {"icon", "1041"}, {"uncategorize_count", uncategorized}}},
            {"success", true}};
}

// The rows come in a fixed order: custom templates vault by vault, then those of the catalog, then
// the login entries when that category was asked for.
nlohmann::json getTemplates(const nlohmann::json& data, const std::vector<VaultPtr>& vaults)
{
    const std::string* category = testedText(data, "uuid");
    if (!category)
        return makeErrorResult(kNoCategoryUuid, ErrorCode::kFailed);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& vault : vaults) {
        if (!vault || !vault->isOpen())
            continue;
        auto lock = vault->lock();
        if (TemplatesManager* templates = vault->templatesManager())
            for (const auto& record : templates->getTemplatesOfCategory(*category)) {
                nlohmann::json json = customTemplate(*record, vault->getUUID());
                // Marks a row as custom; the built-in rows added below do not carry this key.
                json["custom"] = 1;
                list.push_back(std::move(json));
            }
    }
    for (const auto& record : TemplateCatalog::instance().getTemplatesOfCategory(*category))
        list.push_back(shortTemplate(*record));
    // The login entries are kept in the catalog apart from its templates, so they have to be added
    // separately.
    if (*category == "login")
        for (const auto& entry : TemplateCatalog::instance().loginTemplates())
            list.push_back(loginTemplateEntry(entry));
    return {{"templates", list}, {"success", true}};
}

// One walk for two commands. With withBuiltIn the catalog's templates come first and the rows stay
// plain; without it only custom templates are listed, each with its category record.
nlohmann::json listCustomTemplates(const nlohmann::json& data, bool withBuiltIn)
{
    const std::string* vaultUuid = testedText(data, "vault_uuid");
    if (!vaultUuid)
        return makeErrorResult(kNoVaultUuid, ErrorCode::kFailed);
    const VaultPtr vault = openVault(*vaultUuid);
    if (!vault)
        return makeErrorResult(kVaultNotFound, ErrorCode::kFailed);
    nlohmann::json list = nlohmann::json::array();
    auto& catalog = TemplateCatalog::instance();
    // Reads the catalog only, so it runs before the vault's lock is taken.
    if (withBuiltIn)
        for (const auto& category : catalog.getCategories())
            for (const auto& record : catalog.getTemplatesOfCategory(category->uuid))
                list.push_back(shortTemplate(*record));
    auto lock = vault->lock();
    TemplatesManager* templates = vault->templatesManager();
    if (!templates)
        return makeErrorResult(kVaultNotFound, ErrorCode::kFailed);
    for (const auto& record : templates->getCustomTemplates()) {
        if (withBuiltIn) {
            // Here the row carries the vault's own uuid, unlike the other form below, which
            // repeats the text of the request.
            list.push_back(customTemplate(*record, vault->getUUID()));
            continue;
        }
        nlohmann::json json = Parser::templateToJSON(*record);
        json["vault_uuid"] = *vaultUuid; // as given: "primary" stays "primary"
        // The catalog is asked first and the vault's own categories after it. When neither knows
        // the uuid, the row goes out without a "category" key.
        if (const auto builtIn = catalog.getCategory(record->categoryUuid))
            json["category"] = Parser::categoryToJSON(*builtIn);
        else if (const auto own = templates->getCategory(record->categoryUuid))
            json["category"] = Parser::categoryToJSON(*own);
        list.push_back(std::move(json));
    }
    return {{"templates", list}, {"success", true}};
}

// "vault_uuid" is required even for a built-in template, although the vault is opened only when
// the catalog does not have the uuid.
nlohmann::json getTemplate(const nlohmann::json& data)
{
    const std::string* vaultUuid = testedText(data, "vault_uuid");
    if (!vaultUuid)
        return makeErrorResult(kNoVaultUuid, ErrorCode::kFailed);
    const std::string* uuid = testedText(data, "uuid");
    if (!uuid)
        return makeErrorResult("template UUID not found or is not a string in data.", ErrorCode::kFailed);
    auto& catalog = TemplateCatalog::instance();
    std::shared_ptr<Template> found;
    // With start position 0, rfind compares only the beginning of the text, so this is a prefix
    // test.
    if (uuid->rfind("login.", 0) == 0) {
        // The login entries have no fields of their own: all share this template's and differ in
        // title and icon.
        found = catalog.getTemplate("login.default");
        const auto pieces = Utility::splitAny(*uuid, ".");
        const std::string title = pieces.empty() ? std::string() : pieces.back();
        catalog.loginTemplates(); // the list is read on first use
        const nlohmann::json entry = catalog.findLoginTemplate(title);
        // Without a matching entry the code runs on to the end and answers the default login
        // template unchanged.
        if (found && entry.is_object()) {
            nlohmann::json json = Parser::templateToJSON(*found);
            json["title"] = title;
            json["icon"] = Parser::iconToJSON(builtInIcon(entry.at("icon").get<std::string>()));
            return {{"template", json}, {"success", true}};
        }
    } else {
        found = catalog.getTemplate(*uuid);
        // The catalog wins over the vault. A vault that is not open adds nothing, and the command
        // then answers success false without an error text.
        if (!found)
            if (const VaultPtr vault = openVault(*vaultUuid)) {
                auto lock = vault->lock();
                if (TemplatesManager* templates = vault->templatesManager())
                    found = templates->getTemplate(*uuid);
            }
    }
    if (!found)
        return {{"success", false}};
    return {{"template", Parser::templateToJSON(*found)}, {"success", true}};
}

// Builds a template to be filled in and stores nothing; it enters a vault only when it comes back
// through "add_template".
nlohmann::json createBlankTemplate(const nlohmann::json& data)
{
    const std::string* vaultUuid = testedText(data, "vault_uuid");
    if (!vaultUuid)
        return makeErrorResult(kNoVaultUuid, ErrorCode::kFailed);
    const std::string* category = testedText(data, "uuid");
    if (!category)
        return makeErrorResult(kNoCategoryUuid, ErrorCode::kFailed);
    // The icon is sought in three steps: the catalog's category, then the vault's own category,
    // then the login icon as a last resort. A vault that is not open therefore does not fail the
    // command.
    std::shared_ptr<Icon> icon = TemplateCatalog::instance().iconOfCategory(*category);
    if (!icon)
        if (const VaultPtr vault = openVault(*vaultUuid)) {
            auto lock = vault->lock();
            if (TemplatesManager* templates = vault->templatesManager())
                if (const auto own = templates->getCategory(*category))
                    // A custom category's icon is a legacy icon number; std::stoi
                    // throws on anything else: the entry's exception reply.
                    icon = std::make_shared<Icon>(builtInIcon(legacyIconName(std::stoi(own->icon))));
        }
    // A new uuid and an empty title, with the requested category taken as given, whether or not it
    // was found above.
    const Template blank(newUuidString(), "", icon ? *icon : builtInIcon("misc/login"), *category, currentTimeSeconds(),
                         false);
    return {{"template", Parser::templateToJSON(blank)}, {"success", true}};
}

// Adding and updating are the same operation for the manager; the action name only decides which
// notice is sent.
nlohmann::json storeTemplate(const std::string& action, const nlohmann::json& data)
{
    const std::string* vaultUuid = testedText(data, "vault_uuid");
    // Parsed before the checks, but a missing "vault_uuid" is still reported ahead of a malformed
    // template.
    const auto record = Parser::parseTemplateJSON(data);
    if (!vaultUuid)
        return makeErrorResult(kNoVaultUuid, ErrorCode::kFailed);
    if (!record)
        return makeErrorResult("Template attirbutes are malformed in data.", ErrorCode::kFailed);
    const VaultPtr vault = openVault(*vaultUuid);
    if (!vault)
        return makeErrorResult(kVaultNotOpened, ErrorCode::kFailed);
    auto lock = vault->lock();
    TemplatesManager* templates = vault->templatesManager();
    if (!templates)
        return makeErrorResult(kVaultNotOpened, ErrorCode::kFailed);
    if (!templates->addOrUpdateCustomTemplate(*record)) {
        nlohmann::json reply = {{"success", false}};
        // The key is left out when the manager gives no reason, so a caller must be ready for
        // success false alone.
        if (!templates->lastError().empty())
            reply["error"] = templates->lastError();
        return reply;
    }
    // These three steps follow a successful store only, and they run while the vault is still
    // locked.
    vault->markDirty(DirtyTemplates, true);
    announce(action == "add_template" ? "template_added" : "template_changed", "template", data);
    scheduleSyncForVault(vault->getUUID());
    return {{"success", true}};
}

nlohmann::json deleteTemplate(const nlohmann::json& data)
{
    const std::string* uuid = testedText(data, "uuid");
    if (!uuid)
        return makeErrorResult("Template UUID not found or is not a string in data.", ErrorCode::kFailed);
    const std::string* vaultUuid = testedText(data, "vault_uuid");
    if (!vaultUuid)
        return makeErrorResult(kNoVaultUuid, ErrorCode::kFailed);
    const VaultPtr vault = openVault(*vaultUuid);
    if (!vault)
        return makeErrorResult(kVaultNotOpened, ErrorCode::kFailed);
    auto lock = vault->lock();
    TemplatesManager* templates = vault->templatesManager();
    // A missing manager and a refused deletion get the same reply, without an error text.
    if (!templates || !templates->deleteTemplate(*uuid))
        return {{"success", false}};
    vault->markDirty(DirtyTemplates, true);
    announce("template_deleted", "template", data);
    scheduleSyncForVault(vault->getUUID());
    return {{"success", true}};
}

nlohmann::json addCategory(const nlohmann::json& data)
{
    std::string error;
    // On failure the parser leaves its reason in error, which becomes the reply's text.
    const auto category = Parser::parseCategoryJSON(data, error);
    if (!category)
        return makeErrorResult(error, ErrorCode::kFailed);
    const std::string vaultUuid = data.at("vault_uuid").get<std::string>(); // required text
    const VaultPtr vault = openVault(vaultUuid);
    if (!vault)
        return makeErrorResult(kVaultNotOpened, ErrorCode::kFailed);
    auto lock = vault->lock();
    TemplatesManager* templates = vault->templatesManager();
    if (!templates)
        return makeErrorResult(kVaultNotOpened, ErrorCode::kFailed);
    // The empty second argument names no category to leave out, so any equal title counts; an
    // update passes its own uuid here instead. The error text is empty and the code alone tells
    // the caller what happened.
    if (templates->checkIfCategoryNameAlreadyExists(category->title, ""))
        return makeErrorResult("", ErrorCode::kNameTaken);
    if (!templates->addOrUpdateCategory(*category, false)) {
        nlohmann::json reply = {{"success", false}};
        if (!templates->lastError().empty())
            reply["error"] = templates->lastError();
        return reply;
    }
    vault->markDirty(DirtyCategories, true);
    announce("category_added", "category", data);
    scheduleSyncForVault(vault->getUUID());
    return {{"success", true}};
}

// Gives update and delete a text in every case, whereas the add command leaves "error" out when
// there is none.
std::string errorOrUnknown(const TemplatesManager& templates)
{
    return templates.lastError().empty() ? "Unknown Error." : templates.lastError();
}

// One pair of update_category: writes its outcome into the shared reply.
void updateCategoryPair(Vault& vault, const std::string& uuid, const nlohmann::json& data, nlohmann::json& reply)
{
    // Dereferenced without a test: changeCategories has checked the manager under the lock that it
    // still holds here.
    TemplatesManager& templates = *vault.templatesManager();
    const auto category = templates.getCategory(uuid);
    if (!category) {
        reply["error"] = "Category not found for UUID.";
        reply["success"] = false;
        return;
    }
    // False means that neither title nor icon differs, so nothing is stored and no sync is
    // started.
    if (!Parser::parseCategoryJSONForUpdate(data, *category)) {
        reply["error"] = "Category attributes are same.";
        reply["success"] = false;
        return;
    }
    // The category's own uuid is left out of the comparison; otherwise changing just the icon
    // would collide with its own title.
    if (templates.checkIfCategoryNameAlreadyExists(category->title, category->uuid)) {
        reply["error"] = "";
        reply["error_code"] = ErrorCode::kNameTaken;
        reply["success"] = false;
        return;
    }
    if (!templates.addOrUpdateCategory(*category, true)) {
        reply["error"] = errorOrUnknown(templates);
        reply["success"] = false;
        return;
    }
    vault.markDirty(DirtyCategories, true);
    announce("category_changed", "category", data);
    reply["success"] = true;
    scheduleSyncForVault(vault.getUUID());
}

void deleteCategoryPair(Vault& vault, const std::string& uuid, const nlohmann::json& data, nlohmann::json& reply)
{
    TemplatesManager& templates = *vault.templatesManager();
    // The category's templates go to "misc", while its items below go to "uncategorized", the
    // group that getCategories counts separately.
    const bool deleted = templates.deleteCategoryMovingTemplates(uuid, "misc");
    vault.moveCategoryItems(uuid, "uncategorized");
    if (!deleted) {
        reply["error"] = errorOrUnknown(templates);
        reply["success"] = false;
        return;
    }
    vault.markDirty(DirtyCategories, true);
    announce("category_deleted", "category", data);
    reply["success"] = true;
    scheduleSyncForVault(vault.getUUID());
}

// Takes the paired lists that getCategories hands out. "c1,c2" with "A,B" handles c1 in vault A
// and then c2 in vault B; a single uuid is simply a list of one.
nlohmann::json changeCategories(const std::string& action, const nlohmann::json& data)
{
    const std::string* uuids = testedText(data, "uuid");
    if (!uuids)
        return makeErrorResult("uuid not found or is not a string", ErrorCode::kFailed);
    const std::string* vaultUuids = testedText(data, "vault_uuid");
    if (!vaultUuids)
        return makeErrorResult("vault_uuid not found or is not a string", ErrorCode::kFailed);
    const auto categories = StringUtils::split(*uuids, ',', -1);
    const auto vaults = StringUtils::split(*vaultUuids, ',', -1);
    // Shared by all pairs: each one writes its outcome into the same object.
    nlohmann::json reply = nlohmann::json::object();
    // The vault list sets the number of rounds, so surplus category uuids at the end are ignored.
    for (size_t i = 0; i < vaults.size(); ++i) {
        const std::string& category = categories.at(i); // a shorter list throws: the exception reply
        const VaultPtr vault = openVault(vaults[i]);
        if (!vault) {
            // A pair whose vault is not open changes nothing.
            reply["error"] = CommandText::kVaultNotOpened;
            reply["success"] = false;
            continue;
        }
        // Taken anew for each pair and released before the next, so no two vaults are locked
        // together and a vault named twice is not locked while already held.
        auto lock = vault->lock();
        if (!vault->templatesManager()) {
            reply["error"] = CommandText::kVaultNotOpened;
            reply["success"] = false;
            continue;
        }
        // processCommand lets only two actions through to here, so the other branch is always a
        // deletion.
        if (action == "update_category")
            updateCategoryPair(*vault, category, data, reply);
        else
            deleteCategoryPair(*vault, category, data, reply);
    }
    return reply;
}

} // namespace

// Uses the catalog alone, so it needs no vault. It applies the same hidden list as getCategories
// and requires it just as strictly.
nlohmann::json TemplateProcessor::getStandardCategories(const nlohmann::json& data)
{
    std::set<std::string> hidden;
    if (!readHiddenList(data, hidden))
        return makeErrorResult("Hidden Categories UUID List not found or is not a array.", ErrorCode::kFailed);
    return {{"success", true}, {"categories", builtInCategories(hidden)}};
}

nlohmann::json TemplateProcessor::processCommand(const std::string& action, const nlohmann::json& data,
                                                 const std::vector<std::shared_ptr<Vault>>& vaults)
{
    // Only this command and the next use the vaults passed in.
    if (action == "get_categories")
        return getCategories(data, vaults);
    if (action == "get_templates")
        return getTemplates(data, vaults);
    if (action == "get_all_templates")
        return listCustomTemplates(data, true);
    if (action == "get_custom_templates")
        return listCustomTemplates(data, false);
    if (action == "get_template")
        return getTemplate(data);
    if (action == "update_category" || action == "delete_category")
        return changeCategories(action, data);
    if (action == "create_blank_template")
        return createBlankTemplate(data);
    if (action == "delete_template")
        return deleteTemplate(data);
    if (action == "add_template" || action == "update_template")
        return storeTemplate(action, data);
    if (action == "add_category")
        return addCategory(data);
    return makeErrorResult("Unknown Value:'" + action + "' for key -action- for type =Template=.", ErrorCode::kFailed);
}

} // namespace Kelvra
