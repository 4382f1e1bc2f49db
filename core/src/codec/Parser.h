#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

class Item;
class ItemField;
class ItemMeta;
struct Attachment;
class Folder;
class Category;
class Template;
struct Icon;
struct StrengthEstimate;
struct DicewareOptions;
struct GeneratedPassphrase;
struct GeneratedPassword;
struct PasswordGeneratorOptions;
struct PasswordHistoryRecord;

// Options of the full item JSON.
struct ItemJsonOptions {
    // Note and field values as plain text instead of protected (MemoryCipher) text.
    bool plainValues = false;
    // No field gets its "history".
    bool noHistory = false;
    // "fav_url" of the icon's favicon domain is written.
    bool favUrl = false;
    // Whose identical-password groups flag the item's reused passwords.
    std::string vaultUuid;
};

// JSON forms of the records that cross the command interface, in both
// directions. Stateless; may run on any thread.
class Parser {
public:
    static nlohmann::json iconToJSON(const Icon& icon);
    // The compact text of the value read as an icon; never fails.
    static Icon iconFromJSON(const nlohmann::json& value);

    // The item row: title, uuid, vault_uuid, category, subtitle, favorite,
    // the three times, icon, wearable, last_used, usage_count, trashed and
    // archived; with the flag also "fav_url" of the icon's favicon domain.
    static nlohmann::json itemMetaToJSON(const ItemMeta& item, bool withFavUrl);
    static nlohmann::json itemMetaListToJSON(const std::vector<std::unique_ptr<ItemMeta>>& items, bool withFavUrl);
    // The item with its note, valid fields and the "audit" section.
    static nlohmann::json itemMetaWithAuditToJSON(const Item& item, const ItemJsonOptions& options);
    // An empty stored label is written as the catalogue's label of the uid.
    static nlohmann::json itemFieldToJSON(const ItemField& field, const std::string& templateType, bool plainValues,
                                          bool noHistory);
    // The field's former values, newest first, always as protected text.
    static nlohmann::json fieldHistoryToJSON(const ItemField& field);
    // Breaches of the item's sites later than its oldest password change.
    static nlohmann::json breachesToJSON(const Item& item);
    // Two-factor sign-in offered by the item's sites.
    static nlohmann::json twoFAToJSON(const Item& item);

    // A new field from its record; empty with `error` set when the record is unusable.
    // Throws the JSON library's type error when the record is not an object.
    static std::unique_ptr<ItemField> parseItemFieldJSON(const nlohmann::json& record, const std::string& itemUuid,
                                                         int64_t time, const std::string& templateType,
                                                         std::string& error);
    // A new item with the fields that parse; empty with `error` set when an
    // item key is missing. A field that fails is left out and leaves its error.
    static std::unique_ptr<Item> parseItemJSON(const nlohmann::json& record, std::string& error);
    // Applies an update record to a stored item, marking what changed. The item
    // comes back changed, or is destroyed when the update fails. `changed` is
    // only ever set. With `checkOnly` the answer is whether it would change.
    static std::unique_ptr<Item> parseItemJSONForUpdate(std::unique_ptr<Item> item, const nlohmann::json& record,
                                                        std::string& error, bool& changed, bool checkOnly);
    // Applies field values (and new fields) only.
    static std::unique_ptr<Item> parseItemFieldsJSONForUpdate(std::unique_ptr<Item> item, const nlohmann::json& record,
                                                              std::string& error, bool& changed);

    // Attachment and folder records.
    static std::unique_ptr<Attachment> parseAttachmentAttributes(const nlohmann::json& record, std::string& error);
    static nlohmann::json attachmentToJSON(const Attachment& attachment);
    static std::unique_ptr<Folder> parseFolderJSON(const nlohmann::json& record);
    static bool parseFolderJSONForUpdate(const nlohmann::json& record, Folder& folder);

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

private:
    // The keys both item forms share, with "fav_url" on request.
    static nlohmann::json itemCommonToJSON(const ItemMeta& item, bool withFavUrl);
};

} // namespace Kelvra
