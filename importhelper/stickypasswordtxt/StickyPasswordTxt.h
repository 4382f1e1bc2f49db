#pragma once

#include "importer/DefaultImporter.h"

#include <optional>
#include <utility>

namespace ImportHelper {

// The Sticky Password text export: sections opened by fixed header lines,
// holding blocks of "label: value" lines separated by empty lines. Every
// block becomes one item, a web account with several logins one per login.
class StickyPasswordTxt : public DefaultImporter {
public:
    static const TemplateTable& templateTable();
    ParseResult Parse(const std::string& file, const std::string& cardType) override;

    // Label -> value of one block; a later label replaces the value in place,
    // so fields keep the order of the lines.
    class LabelTable {
    public:
        void set(const std::string& label, std::string value);
        const std::string* find(const std::string& label) const;
        // The value under `label`, removed from the table; nothing when absent.
        std::optional<std::string> take(const std::string& label);
        const std::vector<std::pair<std::string, std::string>>& entries() const { return m_entries; }

    private:
        std::vector<std::pair<std::string, std::string>> m_entries;
    };

    std::vector<nlohmann::json> card(const std::string& block, std::string kind) const;
    std::string checkCardType(const std::string& block) const;

private:
    nlohmann::json loginCards(LabelTable table) const;
    std::vector<nlohmann::json> severalLogins(const std::string& block) const;
    nlohmann::json secureMemo(const std::string& block) const;
    nlohmann::json parseIdentity(const std::string& block, const std::string& kind) const;
    nlohmann::json fields(const LabelTable& table, const std::string& kind) const;
};

} // namespace ImportHelper
