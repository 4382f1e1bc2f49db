#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace Kelvra {

class ItemMeta;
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
};

} // namespace Kelvra
