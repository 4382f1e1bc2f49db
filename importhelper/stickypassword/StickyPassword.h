#pragma once

#include "importer/DefaultImporter.h"
#include "utils/XmlTree.h"

#include <map>

namespace ImportHelper {

class ImportDocument;

// The Sticky Password XML export: groups as folders; identities with their
// credit cards and bank accounts from coded values; one login per web
// account and login it uses; secure memos reduced from rich text.
class StickyPassword : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    // RoleType code -> label of the value.
    static const std::map<std::string, std::string>& roleTypes();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    struct Group {
        std::string name;
        std::string uuid;
        std::string parent;
    };

    nlohmann::json getFolders(const XmlElement* root);
    void identityItems(const XmlElement* root, ImportDocument& items) const;
    void loginCards(const XmlElement* root, ImportDocument& items) const;
    void secureMemo(const std::vector<const XmlElement*>& memos, ImportDocument& items) const;
    nlohmann::json card(const std::vector<const XmlElement*>& values, const std::string& title,
                        const std::string& kind) const;
    nlohmann::json fields(const std::vector<const XmlElement*>& values, const std::string& kind) const;
    nlohmann::json folderOf(const XmlElement* element) const;

    std::map<std::string, Group> m_groups;
};

} // namespace ImportHelper
