/*
 * Converts template fields to and from their stored JSON objects. Writing goes field by field
 * through toJSON; reading takes a whole array and keeps its order, whatever the order numbers say.
 * The form id is not written, so a field that has been stored and read back has an empty one.
 */
#include "records/TemplateField.h"

#include "utils/Clock.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace Kelvra {

TemplateField::TemplateField(int32_t uid_, std::string label_, std::string type_, int32_t deleted_, bool sensitive_,
                             int64_t updatedAt_, int32_t order_)
    : uid(uid_), label(std::move(label_)), type(std::move(type_)), deleted(deleted_), sensitive(sensitive_),
      updatedAt(updatedAt_), order(order_)
{
}

TemplateField::TemplateField(int32_t uid_, std::string label_, std::string type_, bool sensitive_, int32_t order_,
                             std::string formId_)
    : uid(uid_), label(std::move(label_)), type(std::move(type_)), formId(std::move(formId_)), deleted(0),
      sensitive(sensitive_), updatedAt(currentTimeSeconds()), order(order_)
{
}

nlohmann::json TemplateField::toJSON() const
{
    // The stored form's times and orders are unsigned.
    return {
        {"deleted", deleted},
        {"label", label},
        {"orde", static_cast<uint32_t>(order)},
        {"sensitive", sensitive},
        {"type", type},
        {"uid", uid},
        {"updated_at", static_cast<uint64_t>(updatedAt)},
    };
}

namespace {

// A 32-bit reading of a stored number: booleans read as 0 or 1, fractions are cut.
int32_t readInt32(const nlohmann::json& object, const char* key)
{
    const nlohmann::json& value = object.at(key);
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    return value.get<int32_t>();
}

} // namespace

TemplateField parseTemplateField(const nlohmann::json& object)
{
    const nlohmann::json& label = object.at("label");
    const nlohmann::json& type = object.at("type");
    const int32_t uid = readInt32(object, "uid");
    const int32_t order = readInt32(object, "orde");
    const int32_t deleted = readInt32(object, "deleted");
    // Both forms are accepted: true and 2 give true, while 0.5 is cut to 0 and gives false.
    const bool sensitive = readInt32(object, "sensitive") != 0;
    const nlohmann::json& updated = object.at("updated_at");
    // The JSON library refuses to read a boolean as a 64-bit unsigned number, so that case is
    // handled apart. The cast back to signed undoes the one in toJSON: a time of -1 is stored as
    // 18446744073709551615 and read as -1 again.
    const int64_t updatedAt =
        static_cast<int64_t>(updated.is_boolean() ? (updated.get<bool>() ? 1u : 0u) : updated.get<uint64_t>());
    return TemplateField(uid, label.get<std::string>(), type.get<std::string>(), deleted, sensitive, updatedAt, order);
}

std::vector<TemplateField> parseTemplateFields(const std::string& text)
{
    const nlohmann::json list = nlohmann::json::parse(text);
    std::vector<TemplateField> fields;
    // Anything but an array is a type error, as a stored field of the wrong kind is.
    for (const auto& element : list.get_ref<const nlohmann::json::array_t&>())
        fields.push_back(parseTemplateField(element));
    return fields;
}

} // namespace Kelvra
