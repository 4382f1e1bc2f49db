#pragma once

#include "importer/DefaultImporter.h"
#include "utils/CsvReader.h"

namespace ImportHelper {

// The headerless CSV export: group, record type, title, notes, then the values
// of the record type's fields without their names.
class MSecure : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    nlohmann::json card(const CsvRecord& record) const;

    FolderMap folders;
};

} // namespace ImportHelper
