#pragma once

#include "importer/DefaultImporter.h"
#include "utils/Attachments.h"
#include "utils/XmlTree.h"

#include <map>
#include <optional>

namespace ImportHelper {

// The KeePass 2 XML export: every entry one login in its group's folder, the
// group tree as folders, attachments from the shared binary pool and, unless
// built without it, earlier entry versions as field history.
class KeePass : public DefaultImporter {
public:
    KeePass() : KeePass(true) {}
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

protected:
    explicit KeePass(bool withHistory) : m_withHistory(withHistory) {}

private:
    // Only the encoded form is kept; the inflated bytes go once the kind is known.
    struct PoolEntry {
        std::string base64;
        std::string kind;
        size_t size = 0;
    };
    struct EntryString {
        const XmlElement* element;
        std::string key;
    };

    void readBinaryPool(const XmlElement* meta);
    void assignFolders(const XmlElement* root, nlohmann::json& records);
    nlohmann::json card(const XmlElement* entry);
    nlohmann::json fields(const std::vector<EntryString>& strings, const XmlElement* history) const;
    nlohmann::json history(const std::string& label, const XmlElement* history) const;
    nlohmann::json attachments(const XmlElement* entry, const XmlElement* history);
    // Seconds of a stored time as the export's readers expect them: epoch
    // seconds less the local zone's offset.
    int64_t storedTime(const std::optional<int64_t>& epoch) const;

    bool m_withHistory;
    int64_t m_offset = 0;
    std::map<std::string, PoolEntry> m_pool;
    std::map<const XmlElement*, std::string> m_groupUuids;
    AttachmentBudget m_budget;
};

} // namespace ImportHelper
