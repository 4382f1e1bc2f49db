#pragma once

#include "importer/DefaultImporter.h"

namespace ImportHelper {

class ImportDocument;

// The Dashlane JSON export: one list of records per record type; every record
// one item whose template, title and field uids come from its section.
class DashlaneJSON : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    std::pair<std::string, std::string> templateOf(const std::string& section, const nlohmann::json& records) const;
    void card(const std::string& section, const nlohmann::json& records, ImportDocument& document) const;
    nlohmann::json fields(const std::string& section, const nlohmann::json& record) const;
};

} // namespace ImportHelper
