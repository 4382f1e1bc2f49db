// Items, fields, field history and tags of an import document as records.
#include "import/ImportValues.h"
#include "import/Importer.h"

#include "records/FieldHistoryEntry.h"
#include "records/Folder.h"
#include "records/Item.h"
#include "records/ItemFieldTypes.h"
#include "records/Template.h"
#include "records/TemplateCatalog.h"
#include "utils/Clock.h"
#include "utils/Log.h"
#include "utils/Uuid.h"

#include <vector>

namespace Kelvra {

using json = nlohmann::json;
using namespace ImportValues;

namespace {

constexpr const char* kTag = "Importer";
// Also serves as the mark for "no icon given" when an item has a template.
constexpr const char* kDefaultIconFile = "misc/login";

// The label a template field shows comes from the catalogue; a copy of it is not stored.
std::string storedLabel(const std::string& label, const std::string& templateType, std::optional<int32_t> uid)
{
    // Without a uid there is no template field to compare with, so the label is kept as it came.
    if (uid && !label.empty() && label == TemplateCatalog::instance().labelForField(templateType, *uid))
        return std::string();
    return label;
}

Icon iconOf(const json& object)
{
    const auto it = object.find("icon");
    // An empty object or array counts as no icon, just like null or a missing key.
    if (it == object.end() || it->is_null() || ((it->is_object() || it->is_array()) && it->empty()))
        return Icon(Icon::BuiltIn, kDefaultIconFile);
    // The replace handler swaps invalid UTF-8 for the replacement character; by default dump()
    // would throw on it.
    return Icon::fromJSONString(it->dump(-1, ' ', false, json::error_handler_t::replace));
}

// The entries of an array, or the member values of an object.
std::vector<const json*> entriesOf(const json& value)
{
    // The pointers lead into the given value, so it must outlive the list. A scalar yields no
    // entries.
    std::vector<const json*> entries;
    if (value.is_array() || value.is_object())
        for (const auto& entry : value)
            entries.push_back(&entry);
    return entries;
}

// One field entry of an item with a built-in template, read whole before anything is applied.
struct FieldEntry {
    std::optional<int32_t> uid;
    // These flags tell a given value from a default, so that an entry changes only those
    // attributes of an existing field that it names.
    bool hasLabel, hasType, hasSensitive, hasUpdated, hasValueUpdated, hasExpiry, hasHistorical;
    std::string label, value, type;
    int32_t sensitive, historical;
    int64_t updatedAt, valueUpdatedAt, expiry;
    // Borrowed from the import document; null when the entry has no history key.
    const json* history = nullptr;

