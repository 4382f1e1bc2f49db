#pragma once

#include "importer/DefaultImporter.h"
#include "utils/HtmlTree.h"

#include <optional>

namespace ImportHelper {

class ImportDocument;

// The RoboForm HTML export. The Windows layout holds identities, logins or
// safe notes, one kind per file, named by the document title; the Mac layout
// has an empty title and one entry per table, of the kind given by "-ty".
class RoboForm : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

    enum class Layout { Windows, Mac };

private:
    struct Template {
        bool found = false;
        std::string templateUid;
        std::string category;
    };

    // Shared by both layouts.
    nlohmann::json fields(const HtmlNode* card, Layout layout) const;
    bool postCodeFields(const std::string& label, const std::string& value, nlohmann::json& out) const;
    Template templateOf(const std::string& caption);
    FolderMap itemsFolder(const std::vector<FolderPath>& paths, ImportDocument& document) const;
    const std::string& noteWord() const;

    // The Windows layout; each reader returns nothing when it found no card.
    std::optional<nlohmann::json> parseIdentityofWin(const HtmlNode* root, ImportDocument& document);
    nlohmann::json identityCard(const HtmlNode* card, const std::string& folderUuid);
    std::optional<nlohmann::json> parseLoginsWin(const HtmlNode* root, ImportDocument& document);
    nlohmann::json loginCard(const HtmlNode* card, const FolderMap& folders);
    std::optional<nlohmann::json> parseSecureNoteWin(const HtmlNode* root, ImportDocument& document);
    nlohmann::json secureNoteCard(const HtmlNode* card, const FolderMap& folders) const;

    // The Mac layout.
    nlohmann::json cardMac(const HtmlNode* table);
    Template templateDetect(const HtmlNode* table);

    std::string m_cardType;
    std::string m_ty;
};

// A cell's text with its line breaks: text and br elements anywhere inside it.
std::string heavyNoteDriver(const HtmlNode* cell);
// The export's text before parsing: "<br>" as line feeds, soft hyphens and
// word-break tags (in any letter case) removed.
std::string cleanRoboFormText(std::string_view text);

} // namespace ImportHelper
