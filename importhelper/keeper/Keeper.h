#pragma once

#include "importer/DefaultImporter.h"
#include "utils/CsvReader.h"

namespace ImportHelper {

// The headerless CSV export of the vault: folder, title, login, password, url,
// notes, one unread cell, then label/value pairs of custom fields.
class Keeper : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

    // Every record of the file, faulty ones kept as read; a leading UTF-8
    // byte-order mark is skipped and fewer than 3 bytes are a failure.
    static std::vector<CsvRecord> decodingCsv(const std::string& file);

private:
    nlohmann::json card(const CsvRecord& record) const;
    nlohmann::json fields(const CsvRecord& record) const;

    FolderMap folders;
};

} // namespace ImportHelper
