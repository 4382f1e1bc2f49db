#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvra {

// One field of a template; an item's field refers to it by uid.
struct TemplateField {
    int32_t uid = 0;
    std::string label;
    std::string type = "text";
    // Name of the matching web-form field; never part of the stored form.
    std::string formId;
    int32_t deleted = 0;
    bool sensitive = false;
    int64_t updatedAt = 0;
    // Display order, 1 for the first field.
    int32_t order = 0;

    TemplateField() = default;
    // Every value, as the stored form holds them.
    TemplateField(int32_t uid, std::string label, std::string type, int32_t deleted, bool sensitive, int64_t updatedAt,
                  int32_t order);
    // A catalogue field: not deleted, updated now.
    TemplateField(int32_t uid, std::string label, std::string type, bool sensitive, int32_t order, std::string formId);

    // The stored object: "deleted", "label", "orde", "sensitive", "type", "uid", "updated_at".
    nlohmann::json toJSON() const;
};

// One stored field object. Every key is required; a missing key or a value of the wrong
// kind throws the JSON library's type error.
TemplateField parseTemplateField(const nlohmann::json& object);
// The stored field list text; invalid JSON throws the JSON library's parse error.
std::vector<TemplateField> parseTemplateFields(const std::string& text);

} // namespace Kelvra