    // All conversions happen here, so an exception over a value of the wrong kind leaves the item
    // untouched.
    FieldEntry(const json& field, int64_t now)
        : uid(ImportValues::uid(field)), hasLabel(has(field, "label")), hasType(has(field, "type")),
          hasSensitive(has(field, "sensitive")), hasUpdated(has(field, "updated_at")),
          hasValueUpdated(has(field, "value_updated_at")), hasExpiry(has(field, "expiry")),
          hasHistorical(has(field, "historical")), label(text(field, "label", "")), value(text(field, "value", "")),
          type(text(field, "type", "text")), sensitive(integer(field, "sensitive", 0)),
          historical(integer(field, "historical", 1)), updatedAt(time64(field, "updated_at", now)),
          valueUpdatedAt(time64(field, "value_updated_at", now)), expiry(time64(field, "expiry", 0))
    {
        const auto it = field.find("history");
        if (it != field.end())
            history = &*it;
    }
};

void addNewField(Item& item, const FieldEntry& entry, int32_t uid)
{
    // The order is one above the item's highest, which puts the new field after those already
    // present.
    auto field = std::make_unique<ItemField>(item.uuid, uid, entry.label, entry.type, secure(entry.value), 0,
                                             entry.sensitive, entry.historical, entry.updatedAt, entry.valueUpdatedAt,
                                             item.getMaxFieldOrder() + 1, 0, entry.expiry, 0);
    field->changed = true;
    if (entry.history)
        applyFieldHistoryJSON(*entry.history, *field);
    item.fields.push_back(std::move(field));
}

// Handles three cases: an entry without a uid becomes a new field with a generated one, a uid the
// item lacks becomes a new field under that uid, and a known uid updates the template's field in
// place.
void applyTemplateField(Item& item, const FieldEntry& read)
{
    // A copy, because the label may be blanked below while the caller's entry is const.
    FieldEntry entry = read;
    if (!entry.uid) {
        addNewField(item, entry, item.generateFieldUid(false));
        return;
    }
    entry.label = storedLabel(entry.label, item.templateType, entry.uid);
    ItemField& existing = item.getFieldByUid(*entry.uid);
    if (!existing.isValid()) {
        addNewField(item, entry, *entry.uid);
        return;
    }
    // Unlike the attributes below, the value is replaced without a check, so an entry that names
    // no value leaves the field empty.
    existing.value = secure(entry.value);
    if (entry.hasLabel)
        existing.label = entry.label;
    // An unknown type is ignored and the field keeps the one from the template.
    if (entry.hasType && isItemFieldType(entry.type))
        existing.type = entry.type;
    if (entry.hasSensitive)
        existing.sensitive = entry.sensitive;
    if (entry.hasUpdated)
        existing.updatedAt = entry.updatedAt;
    if (entry.hasValueUpdated)
        existing.valueUpdatedAt = entry.valueUpdatedAt;
    if (entry.hasExpiry)
        existing.expiry = entry.expiry;
    if (entry.hasHistorical)
        existing.historical = entry.historical;
    existing.changed = true;
    if (entry.history)
        applyFieldHistoryJSON(*entry.history, existing);
}

} // namespace

// Adds to the history the field already has, in document order. Malformed entries are passed over
// one by one, and a history that is no array changes nothing.
void applyFieldHistoryJSON(const json& history, ItemField& field)
{
    if (!history.is_array())
        return;
    for (const auto& entry : history) {
        if (!entry.is_object())
            continue;
        const auto value = entry.find("value");
        const auto updated = entry.find("updated_at");
        // These checks are what let both get() calls below run without a type error. A fractional
        // time is accepted and truncated, so 12.9 becomes 12.
        if (value == entry.end() || !value->is_string() || updated == entry.end() || !updated->is_number())
            continue;
        field.history.push_back(
            std::make_unique<FieldHistoryEntry>(secure(value->get<std::string>()), updated->get<int64_t>()));
    }
}

// Makes a field for an item without a known template. A null result means the entry is to be
// skipped, which happens for a null entry and for a missing or null label.
std::unique_ptr<ItemField> fieldFromImportJSON(const json& object, const std::string& itemUuid,
                                               const std::string& templateType)
{
    if (object.is_null())
        return nullptr;
    if (!object.is_object())
        wrongKind(object, "a field entry");
    const auto label = object.find("label");
    if (label == object.end() || label->is_null())
        return nullptr;
    const int64_t now = currentTimeSeconds();
    const std::optional<int32_t> uid = ImportValues::uid(object);
    // A uid of -1 marks an entry without one, and the order stays 0; itemFromImportJSON fills in
    // both. A label that is present but no string becomes empty, and the field is still kept.
    auto field = std::make_unique<ItemField>(
        itemUuid, uid.value_or(-1),
        storedLabel(label->is_string() ? label->get<std::string>() : std::string(), templateType, uid),
        text(object, "type", "text"), secure(text(object, "value", "")), 0, integer(object, "sensitive", 0),
        integer(object, "historical", 1), time64(object, "updated_at", now), time64(object, "value_updated_at", now), 0,
        0, time64(object, "expiry", 0), 0);
    field->changed = true;
    const auto history = object.find("history");
    if (history != object.end() && history->is_array())
        for (const auto& entry : *history) {
            if (!entry.is_object())
                continue;
            const auto value = entry.find("value");
            const auto updated = entry.find("updated_at");
            if (value == entry.end() || !value->is_string() || updated == entry.end() || updated->is_null())
                continue;
            field->history.push_back(
                std::make_unique<FieldHistoryEntry>(secure(value->get<std::string>()), updated->get<int64_t>()));
        }
    return field;
}

std::unique_ptr<Folder> folderFromImportJSON(const json& object)
{
    // The contains() check also protects the lookup below, since operator[] on a const object must
    // not be given a missing key.
    if (!object.is_object() || !object.contains("title"))
        return nullptr;
    // A title that is no string throws the library's type error here, whereas a missing or empty
    // one only yields null.
    const std::string title = object["title"].get<std::string>();
    if (title.empty())
        return nullptr;
    return std::make_unique<Folder>(text(object, "uuid", newUuidString()), title, text(object, "parent_uuid", ""),
                                    text(object, "icon", "1008"), time64(object, "updated_at", currentTimeSeconds()),
                                    false);
}

// Reads the values common to both paths first, then either lays the entries over a catalogue
// template or, when the type is unknown there, builds a plain item from the entries alone.
std::unique_ptr<Item> itemFromImportJSON(const json& object, const std::string& vaultUuid)
{
    if (!object.is_object())
        wrongKind(object, "an item entry");
    const int64_t now = currentTimeSeconds();
    const std::string uuid = text(object, "uuid", newUuidString());
    const std::string title = text(object, "title", "No Title");
    const std::string templateType = text(object, "template_type", "misc.other");
    const std::string category = text(object, "category", "misc");
    const std::string subtitle = text(object, "subtitle", "");
    const int32_t favorite = integer(object, "favorite", 0);
    const int64_t updatedAt = time64(object, "updated_at", now);
    const int32_t autoSubmit = integer(object, "auto_submit", 1);
    const std::string note = text(object, "note", "");
    const int32_t trashed = integer(object, "trashed", 0);
    // Read after updatedAt because it falls back to it: an item with an updated_at of 500 and no
    // createdAt counts as created at 500.
    const int64_t createdAt = time64(object, "createdAt", updatedAt);
    const Icon icon = iconOf(object);
    const auto fieldsAt = object.find("fields");
    // Points into the given object. "fields" may be an array or an object, whose keys are then
    // ignored.
    const std::vector<const json*> fields =
        fieldsAt == object.end() ? std::vector<const json*>() : entriesOf(*fieldsAt);

    if (const auto shape = TemplateCatalog::instance().getTemplate(templateType)) {
        auto item = std::make_unique<Item>(*shape, uuid, vaultUuid);
        // Has to run before the entries are applied, so that the labels they bring are kept.
        item->clearFieldLabels();
        item->title = title;
        item->category = category;
        item->favorite = favorite;
        item->autoSubmit = autoSubmit;
        item->subtitle = subtitle;
        item->createdAt = createdAt;
        item->trashed = trashed;
        // A custom icon (no file) replaces the template's; the default icon never does.
        if (icon.file != kDefaultIconFile)
            item->icon = icon;
        item->setNote(secure(note));
        for (const json* field : fields) {
            if (field->is_null())
                continue;
            // The try block surrounds a single entry, so a JSON error costs that field and not the
            // item or the fields after it.
            try {
                if (!field->is_object())
                    wrongKind(*field, "a field entry");
                applyTemplateField(*item, FieldEntry(*field, now));
            } catch (const json::exception& error) {
                KLOG(LogDebug, kTag) << "a field entry of the wrong form is left out: " << error.what();
            }
        }
        return item;
    }

    auto item = std::make_unique<Item>(uuid, vaultUuid, createdAt, updatedAt, updatedAt, title, subtitle, secure(note),
                                       icon, favorite, trashed, 0, autoSubmit, category, templateType, 0, 0, 0);
    int32_t position = 0;
    // No exception is caught on this path: a JSON error in one entry leaves the function, and no
    // item is returned.
    for (const json* entry : fields) {
        // Counted before the skip, so positions follow the document and may have gaps: if the
        // first of two entries is null, the second gets order 2.
        ++position;
        auto field = fieldFromImportJSON(*entry, item->uuid, templateType);
        if (!field)
            continue;
        // Asked of the item only now, when it already holds the fields of the entries before this
        // one.
        if (field->uid == -1)
            field->uid = item->generateFieldUid(false);
        field->order = position;
        item->fields.push_back(std::move(field));
    }
    return item;
}

} // namespace Kelvra
