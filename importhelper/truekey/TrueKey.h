#pragma once

#include "importer/DefaultImporter.h"
#include "utils/RowRecord.h"

namespace ImportHelper {

// The CSV export whose "kind" column picks the template, the title column and
// the field table of each row; no folders.
class TrueKey : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    nlohmann::json card(const RowRecord& row, const std::vector<std::string>& columns) const;
    nlohmann::json fields(const RowRecord& row, const std::vector<std::string>& columns, const std::string& titleColumn,
                          const std::string& kind) const;
};

} // namespace ImportHelper
