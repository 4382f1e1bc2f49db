// New items and fields from their JSON records, and update records applied
// to stored items.
#include "codec/Parser.h"

#include "records/CatalogLabelSource.h"
#include "records/Icon.h"
#include "records/Item.h"
#include "records/ItemFieldTypes.h"
#include "utils/Clock.h"
#include "utils/Log.h"
#include "utils/MemoryCipher.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Kelvra {

namespace {

using nlohmann::json;

constexpr const char* kTag = "Parser";

// The record must be an object: anything else raises the library's type error.
const json::object_t& objectOf(const json& record) { return record.get_ref<const json::object_t&>(); }

// Null means the key is missing; a key holding JSON null gives a valid pointer, so callers that
// care must test is_null() too. The pointer refers into record and lasts only as long as record is
// alive and unmodified.
const json* member(const json& record, const char* key)
{
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

// On failure out is left untouched, so callers set the default beforehand and may ignore the
// result.
bool readString(const json& record, const char* key, std::string& out)
{
    const json* value = member(record, key);
    if (!value || !value->is_string())
        return false;
    out = value->get<std::string>();
    return true;
}

// Any JSON number, read as a whole number.
template <typename Int>
bool readNumber(const json& record, const char* key, Int& out)
{
    const json* value = member(record, key);
    if (!value || !value->is_number())
        return false;
    // The stored kind picks the getter, so whole numbers do not pass through double and lose
    // digits above 2^53. Fractions are cut: 3.7 becomes 3. As in readString, out is untouched on
    // failure.
    if (value->is_number_float())
        out = static_cast<Int>(value->get<double>());
    else if (value->is_number_unsigned())
        out = static_cast<Int>(value->get<uint64_t>());
    else
        out = static_cast<Int>(value->get<int64_t>());
    return true;
}

// A number as is, a boolean as 0 or 1, any other present non-null value as 0.
bool readSensitive(const json& record, int32_t& out)
{
    const json* value = member(record, "sensitive");
    // A missing key and an explicit null both mean "leave as it is".
    if (!value || value->is_null())
        return false;
    if (value->is_boolean())
        out = value->get<bool>() ? 1 : 0;
    else if (!readNumber(record, "sensitive", out))
        out = 0;
    return true;
}

bool endsWith(const std::string& text, char c) { return !text.empty() && text.back() == c; }

// Only a type that ends in '#', is not a known field type and does not start with '.' is refused.
// An unknown "abc" passes, and so does the empty string, because endsWith is false for it.
bool isAcceptedType(const std::string& type)
{
    return isItemFieldType(type) || (!type.empty() && type.front() == '.') || !endsWith(type, '#');
}

std::string normalisedTitle(std::string title)
{
    if (title.empty())
        title = "No Title";
    // Tabs and line breaks are removed, not replaced by spaces: "a\tb" becomes "ab".
    title.erase(std::remove(title.begin(), title.end(), '\t'), title.end());
    title.erase(std::remove(title.begin(), title.end(), '\n'), title.end());
    return title;
}

// Multi-line values keep their line breaks, and a password keeps every
// character it was given: dropping a tab from one would lock its owner out.
void normaliseValue(SecureString& value, const std::string& type)
{
    if (type == "multiline" || isPasswordFieldType(type))
        return;
    value.erase(std::remove(value.begin(), value.end(), '\t'), value.end());
    value.erase(std::remove(value.begin(), value.end(), '\n'), value.end());
}

std::unique_ptr<SecureString> decryptedValue(const std::string& text)
{
    // Empty text stands for an empty value and must not reach the cipher, because empty values are
    // written out unencrypted.
    if (text.empty())
        return makeSecureString(nullptr);
    return MemoryCipher::instance().decrypt(text);
}

bool sameText(const SecureString* current, const SecureString& candidate)
{
    // A missing value equals an empty one, so sending "" for a note or field that has none is not
    // an edit.
    if (!current)
        return candidate.empty();
    return *current == candidate;
}

// Stores a changed value, keeping the replaced one in the field's history
// (newest first) when the field keeps history and the old value was not empty.
void replaceValue(ItemField& field, std::unique_ptr<SecureString> value, int64_t now)
{
    // Uses the type the field has now. applyFieldElement stores a new type before the value for
    // this reason: a field just turned into "multiline" keeps its line breaks.
    normaliseValue(*value, field.type);
    std::unique_ptr<SecureString> old = std::move(field.value);
    field.value = std::move(value);
    // Read before the caller runs markFieldChanged, which overwrites updatedAt. The history entry
    // thus carries the field's time from before this edit; swapping the two calls would stamp it
    // with the new time.
    const int64_t previousUpdate = field.updatedAt;
    field.valueUpdatedAt = now;
    if (field.historical && old && !old->empty())
        field.addHistory(std::make_unique<FieldHistoryEntry>(std::move(old), previousUpdate));
}

bool matchesUid(const json& element, int32_t uid)
{
    // Raises the type error for an element that is not an object, so a malformed list is not
    // mistaken for one without a match. An object without a numeric uid simply does not match.
    objectOf(element);
    int32_t elementUid = 0;
    return readNumber(element, "item_field_uid", elementUid) && elementUid == uid;
}

// Call this after replaceValue, which still needs the old updatedAt. changed is only set to true,
// so findings from earlier fields survive.
void markFieldChanged(Item& item, ItemField& field, int64_t now, bool& changed)
{
    field.updatedAt = now;
    field.changed = true;
    item.fieldUpdatedAt = now;
    changed = true;
}

// True only when the key holds a number that differs from the member after conversion. With a
// member of 1, a sent 1.9 is cut to 1 and counts as unchanged.
template <typename Int>
bool applyNumber(const json& element, const char* key, Int& member)
{
    Int value{};
    if (!readNumber(element, key, value) || value == member)
        return false;
    member = value;
    return true;
}

// Applies one matching element to an existing field; false when its type is rejected.
bool applyFieldElement(const json& element, ItemField& field, const std::string& templateType, bool checkOnly,
                       int64_t now, bool& fieldChanged, std::string& error)
{
    std::string label;
    if (readString(element, "label", label)) {
        const std::string catalogue = catalogLabelForField(templateType, field.uid);
        // In check mode the label is compared but not stored, with an empty stored label standing
        // for the catalogue's. Only the label and "orde" steps look at checkOnly; the other
        // members are written in both modes.
        if (checkOnly) {
            if (field.label.empty() ? label != catalogue : label != field.label)
                fieldChanged = true;
        } else {
            // The catalogue's own label is stored as empty. If the catalogue says "Login" and the
            // field's label is empty, a sent "Login" is cleared and nothing changes, while a sent
            // "Mail" is stored.
            if (!catalogue.empty() && label == catalogue)
                label.clear();
            if (label != field.label) {
                KLOG(LogDebug, kTag) << "Label of field" << field.uid << "changed.";
                field.label = label;
                fieldChanged = true;
            }
        }
    }
    std::string type;
    if (readString(element, "type", type)) {
        if (!isAcceptedType(type)) {
            KLOG(LogDebug, kTag) << "invalid field type" << type;
            error = "invalid field type";
            // The label may already have been changed at this point. The caller copes by giving up
            // the whole item and returning null.
            return false;
        }
        if (type != field.type) {
            field.type = type;
            fieldChanged = true;
        }
    }
    std::string valueHex;
    if (readString(element, "value", valueHex)) {
        auto value = decryptedValue(valueHex);
        if (!sameText(field.value.get(), *value)) {
            replaceValue(field, std::move(value), now);
            fieldChanged = true;
        }
    }
    int32_t sensitive = 0;
    if (readSensitive(element, sensitive) && sensitive != field.sensitive) {
        field.sensitive = sensitive;
        fieldChanged = true;
    }
    // The call stands left of || on purpose: with fieldChanged first, short-circuiting would skip
    // the remaining updates after the first change.
    fieldChanged = applyNumber(element, "wearable", field.wearable) || fieldChanged;
    // A new position is neither stored nor reported in check mode, so reordering alone does not
    // count as an edit there.
    if (!checkOnly)
        fieldChanged = applyNumber(element, "orde", field.order) || fieldChanged;
    fieldChanged = applyNumber(element, "historical", field.historical) || fieldChanged;
    fieldChanged = applyNumber(element, "expiry", field.expiry) || fieldChanged;
    fieldChanged = applyNumber(element, "deleted", field.deleted) || fieldChanged;
    fieldChanged = applyNumber(element, "excluded", field.excluded) || fieldChanged;
    return true;
}

ItemField* findField(Item& item, const json& element)
{
    int32_t uid = 0;
    // An element without a numeric uid gives null as if it were new; parseItemFieldJSON then
    // refuses it, which makes addNewFields fail.
    if (!readNumber(element, "item_field_uid", uid))
        return nullptr;
    for (auto& field : item.fields)
        if (field->uid == uid)
            return field.get();
    return nullptr;
}

// Elements that name no field of the item become new fields; false when one fails.
bool addNewFields(Item& item, const json& fields, int64_t now, std::string& error, bool& changed)
{
    for (const auto& element : fields) {
        objectOf(element);
        // The search covers fields added earlier in this loop, so two elements with the same new
        // uid create one field, from the first. Deleted fields are found as well, which prevents a
        // second field under their uid.
        if (findField(item, element))
            continue;
        auto field = Parser::parseItemFieldJSON(element, item.uuid, now, item.templateType, error);
        // Fields added before the failure stay in the item, so the callers drop the item and
        // return null.
        if (!field)
            return false;
        field->changed = true;
        item.fields.push_back(std::move(field));
        item.fieldUpdatedAt = now;
        changed = true;
    }
    return true;
}

} // namespace

// Builds a field from one record, or returns null with error set when uid, label or order is
// missing or mistyped, or the type is refused. A record that is not an object throws instead.
// Optional members that are missing keep the presets below.
std::unique_ptr<ItemField> Parser::parseItemFieldJSON(const json& record, const std::string& itemUuid, int64_t time,
                                                      const std::string& templateType, std::string& error)
{
    objectOf(record);
    const json* uidValue = member(record, "item_field_uid");
    const json* labelValue = member(record, "label");
    const json* orderValue = member(record, "orde");
    if (!uidValue || uidValue->is_null() || !labelValue || labelValue->is_null() || !orderValue ||
        orderValue->is_null()) {
        error = "Uid or label or order is null";
        return nullptr;
    }
    if (!uidValue->is_number() || !labelValue->is_string() || !orderValue->is_number()) {
        error = "Uid is not a number or label is not a string or order is not a number";
        return nullptr;
    }
    int32_t uid = 0;
    int32_t order = 0;
    readNumber(record, "item_field_uid", uid);
    readNumber(record, "orde", order);
    std::string label = labelValue->get<std::string>();
    // Stored empty so that the field goes on following the catalogue; itemFieldToJSON fills the
    // label in again on output.
    if (label == catalogLabelForField(templateType, uid))
        label.clear();

    std::string type = "text";
    readString(record, "type", type);
    if (!isAcceptedType(type)) {
        error = "Field type:" + type + "is not valid.";
        return nullptr;
    }
    std::string valueHex;
    readString(record, "value", valueHex);
    int32_t sensitive = 0;
    readSensitive(record, sensitive);
    int32_t historical = 1;
    readNumber(record, "historical", historical);
    int64_t expiry = 0;
    readNumber(record, "expiry", expiry);
    int32_t excluded = 0;
    readNumber(record, "excluded", excluded);
    std::string formId;
    readString(record, "form_id", formId);
    bool vaultPassword = false;
    // Stricter than the other optional members: get<bool> throws for a present value that is not a
    // boolean, null included.
    if (const json* flag = member(record, "is_vault_password"))
        vaultPassword = flag->get<bool>();

    auto field = std::make_unique<ItemField>(itemUuid, uid, label, type, decryptedValue(valueHex), 0, sensitive,
                                             historical, time, time, order, 0, expiry, excluded);
    field->formId = formId;
    field->vaultPassword = vaultPassword;
    return field;
}

// Returns null only for a bad item header. A refused field is left out while the item is still
// returned, and error then holds that field's message, so callers must judge success by the
// pointer and not by error.
std::unique_ptr<Item> Parser::parseItemJSON(const json& record, std::string& error)
{
    objectOf(record);
    static const char* const kRequired[] = {"title", "uuid", "vault_uuid", "template", "category"};
    for (const char* key : kRequired) {
        const json* value = member(record, key);
        if (!value || value->is_null()) {
            error = "Title or UUId or Template type or category json is null";
            return nullptr;
        }
    }
    // Runs as a second pass so that member() is known to be non-null here and a missing key is
    // reported ahead of a mistyped one.
    for (const char* key : kRequired) {
        if (!member(record, key)->is_string()) {
            error = "Title or UUId or Template type or category json is not a string";
            return nullptr;
        }
    }
    // The const operator[] does not insert and requires the key to exist, which the two loops
    // above have ensured.
    const std::string uuid = record["uuid"].get<std::string>();
    const std::string templateType = record["template"].get<std::string>();
    int32_t favorite = 0;
    readNumber(record, "favorite", favorite);
    Icon icon;
    // An icon that is missing or not an object leaves the default-constructed one.
    if (const json* value = member(record, "icon"); value && value->is_object())
        icon = iconFromJSON(*value);
    int32_t autoSubmit = 1;
    readNumber(record, "auto_submit", autoSubmit);
    std::string noteHex;
    readString(record, "note", noteHex);

    // Read once, so the item and its fields share one timestamp.
    const int64_t now = currentTimeSeconds();
    auto item = std::make_unique<Item>(uuid, record["vault_uuid"].get<std::string>(), now, now, now,
                                       normalisedTitle(record["title"].get<std::string>()), std::string(),
                                       decryptedValue(noteHex), icon, favorite, 0, 0, autoSubmit,
                                       record["category"].get<std::string>(), templateType, 0, 0, 0);
    if (const json* fields = member(record, "fields"); fields && fields->is_array()) {
        for (const auto& element : *fields) {
            auto field = parseItemFieldJSON(element, uuid, now, templateType, error);
            if (field)
                item->fields.push_back(std::move(field));
        }
    }
    // Runs after the fields have been added, so the subtitle is made from the complete item.
    item->makeSubtitle();
    return item;
}

// Takes ownership of the item, edits it in place and hands it back; on a refused field the item is
// destroyed and null returned. changed is set to true but not reset, so the caller must start it
// at false.
std::unique_ptr<Item> Parser::parseItemJSONForUpdate(std::unique_ptr<Item> item, const json& record, std::string& error,
                                                     bool& changed, bool checkOnly)
{
    objectOf(record);
    if (!item)
        return nullptr;
    // Two separate marks: metaMark moves metaUpdatedAt and reports a change, fieldTimeMark moves
    // fieldUpdatedAt. Title, icon and note set both; category, favorite and auto_submit set only
    // the first.
    bool metaMark = false;
    bool fieldTimeMark = false;
    std::string text;
    if (readString(record, "title", text)) {
        text = normalisedTitle(text);
        if (text != item->title) {
            item->title = text;
            metaMark = fieldTimeMark = true;
        }
    }
    if (readString(record, "category", text) && text != item->category) {
        item->category = text;
        metaMark = true;
    }
    // As in applyFieldElement, the call comes first so that an earlier change cannot skip it.
    metaMark = applyNumber(record, "favorite", item->favorite) || metaMark;
    if (const json* value = member(record, "icon"); value && value->is_object()) {
        const Icon icon = iconFromJSON(*value);
        // A new icon alone is an edit: the check must report it, or leaving the editor drops it unasked.
        if (!(icon == item->icon)) {
            item->icon = icon;
            metaMark = fieldTimeMark = true;
        }
    }
    metaMark = applyNumber(record, "auto_submit", item->autoSubmit) || metaMark;
    if (readString(record, "note", text)) {
        auto note = decryptedValue(text);
        if (!sameText(item->getNote(), *note)) {
            item->setNote(std::move(note));
            metaMark = fieldTimeMark = true;
        }
    }
    const int64_t now = currentTimeSeconds();
    if (metaMark) {
        changed = true;
        item->metaUpdatedAt = now;
    }
    if (fieldTimeMark)
        item->fieldUpdatedAt = now;

    const json* fields = member(record, "fields");
    // A record without a fields array leaves the fields alone, but an empty array matches none of
    // them and marks each one deleted.
    if (!fields || !fields->is_array())
        return item;

    // The array is taken as the full list of fields. Each stored field is compared with every
    // element, and if several carry its uid they are applied in order, so the last one wins.
    for (auto& field : item->fields) {
        bool matched = false;
        bool fieldChanged = false;
        for (const auto& element : *fields) {
            if (!matchesUid(element, field->uid))
                continue;
            matched = true;
            if (!applyFieldElement(element, *field, item->templateType, checkOnly, now, fieldChanged, error))
                return nullptr;
        }
        if (fieldChanged) {
            markFieldChanged(*item, *field, now, changed);
        } else if (!matched && !field->deleted) {
            // The field stays in the list with its deleted flag set. One that is already deleted
            // is passed over, so its times do not move on each update.
            field->deleted = 1;
            markFieldChanged(*item, *field, now, changed);
        }
    }
    if (!addNewFields(*item, *fields, now, error, changed))
        return nullptr;

    const std::string subtitle = item->subtitle;
    item->makeSubtitle();
    // A changed subtitle moves metaUpdatedAt but does not set changed, since it is derived and not
    // itself an edit.
    if (item->subtitle != subtitle)
        item->metaUpdatedAt = now;
    return item;
}

// The narrower update: existing fields take only a new value, and label, type and the other
// members in their elements are ignored. Elements with an unknown uid still become complete new
// fields. Ownership, null results and changed work as in parseItemJSONForUpdate.
std::unique_ptr<Item> Parser::parseItemFieldsJSONForUpdate(std::unique_ptr<Item> item, const json& record,
                                                           std::string& error, bool& changed)
{
    objectOf(record);
    if (!item)
        return nullptr;
    const json* fields = member(record, "fields");
    if (!fields || !fields->is_array())
        return item;
    const int64_t now = currentTimeSeconds();
    for (auto& field : item->fields) {
        bool matched = false;
        for (const auto& element : *fields) {
            if (!matchesUid(element, field->uid))
                continue;
            // Set before the value is read, so an element without a value still shows that its
            // field exists and keeps it from being deleted below.
            matched = true;
            std::string valueHex;
            if (!readString(element, "value", valueHex))
                continue;
            auto value = decryptedValue(valueHex);
            if (sameText(field->value.get(), *value))
                continue;
            replaceValue(*field, std::move(value), now);
            markFieldChanged(*item, *field, now, changed);
        }
        // Web-form fields the client no longer sends are gone from the page.
        if (!matched && field->uid >= 4000 && field->uid <= 4999) {
            field->deleted = 1;
            field->changed = true;
            item->fieldUpdatedAt = now;
            changed = true;
        }
    }
    // Runs after the loop, so the fields it adds are not tested for absence and do not have their
    // values applied twice.
    if (!addNewFields(*item, *fields, now, error, changed))
        return nullptr;
    return item;
}

} // namespace Kelvra
