#pragma once

#include "importer/DefaultImporter.h"
#include "utils/RowRecord.h"

#include <set>

namespace ImportHelper {

// The vault's CSV export: logins and secure notes, "name: value" custom fields,
// comma-separated URIs, and "/" nesting of folders whose parent exists.
class Bitwarden : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    FolderPath folderPath(const std::string& folder) const;
    nlohmann::json card(RowRecord row) const;
    nlohmann::json fields(RowRecord& row) const;

    std::set<std::string> folderNames;
    FolderMap folders;
};

} // namespace ImportHelper
