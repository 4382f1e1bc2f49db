#pragma once

#include "importer/DefaultImporter.h"
#include "utils/RowRecord.h"

namespace ImportHelper {

// The CSV export of the web vault: ordinary rows are logins, rows whose "extra"
// holds a typed note ("NoteType:...") take the note type's template and its
// "label:value" lines as fields; "grouping" is a backslash folder path.
class LastPass : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    struct TemplateChoice {
        bool found = false;
        std::string templateUid;
    };
    TemplateChoice chooseTemplate(const std::string& extra);
    nlohmann::json card(const RowRecord& row, const std::vector<std::string>& columns);
    nlohmann::json fields(const RowRecord& row, const std::vector<std::string>& columns) const;
    void noteFields(const std::string& extra, nlohmann::json& list) const;
    std::string cardNote(const std::string& extra) const;
    void addUid(nlohmann::json& field, const std::string& label) const;

    std::string cardType;
    FolderMap folders;
};

} // namespace ImportHelper
