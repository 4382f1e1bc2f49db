#pragma once

#include "importer/DefaultImporter.h"
#include "utils/RowRecord.h"

namespace ImportHelper {

// The CSV export of the password manager's desktop app: the template comes
// from the "Type" column or from the labels of the filled columns; "tags" gives
// flat folders, "urls" one website field per line.
class OnePasswordCSV : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    std::pair<std::string, std::string> chooseTemplate(const RowRecord& row, const std::vector<std::string>& columns);
    nlohmann::json card(const RowRecord& row, const std::vector<std::string>& columns);
    nlohmann::json fields(const RowRecord& row, const std::vector<std::string>& columns) const;
    std::string tagsOf(const RowRecord& row) const;

    std::string cardType;
    FolderMap folders;
};

} // namespace ImportHelper
