#pragma once

#include "importer/DefaultImporter.h"
#include "utils/CsvReader.h"

namespace ImportHelper {

// The CSV export with a header row that is skipped: title, value cells, an
// unread cell, the note and the category (a top-level folder) last.
class SplashID : public DefaultImporter {
public:
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

    static std::vector<CsvRecord> decodingCsv(const std::string& path);

private:
    nlohmann::json card(const CsvRecord& record) const;
    nlohmann::json fields(const CsvRecord& record) const;

    FolderMap folders;
};

} // namespace ImportHelper
