#pragma once

#include "importer/DefaultImporter.h"

#include <set>

namespace ImportHelper {

// The Bitwarden JSON export: folders (nested by "/" when the parent exists)
// and items of four kinds: login, secure note, card and identity.
class BitwardenJSON : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

private:
    FolderPath folderPath(const std::string& name) const;
    nlohmann::json card(const nlohmann::json& item, const nlohmann::json& folderList) const;
    nlohmann::json fields(const nlohmann::json& item, const std::string& templateUid) const;
    std::string typeOfField(const std::string& label, const std::string& templateUid) const;

    std::set<std::string> m_folderNames;
    FolderMap m_folders;
};

} // namespace ImportHelper
