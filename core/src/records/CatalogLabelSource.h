#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Kelvra {

// The built-in catalogue's label of a template's field, for the record
// parsers and writers: an item of a built-in template stores an empty label
// while it shows the catalogue's. The loaded catalogue answers unless another
// lookup is installed (tests install their own).
using CatalogLabelLookup = std::function<std::string(const std::string& templateType, int32_t uid)>;

void setCatalogLabelLookup(CatalogLabelLookup lookup);
std::string catalogLabelForField(const std::string& templateType, int32_t uid);

} // namespace Kelvra
