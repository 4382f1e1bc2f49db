#pragma once

#include "importer/DefaultImporter.h"
#include "utils/RowRecord.h"

namespace ImportHelper {

// The CSV export of the desktop password safe: one login per row, the
// "/"-separated Group column as the folder tree.
class KeePassX : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    nlohmann::json card(const RowRecord& row, const std::vector<std::string>& columns) const;
    nlohmann::json fields(const RowRecord& row, const std::vector<std::string>& columns) const;

    FolderMap folders;
};

} // namespace ImportHelper
