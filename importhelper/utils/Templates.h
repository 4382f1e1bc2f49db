#pragma once

#include <map>
#include <optional>
#include <string>

namespace ImportHelper {

// Where a source category lands: the main program's template, optionally the
// source column holding the title, and source label -> template field uid.
struct TemplateEntry {
    std::string templateUid;
    std::optional<std::string> title;
    std::map<std::string, std::string> fields;
};

// Category (record type, section name...) -> template entry; one per package.
using TemplateTable = std::map<std::string, TemplateEntry>;

} // namespace ImportHelper
