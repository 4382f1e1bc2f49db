#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace Kelvra {

class Category;
class ItemMeta;
class Template;
struct Icon;
struct StrengthEstimate;
struct DicewareOptions;
struct GeneratedPassphrase;
struct GeneratedPassword;
struct PasswordGeneratorOptions;
struct PasswordHistoryRecord;

// JSON forms of the records that the commands return.
class Parser {
public:
    static nlohmann::json iconToJSON(const Icon& icon);
    // The item row: title, uuid, vault_uuid, category, subtitle, favorite,
    // the three times, icon, wearable, last_used, usage_count, trashed and
    // archived; with the flag also "fav_url" of the icon's favicon domain.
    static nlohmann::json itemMetaToJSON(const ItemMeta& item, bool withFavUrl);
    // score, type (the pattern), cracktime, cracktimedisplay, warning and
    // suggestions; the entropy stays inside.
    static nlohmann::json strengthEstimateToJSON(const StrengthEstimate& estimate);

    // Generator recipes, results and history (ParserGenerator.cpp).
    static std::unique_ptr<PasswordGeneratorOptions> parsePasswordGeneratorOptions(const nlohmann::json& options);
    static std::unique_ptr<DicewareOptions> parseDicewareOptions(const nlohmann::json& options);
    static nlohmann::json generatedPasswordToJSON(const GeneratedPassword& result);
    static nlohmann::json generatedPassphraseToJSON(const GeneratedPassphrase& result);
    static std::unique_ptr<PasswordHistoryRecord> parsePasswordHistory(const nlohmann::json& data);
    static nlohmann::json passwordHistoryToJSON(const PasswordHistoryRecord& record);

    // Category and template records. A record that is not an object throws the JSON
    // library's type error.
    static nlohmann::json categoryToJSON(const Category& category);
    static std::unique_ptr<Category> parseCategoryJSON(const nlohmann::json& record, std::string& error);
    // Applies "title" and "icon"; true when either changed.
    static bool parseCategoryJSONForUpdate(const nlohmann::json& record, Category& category);
    // A new template (updated now) with the fields that parse; empty when a key is unusable.
    static std::unique_ptr<Template> parseTemplateJSON(const nlohmann::json& record);
    static nlohmann::json templateToJSON(const Template& record);
};

} // namespace Kelvra
