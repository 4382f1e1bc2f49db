#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// A field of a template, as the item field made from it reads it.
struct TemplateField {
    int32_t uid = 0;
    std::string label;
    std::string type;
    int32_t sensitive = 0;
    int32_t order = 0;
    std::string formId;
};

} // namespace Kelvra
