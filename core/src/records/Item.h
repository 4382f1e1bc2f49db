#pragma once

#include "records/ItemField.h"
#include "records/ItemMeta.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

class Template;

// An item in memory: its row values, its fields in working order and its note.
class Item : public ItemMeta {
public:
    Item(const std::string& uuid, const std::string& vaultUuid, int64_t createdAt, int64_t metaUpdatedAt,
         int64_t fieldUpdatedAt, const std::string& title, const std::string& subtitle,
         std::unique_ptr<SecureString> note, const Icon& icon, int32_t favorite, int32_t trashed, int32_t deleted,
         int32_t autoSubmit, const std::string& category, const std::string& templateType, int32_t wearable,
         int32_t usageCount, int64_t lastUsed);
    // A new item shaped by a built-in or custom template: one empty field per
    // template field, all times now, auto-submit on.
    Item(const Template& shape, const std::string& uuid, const std::string& vaultUuid);
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // Derives the subtitle from the template type and the fields (sorting them by order).
    // Throws std::runtime_error when a text it must measure is not valid UTF-8.
    void makeSubtitle();
    std::string makeSubtitleFromFields() const;

    // Appends a field with a fresh uid (reserved: the range of the extension
    // channel) after the last order; returns the uid.
    int32_t addField(const std::string& type, const std::string& label, std::unique_ptr<SecureString> value,
                     int64_t time, bool sensitive, bool reserved);
    // A uid no field has: 4001..4998 when reserved, else 5001..9998.
    int32_t generateFieldUid(bool reserved) const;
    // The largest field order, at least 1.
    int32_t getMaxFieldOrder() const;
    void clearFieldLabels();
    // The value of the first usable field of the type; an empty value when none.
    const SecureString& getFirstFieldValueOfType(const std::string& type);
    // Values of the live, non-empty "url" fields, in field order.
    std::vector<std::string> getUrlFieldValues() const;
    // A deep copy under another uuid with fresh times, not trashed, deleted or archived.
    std::unique_ptr<Item> cloneWithNewUuid(const std::string& newUuid) const;
    // Row values and field metadata for debug lines; never the note or a value.
    std::string toDebugString() const;

    std::string getUuid() const { return uuid; }
    std::string getTitle() const { return title; }
    std::string getSubtitle() const { return subtitle; }
    std::string getCategory() const { return category; }
    std::string getTemplateType() const { return templateType; }
    void setTitle(std::string value) { title = std::move(value); }
    void setCategory(std::string value) { category = std::move(value); }
    void setIcon(Icon value) { icon = std::move(value); }

    bool removeField(int32_t uid);
    void setNote(std::unique_ptr<SecureString> note);
    const SecureString* getNote() const { return note.get(); }
    void setUuid(const std::string& uuid);
    void updateFieldValue(const SecureString& text, int32_t uid, int64_t time);
    // Sets every live field of `type` (only the empty ones unless `overwrite`)
    // to `value`, keeping a historical field's former value in its history.
    // The uid of the last field changed, or -1 (ItemFieldValue.cpp).
    int32_t setFieldValueOfType(const std::string& type, const std::string& value, int64_t time, bool overwrite);
    void setVaultUuid(const std::string& uuid);
    void setIdenticalGroupKey(const std::string& key);

    // The fields are sorted by order first; the placeholder when none qualifies.
    ItemField& getFirstFieldOfType(const std::string& type);
    ItemField& getFieldByUid(int32_t uid);
    // Values of the live "username", "email" and "phone" fields, in field order.
    std::vector<std::string> getUsernameFieldValues() const;

    void sortFieldsByOrder();

    // Field edits of the item commands (ItemEdits.cpp).
    // The first not-deleted field of the type in field order, whatever its
    // value; the placeholder (not valid) when there is none.
    ItemField& firstFieldOfType(const std::string& type);
    // Puts the value into the first not-deleted field of the type that is
    // still empty, or else into a new field with the label; the item's field
    // update time becomes `time`. The uid of the field written, or -1.
    int32_t setOrAddFieldValue(const std::string& type, const std::string& value, const std::string& label,
                               int64_t time);

    std::vector<std::unique_ptr<ItemField>> fields;
    std::unique_ptr<ItemField> placeholder;
    std::unique_ptr<SecureString> note; // may be null
};

} // namespace Kelvra
