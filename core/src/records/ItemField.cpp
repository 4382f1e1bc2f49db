/*
 * Builds single item fields from stored values, another field or a template, and turns their
 * history and extra flag into JSON and back. Every constructor sets a non-null value, on which the
 * other methods and the item code rely. setValue only swaps the text, while restoreFromHistory
 * also feeds the history, sets the times and marks the field changed. History is held newest first
 * and keeps that order through writing and reading; sealing and opening are both given the item
 * key and itemUuid.
 */
#include "records/ItemField.h"

#include "records/ItemFieldTypes.h"
#include "records/TemplateField.h"
#include "utils/Clock.h"
#include "utils/Crypto.h"
#include "utils/Hex.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <utility>

namespace Kelvra {

namespace {

constexpr const char* kTag = "ItemField:";

std::unique_ptr<SecureString> copyOf(const SecureString& text)
{
    auto copy = makeSecureString(nullptr);
    copy->assign(text.data(), text.size());
    return copy;
}

} // namespace

// The other constructors leave valid true, which is how callers tell the placeholder from a real
// field. The empty value can be read without a null check.
ItemField::ItemField() : value(makeSecureString(nullptr)), valid(false)
{
    updatedAt = valueUpdatedAt = currentTimeSeconds();
}

// A null value_ becomes an empty string. deleted_, sensitive_ and historical_ stand side by side
// with one type, so a swap compiles unnoticed; Item::addField passes 0, the sensitive flag and 1.
ItemField::ItemField(const std::string& itemUuid_, int32_t uid_, const std::string& label_, const std::string& type_,
                     std::unique_ptr<SecureString> value_, int32_t deleted_, int32_t sensitive_, int32_t historical_,
                     int64_t updatedAt_, int64_t valueUpdatedAt_, int32_t order_, int32_t wearable_, int64_t expiry_,
                     int32_t excluded_)
    : itemUuid(itemUuid_), uid(uid_), label(label_), type(type_),
      value(value_ ? std::move(value_) : makeSecureString(nullptr)), deleted(deleted_), sensitive(sensitive_),
      historical(historical_), updatedAt(updatedAt_), valueUpdatedAt(valueUpdatedAt_), order(order_),
      wearable(wearable_), expiry(expiry_), excluded(excluded_)
{
}

ItemField::ItemField(const ItemField& source, const std::string& itemUuid_)
    : itemUuid(itemUuid_), uid(source.uid), label(source.label), type(source.type), value(copyOf(*source.value)),
      deleted(source.deleted), sensitive(source.sensitive), historical(source.historical), order(source.order),
      wearable(source.wearable), expiry(source.expiry), excluded(source.excluded), changed(source.changed),
      formId(source.formId)
{
    // Each entry has a single owner, so it is rebuilt with its own text and its former time.
    // Pushing at the back keeps the newest first.
    for (const auto& entry : source.history)
        history.push_back(std::make_unique<FieldHistoryEntry>(copyOf(*entry->value), entry->updatedAt));
    updatedAt = valueUpdatedAt = currentTimeSeconds();
}

ItemField::ItemField(const TemplateField& field, const std::string& itemUuid_)
    : itemUuid(itemUuid_), uid(field.uid), label(field.label), type(field.type), value(makeSecureString("")),
      sensitive(field.sensitive), order(field.order), formId(field.formId)
{
    updatedAt = valueUpdatedAt = currentTimeSeconds();
}

bool ItemField::isPasswordType() const { return isPasswordFieldType(type); }

std::string ItemField::getInitial() const
{
    if (!isPasswordType())
        return {};
    // Cutting the wide form keeps multi-byte characters whole: "éab" gives "éa", three bytes,
    // where a cut after two bytes would leave only "é".
    auto wide = utf8ToSecureWString(*value);
    if (wide->size() > 2)
        wide->resize(2);
    auto narrow = secureWStringToUtf8(*wide);
    return std::string(narrow->data(), narrow->size());
}

// Leaves history, times and changed untouched; Item::setOrAddFieldValue, for one, sets the times
// and the flag itself.
void ItemField::setValue(const char* text) { value = makeSecureString(text); }

// The copy is finished before the old value is freed, so text may be this field's own value.
void ItemField::setValue(const SecureString& text) { value = copyOf(text); }

void ItemField::addHistory(std::unique_ptr<FieldHistoryEntry> entry)
{
    if (entry)
        history.insert(history.begin(), std::move(entry));
}

// The restored entry also stays in the history. With historical set, value A and history B, C,
// index 1 makes a non-empty C the value and the history A, B, C, so later indexes shift by one.
bool ItemField::restoreFromHistory(size_t index)
{
    if (index >= history.size())
        return false;
    // The copy is taken before addHistory moves the entries, and the former value is stored with
    // its valueUpdatedAt before that time is replaced.
    auto former = std::move(value);
    value = copyOf(*history[index]->value);
    if (historical && !value->empty())
        addHistory(std::make_unique<FieldHistoryEntry>(std::move(former), valueUpdatedAt));
    updatedAt = valueUpdatedAt = currentTimeSeconds();
    changed = true;
    return true;
}

// Appends in array order and clears nothing first, so a second call would add the entries again.
void ItemField::readHistoryFromJSON(const SecureString& text, const SecureMemory::ByteArray* itemKey)
{
    if (text.empty())
        return;
    const void* keyData = itemKey ? itemKey->data : nullptr;
    const int32_t keyLength = itemKey ? itemKey->length : 0;
    try {
        const nlohmann::json array = nlohmann::json::parse(text.begin(), text.end());
        if (!array.is_array())
            throw std::runtime_error("history is not an array");
        // A bad element, such as one without updated_at, throws to the catch outside the loop:
        // reading ends there, and the entries before it stay.
        for (const auto& element : array) {
            std::string stored;
            if (auto it = element.find("value"); it != element.end())
                stored = it->get<std::string>();
            const int64_t time = element.at("updated_at").get<int64_t>();
            bool encrypted = false;
            if (auto it = element.find("encrypted"); it != element.end())
                encrypted = it->get<bool>();

            std::unique_ptr<SecureString> entryValue;
            if (encrypted) {
                auto sealed = hexToByteArray(stored.c_str(), static_cast<int32_t>(stored.size()), false);
                auto plain = Crypto::decrypt(sealed->data, sealed->length, keyData, keyLength, itemUuid.c_str(), false);
                if (plain && plain->length > 0) {
                    entryValue = makeSecureString(nullptr);
                    entryValue->assign(reinterpret_cast<const char*>(plain->data), static_cast<size_t>(plain->length));
                    KLOG(LogDebug, kTag) << "decrypted history for item uuid:" << itemUuid
                                         << "key size is:" << keyLength;
                } else {
                    KLOG(LogDebug, kTag) << "failed to decrypt history << " << stored << " for item uuid:" << itemUuid
                                         << "key size is:" << keyLength;
                }
            }
            if (!entryValue)
                entryValue = makeSecureString(stored.c_str());
            history.push_back(std::make_unique<FieldHistoryEntry>(std::move(entryValue), time));
        }
    } catch (const std::exception& e) {
        KLOG(LogDebug, kTag) << "History bug: " << e.what();
    }
}

std::unique_ptr<SecureString> ItemField::writeHistoryToJSON(const SecureMemory::ByteArray* itemKey) const
{
    const void* keyData = itemKey ? itemKey->data : nullptr;
    const int32_t keyLength = itemKey ? itemKey->length : 0;
    nlohmann::json array = nlohmann::json::array();
    for (const auto& entry : history) {
        auto sealed = Crypto::encrypt(entry->value->data(), static_cast<int32_t>(entry->value->size()), keyData,
                                      keyLength, itemUuid.c_str());
        // An entry that cannot be sealed is left out, so no value is written as plain text.
        if (!sealed || sealed->length <= 0)
            continue;
        array.push_back({{"value", sealed->toHex()}, {"updated_at", entry->updatedAt}, {"encrypted", true}});
    }
    if (array.empty())
        return makeSecureString("");
    // Compact output. The replace handler substitutes invalid UTF-8, where the default one would
    // throw.
    const std::string json = array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return makeSecureString(json.c_str());
}

void ItemField::readExtraJSON(const std::string& text)
{
    if (text.empty())
        return;
    // With exceptions off, broken text gives a discarded value, which fails the object test and
    // leaves the flag unchanged. Only an object without the key clears it.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object())
        return;
    auto it = j.find("is_vault_password");
    if (it == j.end())
        vaultPassword = false;
    else if (it->is_boolean())
        vaultPassword = it->get<bool>();
}

// A cleared flag gives "", not a JSON false. readExtraJSON ignores empty text, so reading it back
// relies on the flag's default of false.
std::string ItemField::extraJSON() const
{
    if (!vaultPassword)
        return {};
    return nlohmann::json{{"is_vault_password", true}}.dump();
}

std::string ItemField::toDebugString() const
{
    std::ostringstream out;
    out << "UID: " << uid << " Type: " << type << " Label: " << label << " Deleted: " << deleted
        << " UpdatedAt: " << updatedAt << " Value UpdatedAt: " << valueUpdatedAt << " Order: " << order
        << " Sensitive: " << sensitive << " Expiry: " << expiry;
    for (const auto& entry : history)
        out << " History: UpdateTime: " << entry->updatedAt;
    return out.str();
}

} // namespace Kelvra
