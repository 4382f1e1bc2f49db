#pragma once

#include "importer/DefaultImporter.h"
#include "utils/RowRecord.h"

namespace ImportHelper {

// The browser's password export: name, url, username, password (and any other
// column, kept as a field); every row one login, no folders.
class Chrome : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    nlohmann::json card(const RowRecord& row, const std::vector<std::string>& columns) const;
    nlohmann::json fields(const RowRecord& row, const std::vector<std::string>& columns) const;
};

} // namespace ImportHelper
