#pragma once

#include "importer/DefaultImporter.h"
#include "utils/RowRecord.h"

namespace ImportHelper {

// Any CSV with a header row; the card type given with -ty decides the template
// of every row. "*Name" columns are sensitive, "Tags" (a|b, a:b nesting) gives
// the folders.
class GenericCsv : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    nlohmann::json card(const RowRecord& row) const;
    nlohmann::json fields(const RowRecord& row) const;
    nlohmann::json folderUuids(const std::string& tags) const;
    std::string uidOf(const std::string& lowerName) const;
    bool hasColumn(const std::string& name) const;

    std::vector<std::string> excludeField;
    CsvRecord header;
    FolderMap folders;
    std::string ty;
};

} // namespace ImportHelper
