#pragma once

#include "importer/DefaultImporter.h"
#include "utils/Attachments.h"

#include <string_view>

namespace ImportHelper {

class ImportDocument;

// The 1PIF export: one JSON record per line between marker lines, folders
// and tags as folder records, items with fields from their secure contents
// and the files kept for them in the attachments folder beside the export.
class OnePasswordPIF : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    struct Folder {
        std::string title;
        std::string uuid;
        std::string puuid;
    };
    struct Template {
        bool found = false;
        std::string templateUid;
        std::string category;
    };

    // Export reading (the file, folders and tags, items, attachments).
    static std::vector<std::string_view> recordLines(std::string_view content);
    void foldersDic(const std::vector<std::string_view>& lines);
    nlohmann::json card(const nlohmann::json& record, bool trashed);
    nlohmann::json folderRecords() const;

    // Secure contents: template choice, uids and fields.
    Template templateOf(const std::string& typeName);
    std::optional<std::string> fieldUid(const std::string& name) const;
    nlohmann::json fields(const nlohmann::json& contents) const;
    static nlohmann::json passwordHistory(const nlohmann::json& contents);
    void formFields(const nlohmann::json& list, nlohmann::json& history, nlohmann::json& out) const;
    static nlohmann::json dateofbirth(const nlohmann::json& list);
    void addresses(const nlohmann::json& list, nlohmann::json& out) const;
    void parseSection(const nlohmann::json& sections, nlohmann::json history, nlohmann::json& out) const;
    // The number 1 for a secret by the export's own mark or by its label, else 0.
    int sensitivity(bool marked, const std::string& label) const;

    std::string m_cardType;
    std::string m_fileDir;
    std::vector<std::string> m_folderOrder;
    std::map<std::string, Folder> m_folders; // by the folder's own uuid
    std::vector<std::string> m_tagOrder;
    std::map<std::string, Folder> m_tags; // by the tag text
    AttachmentBudget m_budget;
};

} // namespace ImportHelper
