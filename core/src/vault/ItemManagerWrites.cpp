// Item and field writes of ItemManager.
#include "vault/ItemManager.h"

#include "db/Statement.h"
#include "db/Transaction.h"
#include "records/AuditPasswordField.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "strength/PasswordStrengthEstimator.h"
#include "utils/Clock.h"
#include "utils/Crypto.h"
#include "utils/Log.h"
#include "utils/Random.h"
#include "vault/ItemTables.h"
#include "vault/PreparedItem.h"

#include <algorithm>

#include <sqlcipher/sqlite3.h>

namespace Kelvra {

using namespace ItemTables;

namespace {

// Stores whole items with their fields. For each field, prepareField computes what goes into the
// row, with the password sealed under the item's key, and writeFieldRow then inserts or updates
// that row. New items can be written directly, or prepared first and written later through
// PreparedItem, which keeps the encryption out of the transaction. The row writers open no
// transaction of their own and rely on their callers for it. After the commit, addItem, addItems
// and updateItem bring the identical-password entries in SecureSettings up to date.
constexpr const char* kTag = "ItemManager";

// The order of the columns is the order of the binds in insertItemRow, so the two have to change
// together. Columns not listed, such as archived and usage_count, get the defaults of the table.
const std::string& insertItemSql()
{
    static const std::string sql =
        std::string("INSERT INTO ") + TABLE_ITEM +
        "(uuid,created_at,meta_updated_at,field_updated_at,title,subtitle,note,icon,favorite,trashed,deleted,"
        "auto_submit,category,template,wearable,key,last_used,updated_at) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
    return sql;
}

// SHA-1 of the text as hex, so equal values give equal strings. An empty value or a failed digest
// gives an empty string, which identicalEntryOf does not enter; otherwise all empty fields would
// count as sharing a password.
std::string hexDigest(const SecureString& value)
{
    if (value.empty())
        return {};
    auto digest = Crypto::sha1(value.data(), static_cast<int32_t>(value.size()), false);
    return digest ? digest->toHex() : std::string();
}

// One reason is enough to keep a field out of the comparison of identical passwords. For such
// fields identicalEntryOf asks for the removal of an entry instead of adding one.
bool leftOutOfIdentical(const ItemField& field)
{
    return field.excluded || !field.isPasswordType() || field.deleted || field.value->empty() ||
           field.isAuditExcludedUid();
}

// A new item may take the uuid of a deleted one: the tombstone gives way to it.
bool removeDeletedItemRows(sqlite3* database, const std::string& uuid)
{
    // The fields have to go first: the subquery needs the deleted item row to still be there, and
    // after the second statement it would match nothing. If the uuid belongs to an item that is
    // not deleted, neither statement removes anything.
    db::Statement fields = db::Statement::cached(database, std::string("delete from ") + TABLE_ITEMFIELD +
                                                               " where item_uuid=? and exists (select 1 from " +
                                                               TABLE_ITEM + " where uuid=? and deleted!=0)");
    if (!fields || !fields.bind(1, uuid) || !fields.bind(2, uuid) || !fields.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of removing rows from itemfield table."
                             << db::errorText(database);
        return false;
    }
    db::Statement item =
        db::Statement::cached(database, std::string("delete from ") + TABLE_ITEM + " where uuid=? and deleted!=0");
    if (!item || !item.bind(1, uuid) || !item.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of removing row from item table." << db::errorText(database);
        return false;
    }
    return true;
}

} // namespace

// Adds the item row with its key. The update time comes from the caller, so that a batch can share
// one, and deleted is stored as 0 whatever the item says. Any tombstone with the same uuid should
// be gone by now, which addItem and writeNewItems see to with removeDeletedItemRows.
bool ItemManager::insertItemRow(const Item& item, const SecureMemory::ByteArray& key, int64_t updatedAt)
{
    db::Statement s = db::Statement::cached(database_, insertItemSql());
    if (!s) {
        fail("Error while preparing query of adding item.");
        return false;
    }
    // An item may have no note; it is then stored as an empty text with length 0.
    const SecureString* note = item.getNote();
    bool bound = s.bind(1, item.uuid) && s.bind(2, item.createdAt) && s.bind(3, item.metaUpdatedAt) &&
                 s.bind(4, item.fieldUpdatedAt) && s.bind(5, item.title) && s.bind(6, item.subtitle) &&
                 s.bind(7, note ? note->data() : "", note ? static_cast<int>(note->size()) : 0) &&
                 s.bind(8, item.icon.toJSONString()) && s.bind(9, item.favorite) && s.bind(10, item.trashed) &&
                 s.bind(11, 0) && s.bind(12, item.autoSubmit) && s.bind(13, item.category) &&
                 s.bind(14, item.templateType) && s.bind(15, item.wearable) && s.bindBlob(16, key.data, key.length) &&
                 s.bind(17, item.lastUsed) && s.bind(18, updatedAt);
    if (!bound || !s.run()) {
        fail("Error executing query of adding item.");
        return false;
    }
    return true;
}

// Writes the fields in order and stops at the first that fails, leaving it to the caller's
// transaction to undo the ones before. With changedOnly, fields without the changed flag are
// skipped; the flag is only read here, not cleared.
bool ItemManager::writeItemFields(const Item& item, const SecureMemory::ByteArray* key, bool changedOnly)
{
    // Collected once for the whole item: the strength estimate of each password takes the
    // usernames into account.
    const std::vector<std::string> words = item.getUsernameFieldValues();
    for (const auto& field : item.fields) {
        if (changedOnly && !field->changed)
            continue;
        if (!addOrUpdateField(*field, item.uuid, key, words)) {
            if (changedOnly) {
                KLOG(LogDebug, kTag) << "Error while adding or updatint item field";
            }
            return false;
        }
    }
    return true;
}

// Stores one new item under a fresh random key. The order matters: a tombstone is removed, then
// the item row is inserted, then the fields are sealed under the same key and written.
bool ItemManager::addItem(const Item& item)
{
    db::Transaction tx(database_);
    if (!tx.active()) {
        KLOG(LogDebug, kTag) << "Error while beginning transaction of adding item." << tx.error();
        return false;
    }
    auto key = randomBytes(Crypto::kKeyBufferLength);
    if (!removeDeletedItemRows(database_, item.uuid) || !insertItemRow(item, *key, currentTimeSeconds()))
        return false;
    // A field that cannot be written rolls the whole item back: no half-stored items.
    if (!writeItemFields(item, key->length == Crypto::kKeyBufferLength ? key.get() : nullptr, false))
        return false;
    if (!tx.commit()) {
        KLOG(LogDebug, kTag) << "Error while commiting transaction of adding item." << tx.error();
        return false;
    }
    // The item is already committed here, so false from this call means that the
    // identical-password entries were not refreshed, not that the item is missing.
    return refreshIdenticalPasswords(item);
}

// The loop behind addItems, without a transaction: after false, the rows written so far are still
// pending and the caller must roll them back.
bool ItemManager::writeNewItems(const std::vector<std::unique_ptr<Item>>& items)
{
    // Read once, so all items of the batch get the same updated_at.
    const int64_t now = currentTimeSeconds();
    for (const auto& item : items) {
        // Each item gets a key of its own, so the key of one does not open the passwords of
        // another.
        auto key = randomBytes(Crypto::kKeyBufferLength);
        if (!removeDeletedItemRows(database_, item->uuid) || !insertItemRow(*item, *key, now))
            return false;
        if (!writeItemFields(*item, key->length == Crypto::kKeyBufferLength ? key.get() : nullptr, false))
            return false;
    }
    return true;
}

// All items or none: one that cannot be written takes the whole batch with it. The
// identical-password entries are refreshed once for all of them, after the commit.
bool ItemManager::addItems(const std::vector<std::unique_ptr<Item>>& items)
{
    db::Transaction tx(database_);
    if (!tx.active()) {
        KLOG(LogDebug, kTag) << "Error while beginning transaction of adding item." << tx.error();
        return false;
    }
    if (!writeNewItems(items))
        return false; // rolls the whole batch back
    if (!tx.commit()) {
        KLOG(LogDebug, kTag) << "Error while commiting transaction of adding item." << tx.error();
        return false;
    }
    return refreshIdenticalPasswords(items);
}

// Computes the derived columns of a field row without using the database itself, which is what
// lets prepareNewItem do this work ahead of the write. On false, out may be partly filled and must
// not be written.
bool ItemManager::prepareField(const ItemField& field, const std::string& itemUuid,
                               const SecureMemory::ByteArray* itemKey, const std::vector<std::string>& userWords,
                               PreparedField& out)
{
    // Taken from the plain value, before it is sealed. It is set for fields of any type; which of
    // them enter the comparison is decided later, in identicalEntryOf.
    out.hash = hexDigest(*field.value);
    // Only a password that is present and not deleted is sealed and rated. For other fields
    // sealed, initial and strength keep the values they have in a new PreparedField.
    if (!field.deleted && field.isPasswordType() && !field.value->empty()) {
        const void* keyData = itemKey ? itemKey->data : nullptr;
        const int32_t keyLength = itemKey ? itemKey->length : 0;
        // The item's uuid goes into the encryption along with the key, and searchPasswords passes
        // the same two to openSealedValue when it reads the value back.
        auto sealed = Crypto::encrypt(field.value->data(), static_cast<int32_t>(field.value->size()), keyData,
                                      keyLength, itemUuid.c_str());
        if (!sealed || sealed->length <= 0)
            return false;
        out.sealed = sealed->toHex();
        out.initial = field.getInitial();
        out.strength = PasswordStrengthEstimator::estimate(*field.value, userWords, field.vaultPassword)->score;
    }
    // The history is written for fields of every kind and gets the item key as well.
    out.history = field.writeHistoryToJSON(itemKey);
    out.extra = field.extraJSON();
    return true;
}

// A field is identified by item uuid and field uid together. Deleted rows count as existing, so
// writing such a field again updates its row.
bool ItemManager::fieldRowExists(const std::string& itemUuid, int32_t uid)
{
    static const std::string sql = std::string("select ") + COL_ID + " from " + TABLE_ITEMFIELD + " where " +
                                   COL_ITEM_UUID + "=? and " + COL_ITEM_FIELD_UID + "=?";
    db::Statement s = db::Statement::cached(database_, sql);
    return s && s.bind(1, itemUuid) && s.bind(2, uid) && s.step() == db::Statement::Step::Row;
}

// Inserts or updates one field row, as exists says. The 19 columns both statements share are bound
// by the same code; only the position of the item uuid and field uid differs.
bool ItemManager::writeFieldRow(const ItemField& field, const std::string& itemUuid, const PreparedField& row,
                                bool exists)
{
    // Besides the bound columns this sets pwned_check_time to 0, so a result stored for the
    // earlier value does not stand for the new one.
    static const std::string updateSql =
        std::string("update ") + TABLE_ITEMFIELD +
        " set label=?,value=?,deleted=?,sensitive=?,historical=?,type=?,form_id=?,updated_at=?,"
        "value_updated_at=?,orde=?,wearable=?,history=?,initial=?,hash=?,strength=?,algo_version=?,"
        "excluded=?,expiry=?,pwned_check_time=0,extra=? where item_uuid=? and item_field_uid=?";
    static const std::string insertSql =
        std::string("INSERT INTO ") + TABLE_ITEMFIELD +
        "(item_uuid,item_field_uid,label,value,deleted,sensitive,historical,type,form_id,updated_at,"
        "value_updated_at,orde,wearable,history,initial,hash,strength,algo_version,excluded,expiry,extra) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
    db::Statement s = db::Statement::cached(database_, exists ? updateSql : insertSql);
    if (!s) {
        fail("Error preparing query of adding/updating item field.", false);
        return false;
    }
    // A running index covers both layouts: label is parameter 3 in the insert and 1 in the update,
    // while the item uuid is 1 in the insert and 20 in the update.
    int i = 1;
    bool bound = true;
    if (!exists)
        bound = s.bind(i++, itemUuid) && s.bind(i++, field.uid);
    // This is only a view, so row and field have to stay unchanged until the statement has run.
    const std::string_view stored = row.storedValue(field);
    bound = bound && s.bind(i++, field.label) && s.bind(i++, stored.data(), static_cast<int>(stored.size())) &&
            s.bind(i++, field.deleted) && s.bind(i++, field.sensitive) && s.bind(i++, field.historical) &&
            s.bind(i++, field.type) && s.bind(i++, field.formId) && s.bind(i++, field.updatedAt) &&
            s.bind(i++, field.valueUpdatedAt) && s.bind(i++, field.order) && s.bind(i++, field.wearable) &&
            s.bind(i++, row.history->data(), static_cast<int>(row.history->size())) && s.bind(i++, row.initial) &&
            s.bind(i++, row.hash) && s.bind(i++, row.strength) && s.bind(i++, 1) && s.bind(i++, field.excluded) &&
            s.bind(i++, field.expiry) && s.bind(i++, row.extra);
    // In the update the two identifiers come last, because they stand in the where clause.
    if (exists)
        bound = bound && s.bind(i++, itemUuid) && s.bind(i++, field.uid);
    if (!bound || !s.run()) {
        fail("Error executing query of adding/updating item field.", false);
        return false;
    }
    return true;
}

// Looks up the row, prepares the values and then writes. As the preparation comes before the
// write, a password that cannot be encrypted leaves the stored row untouched.
bool ItemManager::addOrUpdateField(const ItemField& field, const std::string& itemUuid,
                                   const SecureMemory::ByteArray* itemKey, const std::vector<std::string>& userWords)
{
    const bool exists = fieldRowExists(itemUuid, field.uid);
    PreparedField row;
    return prepareField(field, itemUuid, itemKey, userWords, row) && writeFieldRow(field, itemUuid, row, exists);
}

// First half of a two-step add: creates the key and seals all fields, so that writePreparedItem
// only has to write rows. It takes over the item; when a field cannot be prepared the result is
// null and the item is destroyed with the call.
std::unique_ptr<PreparedItem> ItemManager::prepareNewItem(std::unique_ptr<Item> item)
{
    auto prepared = std::make_unique<PreparedItem>();
    prepared->key = randomBytes(Crypto::kKeyBufferLength);
    const SecureMemory::ByteArray* key =
        prepared->key->length == Crypto::kKeyBufferLength ? prepared->key.get() : nullptr;
    const std::vector<std::string> words = item->getUsernameFieldValues();
    // Sized up front so that prepared->fields[i] belongs to item->fields[i]; writePreparedItem and
    // collectIdenticalPasswordEntries rely on this pairing.
    prepared->fields.resize(item->fields.size());
    for (size_t i = 0; i < item->fields.size(); ++i)
        if (!prepareField(*item->fields[i], item->uuid, key, words, prepared->fields[i]))
            return nullptr;
    // Moved last, because the loop above still reads the fields and uuid through item.
    prepared->item = std::move(item);
    return prepared;
}

// Second half of the two-step add. It relies on the uuid having no field rows yet, as only a uid
// that repeats within the item is looked up, which saves a query for every other field.
bool ItemManager::writePreparedItem(const PreparedItem& prepared, int64_t updatedAt)
{
    const Item& item = *prepared.item;
    if (!insertItemRow(item, *prepared.key, updatedAt))
        return false;
    std::vector<int32_t> written;
    for (size_t i = 0; i < item.fields.size(); ++i) {
        const ItemField& field = *item.fields[i];
        // For uids 1, 2, 1 the first two are inserted without a lookup; the third finds the row of
        // the first and updates it, so the last field with a uid wins.
        const bool knownNew = std::find(written.begin(), written.end(), field.uid) == written.end();
        written.push_back(field.uid);
        const bool exists = !knownNew && fieldRowExists(item.uuid, field.uid);
        if (!writeFieldRow(field, item.uuid, prepared.fields[i], exists))
            return false;
    }
    return true;
}

// Writes prepared items all or nothing. It does not refresh the identical-password entries; the
// overload of collectIdenticalPasswordEntries for a PreparedItem gathers them.
bool ItemManager::writePreparedItems(const std::vector<std::unique_ptr<PreparedItem>>& items)
{
    const int64_t now = currentTimeSeconds();
    auto writeAll = [&] {
        for (const auto& prepared : items)
            if (!writePreparedItem(*prepared, now))
                return false;
        return true;
    };
    // Autocommit is off while a transaction is open on this connection. The rows then join that
    // transaction, and its owner has to commit, or roll back when this returns false.
    if (sqlite3_get_autocommit(database_) == 0)
        return writeAll();
    db::Transaction tx(database_);
    if (!tx.active()) {
        KLOG(LogDebug, kTag) << "Error while beginning transaction of adding item." << tx.error();
        return false;
    }
    if (!writeAll())
        return false;
    if (!tx.commit()) {
        KLOG(LogDebug, kTag) << "Error while commiting transaction of adding item." << tx.error();
        return false;
    }
    return true;
}

// Updates the item row, then only the fields marked as changed, in one transaction. The existing
// key is read and used again, since unchanged fields stay sealed under it.
bool ItemManager::updateItem(const Item& item)
{
    db::Transaction tx(database_);
    if (!tx.active()) {
        KLOG(LogDebug, kTag) << "Error while beginning transaction of updating item." << tx.error();
        return false;
    }
    {
        // The created_at, key and deleted columns are not part of this update, so it neither
        // changes the key nor brings a deleted item back.
        db::Statement s(database_, std::string("update ") + TABLE_ITEM +
                                       " set meta_updated_at=?,field_updated_at=?,title=?,subtitle=?,note=?,icon=?,"
                                       "favorite=?,trashed=?,auto_submit=?,category=?,template=?,wearable=?,"
                                       "usage_count=?,last_used=?,updated_at=? where uuid=?;");
        if (!s) {
            fail("Error while preparing query of updating item.");
            return false;
        }
        const SecureString* note = item.getNote();
        const bool bound = s.bind(1, item.metaUpdatedAt) && s.bind(2, item.fieldUpdatedAt) && s.bind(3, item.title) &&
                           s.bind(4, item.subtitle) &&
                           s.bind(5, note ? note->data() : "", note ? static_cast<int>(note->size()) : 0) &&
                           s.bind(6, item.icon.toJSONString()) && s.bind(7, item.favorite) && s.bind(8, item.trashed) &&
                           s.bind(9, item.autoSubmit) && s.bind(10, item.category) && s.bind(11, item.templateType) &&
                           s.bind(12, item.wearable) && s.bind(13, item.usageCount) && s.bind(14, item.lastUsed) &&
                           s.bind(15, currentTimeSeconds()) && s.bind(16, item.uuid);
        if (!bound || !s.run()) {
            fail("Error executing query of updating item.");
            return false;
        }
    }
    // No key means no item row: fields written now would belong to no item.
    auto key = getItemKey(item.uuid);
    if (!key) {
        lastError_ = "Error: item does not exist.";
        KLOG(LogDebug, kTag) << "Error while updating item: no item row for" << item.uuid;
        return false;
    }
    if (!writeItemFields(item, key.get(), true))
        return false;
    if (!tx.commit()) {
        KLOG(LogDebug, kTag) << "Error while commiting transaction of updating item." << tx.error();
        return false;
    }
    // Runs after the commit and looks at all fields, not just the changed ones. False from here
    // leaves the stored update in place.
    return refreshIdenticalPasswords(item);
}

// Sorts one field into fill or remove. A field that qualifies but has no hash goes into neither
// list, so an entry it already has is left alone.
void ItemManager::identicalEntryOf(const Item& item, const std::string& vaultUuid, const ItemField& field,
                                   std::string hash, std::string initial, std::vector<AuditPasswordField>& fill,
                                   std::vector<AuditPasswordField>& remove)
{
    // The item's own vault takes precedence; the one passed in is used only for an item that names
    // none.
    const std::string& vault = item.vaultUuid.empty() ? vaultUuid : item.vaultUuid;
    // A removal carries just the vault, item and field uid; hash and initial stay empty.
    if (leftOutOfIdentical(field))
        remove.push_back({vault, item.uuid, field.uid, {}, {}});
    else if (!hash.empty())
        fill.push_back({vault, item.uuid, field.uid, std::move(hash), std::move(initial)});
}

void ItemManager::collectIdenticalPasswordEntries(const Item& item, std::vector<AuditPasswordField>& fill,
                                                  std::vector<AuditPasswordField>& remove)
{
    for (const auto& field : item.fields) {
        // Fields that are left out are not hashed, as their entry is only removed.
        const bool leftOut = leftOutOfIdentical(*field);
        identicalEntryOf(item, vaultUuid_, *field, leftOut ? std::string() : hexDigest(*field->value),
                         leftOut ? std::string() : field->getInitial(), fill, remove);
    }
}

// Reuses the hash and initial that prepareField has already computed, so the passwords are not
// hashed a second time.
void ItemManager::collectIdenticalPasswordEntries(const PreparedItem& prepared, const std::string& vaultUuid,
                                                  std::vector<AuditPasswordField>& fill)
{
    // A new item has no earlier entries to remove.
    std::vector<AuditPasswordField> remove;
    const Item& item = *prepared.item;
    for (size_t i = 0; i < item.fields.size(); ++i)
        identicalEntryOf(item, vaultUuid, *item.fields[i], prepared.fields[i].hash, prepared.fields[i].initial, fill,
                         remove);
}

// Gathers the entries of one item and hands both lists to SecureSettings. This is outside the
// database transaction, which is why it is called only after a successful commit.
bool ItemManager::refreshIdenticalPasswords(const Item& item)
{
    std::vector<AuditPasswordField> fill;
    std::vector<AuditPasswordField> remove;
    collectIdenticalPasswordEntries(item, fill, remove);
    SecureSettings& settings = SecureSettings::instance();
    // Both calls are made before their results are combined: with filled && written in one
    // expression, a failed fill would skip the removal.
    const bool filled = settings.identical_fill_passwords(fill);
    const bool removed = settings.remove_from_identical(remove);
    return filled && removed;
}

// Gathers the entries of all items first, so that a batch of 500 items still makes one fill call
// and one removal call.
bool ItemManager::refreshIdenticalPasswords(const std::vector<std::unique_ptr<Item>>& items)
{
    std::vector<AuditPasswordField> fill;
    std::vector<AuditPasswordField> remove;
    for (const auto& item : items)
        collectIdenticalPasswordEntries(*item, fill, remove);
    SecureSettings& settings = SecureSettings::instance();
    const bool filled = settings.identical_fill_passwords(fill);
    const bool removed = settings.remove_from_identical(remove);
    return filled && removed;
}

} // namespace Kelvra
