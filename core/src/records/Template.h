#pragma once

#include "records/Icon.h"
#include "records/TemplateField.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvra {

// An ordered field list that shapes new items: built-in ones come from the catalogue,
// custom ones from the vault's template table.
class Template {
public:
    Template() = default;
    Template(std::string uuid, std::string title, Icon icon, std::string categoryUuid, int64_t updatedAt, bool deleted);

    // The stored field list: a compact JSON array of TemplateField::toJSON, "[]" when empty.
    std::string fieldsToJSONString() const;

    std::vector<TemplateField> fields;
    std::string uuid;
    int64_t updatedAt = 0;
    std::string title;
    Icon icon;
    bool deleted = false;
    std::string categoryUuid;
};

} // namespace Kelvra
