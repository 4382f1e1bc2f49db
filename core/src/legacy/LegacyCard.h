#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

struct LegacyFieldHistoryEntry {
    std::int64_t updateTime = 0;
    std::string value;
};

// One field of a former-generation card.
struct LegacyCardField {
    std::vector<std::unique_ptr<LegacyFieldHistoryEntry>> history;
    std::int32_t uid = -1;
    std::string label;
    std::string type;
    std::unique_ptr<SecureString> value = makeSecureString(nullptr); // never null
    std::int64_t updateTime = 0;
    bool sensitive = false;
    bool deleted = false;
    std::int32_t order = 0;
    bool valid = true;

    // A field labelled "Autofill Info" holding an "android://" address.
    void markAndroidAutofill();
};

// One card of the product's former generation, as its files and older share
// links hold it: a tab-separated record (plain files) or the card JSON.
class LegacyCard {
public:
    LegacyCard();
    LegacyCard(const std::string& uuid, std::int64_t updateTime, std::int32_t iconId, const std::string& title,
               const std::string& note, const std::string& templateType, bool trashed, bool deleted,
               const std::string& category, const std::string& subtitle);
    LegacyCard(const LegacyCard&) = delete;
    LegacyCard& operator=(const LegacyCard&) = delete;

    // Throws std::invalid_argument / std::out_of_range on a malformed number or
    // a field type number outside the table.
    void readRecord(const SecureMemory::ByteArray& bytes);
    // False on any error (what was read before it stays) or for no bytes.
    bool readJson(const SecureMemory::ByteArray* bytes);
    // Throws the JSON library's error on bad JSON; nothing for an empty text.
    void readFormData(const std::string& text);
    std::unique_ptr<SecureMemory::ByteArray> toJson() const;

    void makeSubtitle();
    void removeSeparatorFields();
    void removeField(std::int32_t uid);
    void clearFieldLabels();
    // The placeholder (uid -1, not valid) when no field has the uid.
    LegacyCardField& findField(std::int32_t uid);
    std::string formDataText() const;
    std::string firstUrlDomain() const;

    std::vector<std::unique_ptr<LegacyCardField>> fields;
    std::string uuid;
    std::int64_t updateTime = 0;
    std::int64_t createdTime = 0;
    std::int32_t iconId = 0;
    std::string title;
    std::string note;
    std::string templateType;
    bool trashed = false;
    bool deleted = false;
    std::string category;
    std::string subtitle;
    bool autoSubmit = true;
    std::vector<std::int32_t> watchFieldUids;
    nlohmann::json formData;

private:
    void setCategoryFromTemplateType();
    void watchAllFields();
    LegacyCardField placeholder_;
};

// Field type names of the tab-separated record, by number.
const std::vector<std::string>& legacyFieldTypeNames();

} // namespace Kelvra
