/*
 * Reads the built-in categories with their templates from a JSON file and answers lookups from
 * memory. Loading builds a complete list without the lock and swaps it in under the mutex; lookups
 * copy the list of shared pointers under that mutex and then scan the copy unlocked, so a reload
 * cannot disturb them. The login templates are a separate JSON list guarded by the same mutex:
 * loginTemplates fills it from its own file, and until that has happened findLoginTemplate finds
 * nothing.
 */
#include "records/TemplateCatalog.h"

#include "records/Category.h"
#include "records/LegacyIconMap.h"
#include "records/Template.h"
#include "utils/Clock.h"
#include "utils/Config.h"
#include "utils/FileUtils.h"

#include <string>
#include <utility>

namespace Kelvra {

namespace {

// Null, [] and {} count as empty. A bare number or string does not, and fails later when the
// caller reads it as a container of entries.
bool isEmptyDocument(const nlohmann::json& value)
{
    return value.is_null() || ((value.is_array() || value.is_object()) && value.empty());
}

// Null when the key is absent. A key that is present with a JSON null still gives a pointer, and
// that pointer is valid only while the object lives.
const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::shared_ptr<Template> templateFromCatalogue(const nlohmann::json& entry, const std::string& categoryUuid,
                                                int64_t now)
{
    Icon icon;
    icon.type = Icon::BuiltIn;
    icon.file = legacyIconName(entry.at("icon").at("id").get<int32_t>());
    auto record = std::make_shared<Template>(entry.at("uid").get<std::string>(), entry.at("name").get<std::string>(),
                                             std::move(icon), categoryUuid, now, false);
    const nlohmann::json* fields = member(entry, "fields");
    if (!fields)
        return record;
    int32_t order = 1;
    for (const auto& field : *fields) {
        // These three keys are optional. An absent or null "sensitive" reads as false, while
        // "type" and "form-id" have defaults for an absent key only: a null there throws.
        const nlohmann::json* sensitive = member(field, "sensitive");
        const nlohmann::json* type = member(field, "type");
        const nlohmann::json* formId = member(field, "form-id");
        // The uid is text holding a decimal number; what follows its digits is not read.
        const int32_t uid = std::stoi(field.at("uid").get<std::string>(), nullptr, 10);
        record->fields.emplace_back(uid, field.at("label").get<std::string>(),
                                    type ? type->get<std::string>() : std::string("text"),
                                    sensitive && !sensitive->is_null() && sensitive->get<bool>(), order,
                                    formId ? formId->get<std::string>() : std::string());
        // The constructor stamped its own clock reading; this gives the fields the same time as
        // their template and the rest of the load.
        record->fields.back().updatedAt = now;
        ++order;
    }
    return record;
}

} // namespace

TemplateCatalog& TemplateCatalog::instance()
{
    static TemplateCatalog* catalog = new TemplateCatalog(); // readers may outlive static destruction
    return *catalog;
}

bool TemplateCatalog::load(const std::string& path)
{
    const nlohmann::json document = FileUtils::readJSONFromFilePath(path);
    if (isEmptyDocument(document))
        return false;
    const int64_t now = currentTimeSeconds();
    std::vector<std::shared_ptr<Category>> categories;
    for (const auto& entry : document) {
        auto category =
            std::make_shared<Category>(entry.at("uid").get<std::string>(), entry.at("name").get<std::string>(),
                                       std::to_string(entry.at("icon").at("font-id").get<int64_t>()), 0);
        for (const auto& item : entry.at("items"))
            category->templates.push_back(templateFromCatalogue(item, category->uuid, now));
        categories.push_back(std::move(category));
    }
    if (categories.empty())
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    categories_ = std::move(categories);
    return true;
}

// Copies the pointers, not the records, so a change made to a record through one holder is seen by
// the others.
std::vector<std::shared_ptr<Category>> TemplateCatalog::snapshot() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return categories_;
}

std::vector<std::shared_ptr<Category>> TemplateCatalog::getCategories() const { return snapshot(); }

std::shared_ptr<Category> TemplateCatalog::getCategory(const std::string& uuid) const
{
    // The temporary list lives until the loop ends, which keeps the categories alive even if a
    // reload replaces the catalogue meanwhile.
    for (const auto& category : snapshot())
        if (category->uuid == uuid)
            return category;
    return nullptr;
}

std::vector<std::shared_ptr<Template>> TemplateCatalog::getTemplatesOfCategory(const std::string& categoryUuid) const
{
    const auto category = getCategory(categoryUuid);
    return category ? category->templates : std::vector<std::shared_ptr<Template>>();
}

std::shared_ptr<Template> TemplateCatalog::getTemplate(const std::string& uuid) const
{
    for (const auto& category : snapshot())
        for (const auto& record : category->templates)
            if (record->uuid == uuid)
                return record;
    return nullptr;
}

std::string TemplateCatalog::labelForField(const std::string& templateUuid, int32_t uid) const
{
    for (const auto& category : snapshot()) {
        for (const auto& record : category->templates) {
            if (record->uuid != templateUuid)
                continue;
            for (const auto& field : record->fields) {
                if (field.uid != uid)
                    continue;
                if (!field.label.empty())
                    return field.label;
                // An empty label ends the scan of this template only. The outer loops go on, so a
                // later template with the same uuid can still supply the label.
                break;
            }
        }
    }
    return {};
}

std::shared_ptr<Icon> TemplateCatalog::iconOfCategory(const std::string& uuid) const
{
    const auto category = getCategory(uuid);
    if (!category)
        return nullptr;
    // A category without templates (no shipped file has one) shows the default icon.
    if (category->templates.empty())
        return std::make_shared<Icon>();
    return std::make_shared<Icon>(category->templates.back()->icon);
}

nlohmann::json TemplateCatalog::toJSON() const
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& category : snapshot())
        list.push_back(category->toJSON());
    return list;
}

// The file is read between two separate locks, so threads that arrive together may each read it,
// and the last one to finish sets the cache. An empty result is stored too but does not count as
// cached: the next call reads the file again.
nlohmann::json TemplateCatalog::loginTemplates()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!isEmptyDocument(loginTemplates_))
            return loginTemplates_;
    }
    const nlohmann::json document = FileUtils::readJSONFromFilePath(Config::getInstance().getLoginTemplatePath());
    nlohmann::json list;
    if (!isEmptyDocument(document)) {
        // Anything but an object is a type error.
        const auto& object = document.get_ref<const nlohmann::json::object_t&>();
        // Without a "login" key the list stays null, and null is what the caller gets.
        const auto it = object.find("login");
        if (it != object.end())
            list = it->second;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    loginTemplates_ = list;
    return list;
}

// Searches a copy taken under the lock. Titles must match exactly, and the first match wins; an
// entry without a "title" throws if the scan reaches it.
nlohmann::json TemplateCatalog::findLoginTemplate(const std::string& title) const
{
    nlohmann::json list;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (isEmptyDocument(loginTemplates_))
            return nullptr;
        list = loginTemplates_;
    }
    for (const auto& entry : list)
        if (entry.at("title").get<std::string>() == title)
            return entry;
    return nullptr;
}

} // namespace Kelvra
