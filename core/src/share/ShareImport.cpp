/*
 * Turns shared JSON objects into items and stores them, either as new items or merged into the one
 * with the same uuid. An import checks the selection, parses the object, settles the icon, stores
 * the item and then its attachments. The icon must come before storing, since the item is moved
 * away there, and attachments after it, since only then is the final uuid known. Rebuilding on a
 * template and merging both empty the field list of the item they read from.
 */
#include "share/ShareImport.h"

#include "notify/ServiceHooks.h"
#include "records/IconManager.h"
#include "records/Item.h"
#include "records/Template.h"
#include "records/TemplateCatalog.h"
#include "share/ShareValues.h"
#include "utils/Clock.h"
#include "utils/Hex.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Random.h"
#include "utils/Uuid.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <cctype>
#include <cstdlib>

namespace Kelvra {
namespace ShareImport {

namespace {

// Checks the form alone: 36 characters, dashes at positions 8, 13, 18 and 23, hex digits of either
// case elsewhere. Version and variant digits are not examined.
bool isUuidText(const std::string& uuid)
{
    if (uuid.size() != 36)
        return false;
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast is needed because isxdigit is undefined for negative char values, which bytes
        // above 127 can be.
        if (dash != (uuid[i] == '-') || (!dash && !std::isxdigit(static_cast<unsigned char>(uuid[i]))))
            return false;
    }
    return true;
}

// A uid as decimal text (leading blanks and sign allowed) or number; -1 for none.
std::int32_t uidOf(const nlohmann::json& object)
{
    const auto it = object.find("uid");
    if (it == object.end())
        return -1;
    if (it->is_number_integer())
        return it->get<std::int32_t>();
    if (it->is_string()) {
        const std::string value = it->get<std::string>();
        char* end = nullptr;
        const long parsed = std::strtol(value.c_str(), &end, 10);
        // An end equal to the start means that no digit was read. Text after the number is
        // ignored: " 12abc" gives 12 and "abc" gives -1. The range test keeps the cast below from
        // changing the value.
        if (end == value.c_str() || parsed < INT32_MIN || parsed > INT32_MAX)
            return -1;
        return static_cast<std::int32_t>(parsed);
    }
    return -1;
}

// One field object of a shared item; null without a "label".
std::unique_ptr<ItemField> fieldFromJSON(const nlohmann::json& object, const std::string& itemUuid,
                                         const std::string& templateType)
{
    if (!object.is_object() || !object.contains("label") || object.at("label").is_null())
        return nullptr;
    const std::int64_t now = currentTimeSeconds();
    const std::int32_t uid = uidOf(object);
    std::string label = text(object, "label", "");
    // An empty label means the template's label, so one that merely repeats it is not kept as a
    // label of the field's own.
    if (uid != -1 && label == TemplateCatalog::instance().labelForField(templateType, uid))
        label.clear();
    const std::string value = text(object, "value", "");
    // Missing times count as now, which matters in a merge: such a field is newer than a stored
    // one with an earlier time and replaces its value.
    auto field = std::make_unique<ItemField>(
        itemUuid, uid, label, text(object, "type", "text"), makeSecureString(value.c_str()), 0,
        static_cast<std::int32_t>(number(object, "sensitive", 0)),
        static_cast<std::int32_t>(number(object, "historical", 1)), number(object, "updated_at", now),
        number(object, "value_updated_at", now), 0, 0, number(object, "expiry", 0), 0);
    const auto history = object.find("history");
    if (history != object.end() && history->is_array()) {
        for (const auto& entry : *history) {
            // A history entry without a text value or a time is left out, and the field itself is
            // still accepted.
            if (!entry.is_object() || !entry.contains("value") || !entry.at("value").is_string() ||
                !entry.contains("updated_at") || entry.at("updated_at").is_null())
                continue;
            field->addHistory(std::make_unique<FieldHistoryEntry>(
                makeSecureString(entry.at("value").get<std::string>().c_str()), number(entry, "updated_at", 0)));
        }
    }
    return field;
}

// A random uid of the range of fields the user adds that no field of the item has.
std::int32_t unusedUid(const Item& item)
{
    // Draws again until a uid is free, so it would not return if the whole range were taken.
    for (;;) {
        const auto uid = static_cast<std::int32_t>(5001 + randomUniform(4998));
        bool taken = false;
        for (const auto& field : item.fields)
            taken = taken || field->uid == uid;
        if (!taken)
            return uid;
    }
}

// Copies everything but the item uuid and the uid, which stay those of the target. Values are
// copied deeply, so callers may erase the source right afterwards. The source's value and its
// history values must not be null, as they are dereferenced. History entries are added to those
// the target has, and setting `changed` is left to the caller.
void copyFieldValues(const ItemField& from, ItemField& to)
{
    to.label = from.label;
    to.value = std::make_unique<SecureString>(*from.value);
    to.deleted = from.deleted;
    to.type = from.type;
    to.updatedAt = from.updatedAt;
    to.valueUpdatedAt = from.valueUpdatedAt;
    to.sensitive = from.sensitive;
    to.order = from.order;
    to.historical = from.historical;
    to.expiry = from.expiry;
    to.excluded = from.excluded;
    for (const auto& entry : from.history)
        to.addHistory(
            std::make_unique<FieldHistoryEntry>(std::make_unique<SecureString>(*entry->value), entry->updatedAt));
}

std::unique_ptr<Item> shaped(std::unique_ptr<Item> item)
{
    auto rebuilt = rebuildItemOnTemplate(item->templateType, *item);
    // An unknown template gives null before any field has been moved, so the original item is
    // still whole and is used as it is.
    std::unique_ptr<Item> result = rebuilt ? std::move(rebuilt) : std::move(item);
    result->makeSubtitle();
    result->trashed = 0;
    result->archived = 0;
    return result;
}

} // namespace

// Null when the object has no text title or its uuid is malformed. Other missing keys take
// defaults, and a field that cannot be read is dropped without failing the item.
std::unique_ptr<Item> parseItemJSON(const nlohmann::json& object, const std::string& vaultUuid)
{
    if (!object.is_object() || !object.contains("title") || !object.at("title").is_string())
        return nullptr;
    // A uuid from a share becomes the stored item's uuid: only UUID texts pass.
    std::string uuid = text(object, "uuid", newUuidString());
    if (!isUuidText(uuid))
        return nullptr;
    // One time fills all three time arguments of the item. Without "updated_at" it is now, so the
    // item then wins a merge against older stored data.
    const std::int64_t updated = number(object, "updated_at", currentTimeSeconds());
    Icon icon;
    const auto iconIt = object.find("icon");
    if (iconIt != object.end() && iconIt->is_object() && !iconIt->empty())
        icon = Icon::fromJSONString(compactJson(*iconIt));
    const std::string templateType = text(object, "template_type", "misc.other");
    auto item =
        std::make_unique<Item>(uuid, vaultUuid, updated, updated, updated, object.at("title").get<std::string>(),
                               text(object, "subtitle", ""), makeSecureString(text(object, "note", "").c_str()), icon,
                               static_cast<std::int32_t>(number(object, "favorite", 0)), 0, 0,
                               static_cast<std::int32_t>(number(object, "auto_submit", 1)),
                               text(object, "category", "misc"), templateType, 0, 0, 0);
    const auto fields = object.find("fields");
    if (fields != object.end() && fields->is_array()) {
        for (const auto& entry : *fields) {
            auto field = fieldFromJSON(entry, uuid, templateType);
            if (!field)
                continue;
            // The uid is drawn before the field is added. Since each field is appended before the
            // next one is read, two fields without a uid get different ones.
            if (field->uid == -1)
                field->uid = unusedUid(*item);
            item->fields.push_back(std::move(field));
        }
    }
    return item;
}

// Gives the item one field per template field, in template order, followed by the fields the
// template does not know. With template uids 1, 2, 3 and item uids 7, 2 the result is 1, 2, 3, 7,
// where 1 and 3 are as the template made them. The fields are taken out of `item`, which is left
// without any; on null it is untouched.
std::unique_ptr<Item> rebuildItemOnTemplate(const std::string& templateType, Item& item)
{
    const auto shape = TemplateCatalog::instance().getTemplate(templateType);
    if (!shape)
        return nullptr;
    // The item's own times become now, while matched and leftover fields keep the times they came
    // with.
    const std::int64_t now = currentTimeSeconds();
    auto rebuilt = std::make_unique<Item>(
        item.uuid, item.vaultUuid, now, now, now, item.title, item.subtitle,
        item.getNote() ? std::make_unique<SecureString>(*item.getNote()) : makeSecureString(nullptr), item.icon,
        item.favorite, 0, 0, item.autoSubmit, item.category, templateType, 0, 0, 0);
    for (const auto& templateField : shape->fields) {
        auto field = std::make_unique<ItemField>(templateField, item.uuid);
        // Cleared so that the template's label applies; a matching field brings its own label back
        // through copyFieldValues.
        field->label.clear();
        for (auto it = item.fields.begin(); it != item.fields.end(); ++it) {
            if ((*it)->uid != field->uid)
                continue;
            copyFieldValues(**it, *field);
            // Removing the match leaves only unknown fields for the loop below. The erase
            // invalidates the iterator, so the break has to follow at once.
            item.fields.erase(it);
            break;
        }
        rebuilt->fields.push_back(std::move(field));
    }
    for (auto& left : item.fields)
        rebuilt->fields.push_back(std::move(left));
    item.fields.clear();
    rebuilt->makeSubtitle();
    return rebuilt;
}

// The newer side wins, decided once for the item's own data and again for each field. With
// incoming data at 200 against 100 the title is replaced, while a field at 50 against 80 stays.
// Equal times keep what is stored. The subtitle is not touched, so the caller has to rebuild it.
void mergeSharedItem(Item& incoming, Item& existing)
{
    if (incoming.metaUpdatedAt > existing.metaUpdatedAt) {
        existing.title = incoming.title;
        existing.category = incoming.category;
        existing.icon = incoming.icon;
        existing.favorite = incoming.favorite;
        existing.autoSubmit = incoming.autoSubmit;
        existing.setNote(incoming.getNote() ? std::make_unique<SecureString>(*incoming.getNote())
                                            : makeSecureString(nullptr));
    }
    for (auto& field : existing.fields) {
        for (auto it = incoming.fields.begin(); it != incoming.fields.end(); ++it) {
            if ((*it)->uid != field->uid)
                continue;
            if ((*it)->updatedAt > field->updatedAt) {
                copyFieldValues(**it, *field);
                field->changed = true;
            }
            // Erased whether it won or lost. Otherwise an older field would remain in the list and
            // be appended below as a second field with the same uid.
            incoming.fields.erase(it);
            break;
        }
    }
    for (auto& left : incoming.fields) {
        left->changed = true;
        existing.fields.push_back(std::move(left));
    }
    incoming.fields.clear();
}

bool addOrMergeSharedItem(std::unique_ptr<Item> item, Vault& vault, bool addDuplicate, std::string* storedUuid)
{
    // Held until the function returns, so lookup, purge and write see the same vault state; the
    // hooks run under it too.
    auto guard = vault.lock();
    ItemManager* items = vault.itemManager();
    if (!items || !item)
        return false;
    // Field values from another installation may carry the swapped columns.
    items->markSwapRepairPending();
    auto& hooks = serviceHooks();
    auto existing = items->getItemByUuid(item->uuid);
    // A deleted row is replaced whatever add-duplicate says: a new item under
    // its uuid would collide with it.
    const bool replacesDeleted = existing && existing->deleted;
    // Three cases add an item: an unknown uuid is kept, a deleted row is purged and its uuid
    // reused, and a live item with addDuplicate gets a copy under a new uuid. A live item without
    // addDuplicate is merged further down.
    if (!existing || replacesDeleted || addDuplicate) {
        if (replacesDeleted && !items->purgeItem(item->uuid))
            return false;
        // The new uuid must be set before shaped runs, because the template fields are created
        // with the item's uuid.
        if (existing && !replacesDeleted)
            item->setUuid(newUuidString());
        auto added = shaped(std::move(item));
        // The times from the share could be older than the deletion, so the replacement and its
        // fields are dated now.
        if (replacesDeleted) {
            const std::int64_t now = currentTimeSeconds();
            added->metaUpdatedAt = now;
            added->fieldUpdatedAt = now;
            for (auto& field : added->fields)
                field->updatedAt = now;
        }
        // All fields are new to the vault here, whereas a merge marks only those it replaced or
        // added.
        for (auto& field : added->fields)
            field->changed = true;
        // Copied first, because the move below leaves `added` null.
        const std::string uuid = added->uuid;
        if (!vault.addItem(std::move(added)))
            return false;
        // Filled only after the item is stored. For a duplicate it differs from the uuid in the
        // share, so attachments must use this one.
        if (storedUuid)
            *storedUuid = uuid;
        callHook(hooks.notifyItemAdded, "notifyItemAdded", uuid, vault);
        return true;
    }
    auto current = items->getItem(item->uuid);
    if (!current)
        return false;
    // Read before the flag is cleared below, since it decides between the restored and the changed
    // notice.
    const bool wasTrashed = current->trashed != 0;
    mergeSharedItem(*item, *current);
    current->makeSubtitle();
    // A merge also brings the item back from the trash and the archive.
    current->trashed = 0;
    current->archived = 0;
    const std::string uuid = current->uuid;
    if (!vault.updateItem(std::move(current)))
        return false;
    if (storedUuid)
        *storedUuid = uuid;
    if (wasTrashed)
        callHook(hooks.notifyItemRestored, "notifyItemRestored", uuid, vault);
    else
        callHook(hooks.notifyItemChanged, "notifyItemChanged", uuid, vault);
    return true;
}

bool importSharedItem(const nlohmann::json& object, const nlohmann::json& selection, Vault& vault)
{
    const std::string uuid = text(object, "uuid", "");
    const nlohmann::json* chosen = nullptr;
    if (selection.is_array()) {
        // There is no break, so the last selection entry with this uuid decides.
        for (const auto& entry : selection)
            if (entry.is_object() && text(entry, "uuid", "") == uuid)
                chosen = &entry;
    }
    // An item that was not selected counts as success, which lets importShareFromFile go on to the
    // next entry of a card. A selection that is no array therefore imports nothing and still
    // returns true.
    if (!chosen)
        return true;
    const auto duplicate = chosen->find("addDuplicate");
    const bool addDuplicate = duplicate != chosen->end() && duplicate->is_boolean() && duplicate->get<bool>();
    auto item = parseItemJSON(object, vault.getUUID());
    if (!item) {
        KLOG(LogDebug, "ShareHelper") << "shared item refused: no title, or a uuid that is no UUID text";
        return false;
    }
    const auto customIcon = object.find("custom-icon");
    const bool hasIcon = customIcon != object.end() && customIcon->is_object();
    // Without its image a custom icon would be a reference this vault may not be able to resolve,
    // so the item gets a built-in one.
    if (item->icon.type == Icon::Custom && !hasIcon) {
        item->icon.type = Icon::BuiltIn;
        item->icon.uuid.clear();
    }
    bool iconStored = true;
    if (hasIcon) {
        iconStored = importSharedIcon(*customIcon, *item, vault);
        // A failed icon does not stop the item: it is stored with a built-in icon, and the failure
        // shows only in the return value.
        if (!iconStored && item->icon.type == Icon::Custom) {
            item->icon.type = Icon::BuiltIn;
            item->icon.uuid.clear();
        }
    }
    std::string storedUuid;
    const bool stored = addOrMergeSharedItem(std::move(item), vault, addDuplicate, &storedUuid);
    // Attachments follow only a stored item: they would belong to nothing else.
    const auto attachments = object.find("attachments");
    bool attachmentsStored = true;
    // The test of `stored` comes first because storedUuid is empty until the item is in the vault.
    // A missing or empty list counts as success.
    if (attachments != object.end() && attachments->is_array() && !attachments->empty())
        attachmentsStored = stored && importSharedAttachments(*attachments, storedUuid, addDuplicate, vault);
    // False can also mean that the item is in the vault but its icon or attachments are not; the
    // stored item is not taken back.
    return stored && attachmentsStored && iconStored;
}

} // namespace ShareImport
} // namespace Kelvra
