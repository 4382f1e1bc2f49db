#pragma once

#include "records/FieldHistoryEntry.h"
#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

struct TemplateField;

// One field of an item. Values and history values live only in secure strings.
class ItemField {
public:
    // The placeholder that lookups return when they find no field; not valid.
    ItemField();
    ItemField(const std::string& itemUuid, int32_t uid, const std::string& label, const std::string& type,
              std::unique_ptr<SecureString> value, int32_t deleted, int32_t sensitive, int32_t historical,
              int64_t updatedAt, int64_t valueUpdatedAt, int32_t order, int32_t wearable, int64_t expiry,
              int32_t excluded);
    // A copy for another item: history copied, both times now, strength 0.
    ItemField(const ItemField& source, const std::string& itemUuid);
    ItemField(const TemplateField& field, const std::string& itemUuid);

    ItemField(const ItemField&) = delete;
    ItemField& operator=(const ItemField&) = delete;

    bool isValid() const { return valid; }
    bool isPasswordType() const;
    // For a password-type field its first two UTF-16 units as UTF-8; else "".
    std::string getInitial() const;
    // Uids reserved for the audit's own fields, left out of its verdicts.
    bool isAuditExcludedUid() const { return isAuditExcludedUid(uid); }
    static bool isAuditExcludedUid(int32_t uid) { return uid >= 4001 && uid <= 4998; }

    void setValue(const char* text);
    void setValue(const SecureString& text);
    void addHistory(std::unique_ptr<FieldHistoryEntry> entry);
    bool restoreFromHistory(size_t index);

    // Reads the stored history JSON; encrypted entries are opened with the item key.
    void readHistoryFromJSON(const SecureString& text, const SecureMemory::ByteArray* itemKey);
    // The history JSON with every entry sealed under the item key; empty when no entry.
    std::unique_ptr<SecureString> writeHistoryToJSON(const SecureMemory::ByteArray* itemKey) const;

    void readExtraJSON(const std::string& text);
    std::string extraJSON() const;

    // Field metadata for debug lines; never a value, history value or note.
    std::string toDebugString() const;

    std::vector<std::unique_ptr<FieldHistoryEntry>> history; // newest first
    std::string itemUuid;
    int32_t uid = 0;
    std::string label;
    std::string type;
    std::unique_ptr<SecureString> value; // never null
    int32_t deleted = 0;
    int32_t sensitive = 0;
    int32_t historical = 1;
    int64_t updatedAt = 0;
    int64_t valueUpdatedAt = 0;
    int32_t order = 0;
    int32_t wearable = 0;
    int64_t expiry = 0;
    int32_t excluded = 0;
    int32_t strength = 0;
    bool changed = false;
    std::string formId;
    bool valid = true;
    bool vaultPassword = false;
};

} // namespace Kelvra
