// Item reads of ItemManager: whole items, single fields, keys and hashes.
#include "vault/ItemManager.h"

#include "audit/AuditUtils.h"
#include "db/ParamList.h"
#include "db/Statement.h"
#include "records/Item.h"
#include "records/ItemFieldTypes.h"
#include "utils/Crypto.h"
#include "utils/Hex.h"
#include "utils/Log.h"
#include "vault/ItemRows.h"
#include "vault/ItemTables.h"

#include <algorithm>

namespace Kelvra {

using namespace ItemTables;

namespace {

constexpr const char* kTag = "ItemManager";
// Among the reads here, lastError_ is set for an empty uuid and for a failed decryption, not for a
// failed statement or a missing row. Success does not clear it, so an older text can still be
// there after a good read.
constexpr const char* kEmptyUuid = "UUID can not be empty.";
constexpr const char* kCannotDecrypt = "field value of type password can not be decrypted.";

// The columns come in the order of the ItemRows::F_ indexes that fieldFromRow uses. As with the
// item queries, the condition is inserted unchanged and may end in an "order by".
std::string selectFields(const std::string& where)
{
    return "select " + ItemRows::fieldColumns() + " from " + TABLE_ITEMFIELD + " where " + where;
}

// Copies the bytes of the row straight into a SecureString, with no std::string in between. The
// result is not null even for a null or empty column; it then holds no text.
std::unique_ptr<SecureString> textAsSecure(const db::Statement& row, int column)
{
    auto text = makeSecureString(nullptr);
    if (row.bytes(column) > 0)
        text->assign(reinterpret_cast<const char*>(row.blob(column)), static_cast<size_t>(row.bytes(column)));
    return text;
}

// The plain value of a sealed hex text, or null when it cannot be opened: no
// key, a refused decryption, or a tag that does not verify (a tampered value
// must never read as an empty password).
std::unique_ptr<SecureString> openValue(const db::Statement& row, int column, const SecureMemory::ByteArray* key,
                                        const std::string& itemUuid)
{
    if (!key || key->length <= 0)
        return nullptr;
    // Both callers check that the column has bytes before they come here, so there is hex text to
    // read.
    const auto* hex = reinterpret_cast<const char*>(row.blob(column));
    auto sealed = hexToByteArray(hex, row.bytes(column), false);
    // The item uuid takes part in the decryption, so it has to be the uuid of the item that owns
    // the row.
    auto plain = Crypto::decrypt(sealed->data, sealed->length, key->data, key->length, itemUuid.c_str(), false);
    // Length 0 is a success: a sealed empty password opens to an empty SecureString, which stays
    // distinct from the null of a failure.
    if (!plain || plain->length < 0)
        return nullptr;
    auto value = makeSecureString(nullptr);
    value->assign(reinterpret_cast<const char*>(plain->data), static_cast<size_t>(plain->length));
    return value;
}

} // namespace

// Builds a field from a row that starts with the columns of ItemRows::fieldColumns; further
// columns after them do no harm. It returns null in one case, a password value that cannot be
// opened, and leaves the reason in lastError_. Callers pass the key of the item because the row
// does not contain it.
std::unique_ptr<ItemField> ItemManager::fieldFromRow(const db::Statement& row, const std::string& itemUuid,
                                                     const SecureMemory::ByteArray* key, bool withExtra)
{
    const std::string type = row.text(ItemRows::F_TYPE);
    std::unique_ptr<SecureString> value;
    // An empty password column was never sealed, so it takes the plain path and needs no key.
    if (isPasswordFieldType(type) && row.bytes(ItemRows::F_VALUE) > 0) {
        value = openValue(row, ItemRows::F_VALUE, key, itemUuid);
        if (!value) {
            lastError_ = kCannotDecrypt;
            KLOG(LogDebug, kTag) << kCannotDecrypt;
            return nullptr;
        }
    } else {
        value = textAsSecure(row, ItemRows::F_VALUE);
    }
    auto field = std::make_unique<ItemField>(
        itemUuid, row.integer(ItemRows::F_UID), row.text(ItemRows::F_LABEL), type, std::move(value),
        row.integer(ItemRows::F_DELETED), row.integer(ItemRows::F_SENSITIVE), row.integer(ItemRows::F_HISTORICAL),
        row.integer64(ItemRows::F_UPDATED_AT), row.integer64(ItemRows::F_VALUE_UPDATED_AT),
        row.integer(ItemRows::F_ORDER), row.integer(ItemRows::F_WEARABLE), row.integer64(ItemRows::F_EXPIRY),
        row.integer(ItemRows::F_EXCLUDED));
    field->strength = row.integer(ItemRows::F_STRENGTH);
    // The history is read with the same key as the value. The key may be null here, since fields
    // with plain or empty values get this far without one.
    field->readHistoryFromJSON(*textAsSecure(row, ItemRows::F_HISTORY), key);
    field->formId = row.text(ItemRows::F_FORM_ID);
    if (withExtra)
        field->readExtraJSON(row.text(ItemRows::F_EXTRA));
    return field;
}

// Reads the item row together with its key, then the fields that the mode selects, decrypting as
// it goes. Null means an empty uuid, a failed first query, no such item that is not deleted, or a
// password that cannot be opened.
std::unique_ptr<Item> ItemManager::loadItem(const std::string& uuid, FieldRead which)
{
    if (uuid.empty()) {
        lastError_ = kEmptyUuid;
        return nullptr;
    }
    std::unique_ptr<Item> item;
    // Declared outside the block because the key must outlive the statement it is read from: the
    // field loop below needs it.
    std::unique_ptr<SecureMemory::ByteArray> key;
    {
        // The columns are read by number below, so an insertion into this list shifts the numbers
        // after it; the note is 5 and the key is 16.
        db::Statement s(database_, std::string("select created_at,meta_updated_at,field_updated_at,title,subtitle,"
                                               "note,icon,favorite,trashed,deleted,auto_submit,category,template,"
                                               "wearable,usage_count,last_used,key from ") +
                                       TABLE_ITEM + " where uuid=? and deleted=0");
        if (!s || !s.bind(1, uuid)) {
            KLOG(LogDebug, kTag) << "Error while preparing query of getting item from database."
                                 << db::errorText(database_);
            return nullptr;
        }
        if (s.step() != db::Statement::Step::Row)
            return nullptr;
        item = std::make_unique<Item>(uuid, vaultUuid_, s.integer64(0), s.integer64(1), s.integer64(2), s.text(3),
                                      s.text(4), textAsSecure(s, 5), Icon::fromJSONString(s.text(6)), s.integer(7),
                                      s.integer(8), s.integer(9), s.integer(10), s.text(11), s.text(12), s.integer(13),
                                      s.integer(14), s.integer64(15));
        key = std::make_unique<SecureMemory::ByteArray>(s.bytes(16), false);
        // An item without a key keeps a byte array of length 0, which openValue refuses. Its other
        // fields can still be loaded.
        if (s.bytes(16) > 0)
            std::copy(s.blob(16), s.blob(16) + s.bytes(16), key->data);
    }

    // Fields marked deleted are not filtered out; they arrive with their deleted flag set. The
    // uuid is the first placeholder in every mode.
    std::string where = "item_uuid=?";
    if (which == FieldRead::Autofill)
        where = "(item_uuid=?) and (type=? or type=? or type=? or type=? or type=?)";
    else if (which == FieldRead::Wearable)
        where += " and wearable=1";
    db::Statement s(database_, selectFields(where + " order by orde"));
    bool bound = s && s.bind(1, uuid);
    if (bound && which == FieldRead::Autofill) {
        // The five types fill the placeholders 2 to 6. The list and the number of "type=?" terms
        // above must stay equal.
        int index = 2;
        for (const char* type : {"username", "email", "password", "url", "totp"})
            bound = bound && s.bind(index++, std::string(type));
    }
    if (!bound) {
        if (which == FieldRead::Wearable) {
            KLOG(LogDebug, kTag) << "Error while preparing query of getting item fields in: "
                                 << "Kelvra::ItemManager::getItemForWearable"
                                 << " from database." << db::errorText(database_);
        } else
            KLOG(LogDebug, kTag) << "Error while preparing query of getting item fields from database."
                                 << db::errorText(database_);
        // A failed field query still returns the item, with no fields, in contrast to the null for
        // a failed decryption.
        return item;
    }
    const bool withExtra = which != FieldRead::Wearable;
    while (s.step() == db::Statement::Step::Row) {
        auto field = fieldFromRow(s, uuid, key.get(), withExtra);
        if (!field)
            return nullptr; // never a partly decrypted item
        item->fields.push_back(std::move(field));
    }
    return item;
}

std::unique_ptr<Item> ItemManager::getItem(const std::string& uuid) { return loadItem(uuid, FieldRead::All); }

std::unique_ptr<Item> ItemManager::getItemForAutofill(const std::string& uuid)
{
    return loadItem(uuid, FieldRead::Autofill);
}

std::unique_ptr<Item> ItemManager::getItemForWearable(const std::string& uuid)
{
    return loadItem(uuid, FieldRead::Wearable);
}

// Finds the meta data of an item in any state, since neither deleted nor trashed is tested;
// loadItem, by contrast, does not find deleted items.
std::unique_ptr<ItemMeta> ItemManager::getItemByUuid(const std::string& uuid)
{
    if (uuid.empty()) {
        lastError_ = kEmptyUuid;
        return nullptr;
    }
    auto items = queryItems("select " + ItemRows::metaColumns() + " from " + TABLE_ITEM + " where uuid=?",
                            [&](db::Statement& s) { return s.bind(1, uuid); });
    if (items.empty())
        return nullptr;
    // The list owns the item, so it is moved out before the list goes away.
    return std::move(items.front());
}

// Returns the fields with the given numbers in field order, not in the order of uids. Numbers
// without a field are skipped. A number repeated within one chunk gives one field, but repeats
// that fall into different chunks give one each.
ItemManager::FieldList ItemManager::getSelectedItemFields(const std::string& uuid, const std::vector<int32_t>& uids)
{
    FieldList fields;
    if (uuid.empty()) {
        lastError_ = kEmptyUuid;
        return fields;
    }
    if (uids.empty())
        return fields;
    // One key serves all chunks because all the fields belong to one item. If it is null, plain
    // fields still load and the first filled password stops the read.
    auto key = getItemKey(uuid);
    bool stopped = false;
    // One parameter is held back for the item uuid, which takes place 1 in each chunk; the field
    // numbers start at 2.
    db::forEachChunk(uids, db::kMaxBoundParameters - 1, [&](auto first, auto last) {
        db::Statement s(database_,
                        selectFields("item_uuid=? and item_field_uid in ( " +
                                     db::placeholders(static_cast<size_t>(last - first)) + " ) order by orde"));
        bool bound = s && s.bind(1, uuid);
        int index = 2;
        for (auto it = first; bound && it != last; ++it)
            bound = s.bind(index++, *it);
        if (!bound) {
            KLOG(LogDebug, kTag) << "Error while preparing query of getting selected item fields from database."
                                 << db::errorText(database_);
            return false;
        }
        while (s.step() == db::Statement::Step::Row) {
            auto field = fieldFromRow(s, uuid, key.get(), true);
            if (!field) {
                // Marks a stop caused by a password that cannot be opened. The fields read so far
                // are then returned without the final sort, and lastError_ tells the caller that
                // the list is incomplete.
                stopped = true;
                return false;
            }
            fields.push_back(std::move(field));
        }
        return true;
    });
    // Chunks each come in order; the whole list must too.
    if (!stopped)
        std::stable_sort(fields.begin(), fields.end(),
                         [](const auto& a, const auto& b) { return a->order < b->order; });
    return fields;
}

// Empty values are ruled out in the SQL, so an empty field ahead of a filled one does not hide it.
// Null stands for a failed query, no such field or a password that cannot be opened; only the last
// sets lastError_.
std::unique_ptr<ItemField> ItemManager::getFirstFieldOfTypeInItem(const std::string& type, const std::string& uuid)
{
    db::Statement s(database_,
                    selectFields("item_uuid=? and type=? and value!='' and deleted=0 order by orde LIMIT(1)"));
    if (!s || !s.bind(1, uuid) || !s.bind(2, type)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting item fields in: "
                             << "Kelvra::ItemManager::getFirstFieldOfTypeInItem"
                             << "  from database." << db::errorText(database_);
        return nullptr;
    }
    if (s.step() != db::Statement::Step::Row)
        return nullptr;
    // The key is fetched only once a field is found, by a second statement that runs while the
    // first still stands on its row.
    auto key = getItemKey(uuid);
    return fieldFromRow(s, uuid, key.get(), false);
}

// Gives at most one field per item within a chunk. Items without a filled field of the type are
// missing, so the result does not run parallel to uuids and has to be matched by the item uuid of
// each field.
ItemManager::FieldList ItemManager::getFirstFieldOfTypeInItems(const std::string& type, const UuidList& uuids)
{
    FieldList fields;
    if (uuids.empty())
        return fields;
    db::forEachChunk(uuids, db::kMaxBoundParameters - 1, [&](auto first, auto last) {
        // A bare column beside min() takes its value from the row holding the minimum.
        db::Statement s(database_, "select " + ItemRows::fieldColumns() + ",min(orde) from " + TABLE_ITEMFIELD +
                                       " where item_uuid in (" + db::placeholders(static_cast<size_t>(last - first)) +
                                       ") and type=? and value!='' and deleted=0 group by item_uuid");
        // The type follows the uuids: with three of them, they take 1 to 3 and the type takes 4.
        // The one parameter held back from the chunk size is this one.
        const int typeIndex = static_cast<int>(last - first) + 1;
        if (!s || !db::bindTexts(s, 1, first, last) || !s.bind(typeIndex, type)) {
            KLOG(LogDebug, kTag) << "Error while preparing query of getting item fields: "
                                 << "Kelvra::ItemManager::getFirstFieldOfTypeInItems"
                                 << "  from database." << db::errorText(database_);
            return false;
        }
        while (s.step() == db::Statement::Step::Row) {
            const std::string itemUuid = s.text(ItemRows::F_ITEM_UUID);
            // Each item has its own key, so it is read anew for each row, under the uuid found in
            // that row.
            auto key = getItemKey(itemUuid);
            auto field = fieldFromRow(s, itemUuid, key.get(), false);
            // A password that cannot be opened ends the chunk, and the fields gathered until then
            // are still returned.
            if (!field)
                return false;
            fields.push_back(std::move(field));
        }
        return true;
    });
    return fields;
}

// Null means a failed query or no such item, while an item without a key gives an array of length
// 0; openValue refuses both. The item state is not tested, so the key of a deleted item is found
// too.
std::unique_ptr<SecureMemory::ByteArray> ItemManager::getItemKey(const std::string& uuid)
{
    db::Statement s(database_, std::string("select ") + COL_KEY + " from " + TABLE_ITEM + " where " + COL_UUID + "=?");
    if (!s || !s.bind(1, uuid) || s.step() != db::Statement::Step::Row)
        return nullptr;
    const int length = s.bytes(0);
    // The bytes are copied because those in the row belong to the statement, which ends with this
    // method.
    auto key = std::make_unique<SecureMemory::ByteArray>(length, false);
    if (length > 0)
        std::copy(s.blob(0), s.blob(0) + length, key->data);
    return key;
}

// Returns an empty string for an empty uuid, a failed query, a missing or deleted item and an item
// without form data alike; only the first of these sets lastError_.
std::string ItemManager::getItemFormData(const std::string& uuid)
{
    if (uuid.empty()) {
        lastError_ = kEmptyUuid;
        return {};
    }
    db::Statement s(database_,
                    std::string("select ") + COL_FORM_DATA + " from " + TABLE_ITEM + " where uuid=? and deleted=0");
    if (!s || !s.bind(1, uuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting item from database."
                             << db::errorText(database_);
        return {};
    }
    if (s.step() != db::Statement::Step::Row)
        return {};
    return s.text(0);
}

// Values are returned as stored, with no decryption, so a password type would give sealed hex. No
// order is asked for, so callers cannot rely on one.
std::vector<std::string> ItemManager::getFieldValuesForNonPasswordTypeInItem(const std::string& type,
                                                                             const std::string& uuid)
{
    std::vector<std::string> values;
    db::Statement s(database_, std::string("SELECT value FROM ") + TABLE_ITEMFIELD +
                                   " where item_uuid=? and type=? and deleted=0;");
    if (!s || !s.bind(1, uuid) || !s.bind(2, type)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getFieldValuesForNonPasswordTypeInItem items ";
        return values;
    }
    while (s.step() == db::Statement::Step::Row) {
        std::string value = s.text(0);
        if (!value.empty())
            values.push_back(std::move(value));
    }
    return values;
}

// Reads the stored hash column, so no key is needed. Null means a failed query or no such field; a
// field without a hash gives an empty SecureString instead.
std::unique_ptr<SecureString> ItemManager::getHashOfPasswordFieldOfItem(const std::string& uuid, int32_t uid)
{
    db::Statement s(database_, std::string("select hash from ") + TABLE_ITEMFIELD +
                                   " where deleted=0 and item_uuid=? and item_field_uid=?");
    if (!s || !s.bind(1, uuid) || !s.bind(2, uid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getHashOfPasswordFieldOfItem items "
                             << db::errorText(database_);
        return nullptr;
    }
    if (s.step() != db::Statement::Step::Row)
        return nullptr;
    return textAsSecure(s, 0);
}

// Computes the hash from the password itself, unlike getHashOfPasswordFieldOfItem, which reads a
// stored one, and therefore needs the item key. The field type is not checked, so uid must name a
// password field: any other value would be taken for sealed hex.
std::unique_ptr<SecureString> ItemManager::getArgonHashOfPasswordFieldOfItem(const std::string& uuid, int32_t uid)
{
    auto key = getItemKey(uuid);
    db::Statement s(database_, std::string("SELECT value FROM ") + TABLE_ITEMFIELD +
                                   " WHERE deleted = 0 AND item_uuid = ? AND item_field_uid = ?");
    if (!s || !s.bind(1, uuid) || !s.bind(2, uid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getHashOfPasswordFieldOfItem items "
                             << db::errorText(database_);
        return nullptr;
    }
    // An empty column has nothing to open, so it ends here with null and does not count as a
    // failed decryption.
    if (s.step() != db::Statement::Step::Row || s.bytes(0) <= 0)
        return nullptr;
    auto plain = openValue(s, 0, key.get(), uuid);
    if (!plain) {
        lastError_ = kCannotDecrypt;
        KLOG(LogDebug, kTag) << kCannotDecrypt;
        return nullptr;
    }
    // A password can also turn out empty after it is opened; it gets no hash, and lastError_ is
    // left alone.
    if (plain->empty())
        return nullptr;
    // The opened password is handed over for good, so it must not be used here after this call.
    return AuditUtils::getArgonHashForPassword(std::move(plain));
}

} // namespace Kelvra
