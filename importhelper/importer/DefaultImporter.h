#pragma once

#include "importer/Importer.h"

#include <nlohmann/json.hpp>

#include <unordered_map>

namespace ImportHelper {

// The shared base of every importer: language, template table, the synonym
// index behind FieldType, sensitivity and folder tables.
class DefaultImporter : public Importer {
public:
    std::string FieldType(const std::string& label) const override;
    FieldUidResult FieldUid(const std::string& label, const std::string& category) const override;
    FolderMap GenerateFoldersMap(const std::vector<FolderPath>& paths) const override;
    void Init(const std::string& language, const TemplateTable& templateTable) override;
    // True for "password", "pin", "cvc" and for the card types "ccCvc", "ccPin"
    // and "ccTxnpassword": a secret must never be shown unmasked after import.
    bool IsSensitive(const std::string& type) const override;

protected:
    // The exact-match lookup alone: the FieldTypeMap entry of the lower-cased
    // label, or "text".
    std::string exactFieldType(const std::string& label) const;
    // A secret by its type, or by what its label means (a "Transaction
    // password" typed "text" by an exact lookup is still a password).
    bool isSecret(const std::string& type, const std::string& label) const;
    // Adds "sensitive" with `flag` (the boolean true, or the number 1 in the
    // formats that write numbers) to a secret field that has none yet.
    void markSensitive(nlohmann::json& field, const nlohmann::json& flag = true) const;
    const TemplateEntry* templateEntry(const std::string& category) const;

    std::string Language;
    TemplateTable TemplateMap;
    std::unordered_map<std::string, std::string> FieldTypeMap;

private:
    // Column names repeat on every row: each label is typed once.
    mutable std::unordered_map<std::string, std::string> m_fieldTypeCache;
};

} // namespace ImportHelper
