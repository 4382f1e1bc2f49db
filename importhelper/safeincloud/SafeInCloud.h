#pragma once

#include "importer/DefaultImporter.h"
#include "utils/XmlTree.h"

#include <map>

namespace ImportHelper {

// The SafeInCloud XML export: every card with a time stamp one item, its
// template detected from its field names; labels become a flat folder list.
class SafeInCloud : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    struct Label {
        std::string title;
        std::string uuid;
    };

    void generateFoldersMap(const std::vector<const XmlElement*>& labels);
    nlohmann::json card(const XmlElement* card) const;
    nlohmann::json fields(const std::vector<const XmlElement*>& elements, const std::string& category) const;
    std::string typeOfField(const XmlElement* field, const std::string& category) const;
    static nlohmann::json history(const XmlElement* field);
    static nlohmann::json attachments(const std::vector<const XmlElement*>& elements);

    // Label identifier -> label, in the order of first appearance.
    std::map<std::string, Label> m_labels;
    std::vector<std::string> m_labelOrder;
};

} // namespace ImportHelper
