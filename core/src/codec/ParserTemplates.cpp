/*
 * Converts category and template records between JSON and their C++ types. Parsing first insists
 * on a JSON object, which throws otherwise, then checks the required keys and answers null when
 * one is unusable. Category failures reach the caller through an error string, template failures
 * through a debug log line. Updating a category changes just the fields that differ and reports
 * whether any did. Templates nest an icon object and a list of fields, which are converted by
 * other Parser methods and by the fields themselves.
 */
#include "codec/Parser.h"

#include "records/Category.h"
#include "records/Icon.h"
#include "records/Template.h"
#include "utils/Clock.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

constexpr const char* kTag = "Parser:";

bool isString(const nlohmann::json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string();
}

// Replaces `target` with the record's string under `key` when it differs.
bool applyString(const nlohmann::json& record, const char* key, std::string& target)
{
    const auto it = record.find(key);
    // The comparison goes through get_ref, so an unchanged string is not copied.
    if (it == record.end() || !it->is_string() || it->get_ref<const std::string&>() == target)
        return false;
    target = it->get<std::string>();
    return true;
}

} // namespace

nlohmann::json Parser::categoryToJSON(const Category& category) { return category.toJSON(); }

// Two passes give the messages an order: absent or null keys are reported before wrong types. With
// title 5 and icon null, the first pass stops at icon and the caller gets the "is null" message,
// not the one about strings.
std::unique_ptr<Category> Parser::parseCategoryJSON(const nlohmann::json& record, std::string& error)
{
    static const char* const keys[] = {"title", "icon", "uuid"};
    (void)record.get_ref<const nlohmann::json::object_t&>(); // anything else is a type error
    for (const char* key : keys) {
        const auto it = record.find(key);
        if (it == record.end() || it->is_null()) {
            error = "Either title, icon, uuid is null.";
            return nullptr;
        }
    }
    for (const char* key : keys) {
        if (!record.at(key).is_string()) {
            error = "Either title, icon, uuid is not a string.";
            return nullptr;
        }
    }
    return std::make_unique<Category>(record.at("uuid").get<std::string>(), record.at("title").get<std::string>(),
                                      record.at("icon").get<std::string>(), 0);
}

bool Parser::parseCategoryJSONForUpdate(const nlohmann::json& record, Category& category)
{
    (void)record.get_ref<const nlohmann::json::object_t&>();
    // Both results are stored before they are combined. Putting the calls directly into one ||
    // would skip the icon whenever the title had changed.
    const bool titleChanged = applyString(record, "title", category.title);
    const bool iconChanged = applyString(record, "icon", category.icon);
    return titleChanged || iconChanged;
}

std::unique_ptr<Template> Parser::parseTemplateJSON(const nlohmann::json& record)
{
    (void)record.get_ref<const nlohmann::json::object_t&>();
    if (!isString(record, "title")) {
        KLOG(LogDebug, kTag) << "Title not found or is not a string in data.";
        return nullptr;
    }
    const auto icon = record.find("icon");
    // A template's icon must be a nested object, unlike the category icon above, which is a plain
    // string.
    if (icon == record.end() || !icon->is_object()) {
        KLOG(LogDebug, kTag) << "Icon not found or is not a object in data.";
        return nullptr;
    }
    if (!isString(record, "uuid")) {
        KLOG(LogDebug, kTag) << "UUID not found or is not a string in data.";
        return nullptr;
    }
    if (!isString(record, "cateogry_uuid")) {
        KLOG(LogDebug, kTag) << "Category UUID not found or is not a string in data.";
        return nullptr;
    }
    // The checks above make these at() and get calls succeed. The timestamp is the time of
    // parsing, as the record's own time is not read.
    auto result = std::make_unique<Template>(
        record.at("uuid").get<std::string>(), record.at("title").get<std::string>(), iconFromJSON(*icon),
        record.at("cateogry_uuid").get<std::string>(), currentTimeSeconds(), false);
    // The field list is optional: without it the template is still returned, with no fields added.
    // Otherwise the fields keep the order they have in the record.
    const auto fields = record.find("field_json");
    if (fields != record.end()) {
        for (const auto& field : *fields)
            result->fields.push_back(parseTemplateField(field));
    }
    return result;
}

nlohmann::json Parser::templateToJSON(const Template& record)
{
    // Starting from an explicit array makes a template without fields write [] where a
    // default-constructed value would write null.
    nlohmann::json fields = nlohmann::json::array();
    for (const auto& field : record.fields)
        fields.push_back(field.toJSON());
    return {
        {"cateogry_uuid", record.categoryUuid},
        {"field_json", std::move(fields)},
        {"icon", iconToJSON(record.icon)},
        {"title", record.title},
        {"uuid", record.uuid},
    };
}

} // namespace Kelvra
