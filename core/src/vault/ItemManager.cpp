/*
 * Creates the vault's tables and brings older databases up to the current form: the added update
 * time column, encrypted field histories and read indexes. createTables drives these steps in a
 * fixed order, since the later ones need the tables and columns made earlier. One-time work is
 * tracked by integer flags in the versions table, where a missing flag reads as -1 and so counts
 * as not yet done. The password marking and the repair of swapped expiry and excluded values are
 * separate entry points that use the same flags. Errors are logged, and some are also kept in
 * lastError_.
 */
#include "vault/ItemManager.h"

#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/VersionFlags.h"
#include "records/Item.h"
#include "utils/Clock.h"
#include "utils/Crypto.h"
#include "utils/Hex.h"
#include "utils/Log.h"
#include "vault/ItemSearchIndex.h"
#include "vault/ItemTables.h"

#include <nlohmann/json.hpp>

#include <map>
#include <vector>

namespace Kelvra {

using namespace ItemTables;

namespace {

constexpr const char* kTag = "ItemManager";

// One column of a CREATE TABLE statement. Both members point at constant text, so the tables below
// own nothing.
struct Column {
    const char* name;
    const char* declaration;
};

// Creation order is part of the stored format: readers of other installations
// take some columns by position.
const Column kItemColumns[] = {
    {COL_ID, "INTEGER PRIMARY KEY AUTOINCREMENT"},
    {COL_UUID, "TEXT UNIQUE NOT NULL"},
    {COL_CREATED_AT, "INTEGER"},
    {COL_META_UPDATED_AT, "INTEGER"},
    {COL_FIELD_UPDATED_AT, "INTEGER"},
    {COL_TITLE, "TEXT"},
    {COL_SUBTITLE, "TEXT"},
    {COL_NOTE, "TEXT"},
    {COL_ICON, "TEXT"},
    {COL_FAVORITE, "INTEGER DEFAULT 0"},
    {COL_TRASHED, "INTEGER DEFAULT 0"},
    {COL_ARCHIVED, "INTEGER DEFAULT 0"},
    {COL_DELETED, "INTEGER DEFAULT 0"},
    {COL_AUTO_SUBMIT, "INTEGER DEFAULT 1"},
    {COL_FORM_DATA, "TEXT DEFAULT ''"},
    {COL_CATEGORY, "TEXT"},
    {COL_TEMPLATE, "TEXT"},
    {COL_WEARABLE, "INTEGER DEFAULT 0"},
    {COL_USAGE_COUNT, "INTEGER DEFAULT 0"},
    {COL_LAST_USED, "INTEGER"},
    {COL_KEY, "BLOB"},
    {COL_EXTRA, "TEXT DEFAULT ''"},
    {COL_UPDATED_AT, "INTEGER DEFAULT 0"},
};

const Column kItemFieldColumns[] = {
    {COL_ID, "INTEGER PRIMARY KEY AUTOINCREMENT"},
    {COL_ITEM_UUID, "TEXT"},
    {COL_ITEM_FIELD_UID, "INTEGER"},
    {COL_LABEL, "TEXT"},
    {COL_VALUE, "TEXT"},
    {COL_DELETED, "INTEGER"},
    {COL_SENSITIVE, "INTEGER"},
    {COL_HISTORICAL, "INTEGER"},
    {COL_TYPE, "TEXT"},
    {COL_FORM_ID, "TEXT"},
    {COL_UPDATED_AT, "INTEGER"},
    {COL_VALUE_UPDATED_AT, "INTEGER"},
    {COL_ORDER, "INTEGER"},
    {COL_WEARABLE, "INTEGER"},
    {COL_HISTORY, "TEXT"},
    {COL_INITIAL, "TEXT"},
    {COL_HASH, "TEXT"},
    {COL_STRENGTH, "INTEGER DEFAULT -1"},
    {COL_ALGO_VERSION, "INTEGER DEFAULT 0"},
    {COL_EXPIRY, "INTEGER DEFAULT 0"},
    {COL_EXCLUDED, "INTEGER DEFAULT 0"},
    {COL_PWNED_CHECK_TIME, "INTEGER DEFAULT 0"},
    {COL_EXTRA, "TEXT DEFAULT ''"},
};

const Column kVersionColumns[] = {
    {COL_ID, "INTEGER PRIMARY KEY AUTOINCREMENT"},
    {COL_VERSION_KEY, "TEXT UNIQUE NOT NULL"},
    {COL_VERSION_VALUE, "INTEGER"},
};

// Joins the columns in array order, with N taken from the array itself. Two columns a and b with
// the constraint UNIQUE(a) end as "(a TEXT,b TEXT,UNIQUE(a));". An empty constraint adds nothing,
// not even its comma.
template <size_t N>
std::string createStatement(const char* table, const Column (&columns)[N], const std::string& constraint)
{
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + table + "(";
    for (size_t i = 0; i < N; ++i) {
        if (i)
            sql += ",";
        sql += std::string(columns[i].name) + " " + columns[i].declaration;
    }
    if (!constraint.empty())
        sql += "," + constraint;
    sql += ");";
    return sql;
}

// A history read from the database and waiting to be encrypted, with the two values that find its
// row again. The text may still be plain, so it is held in a SecureString.
struct PendingHistory {
    std::unique_ptr<SecureString> history;
    int32_t uid;
    std::string itemUuid;
};

} // namespace

ItemManager::ItemManager(sqlite3* database, const std::string& vaultUuid) : database_(database), vaultUuid_(vaultUuid)
{
}

ItemManager::~ItemManager() = default;

// Call it straight after the failing database call: the text is read from the connection, and a
// later call there may replace it. With storeError false, lastError_ keeps what it had.
void ItemManager::fail(const std::string& message, bool storeError)
{
    const std::string error = db::errorText(database_);
    KLOG(LogDebug, kTag) << message << error;
    if (storeError)
        lastError_ = error;
}

// A failed table does not stop the next one, and lastError_ ends with the latest failure. The
// result speaks for the three CREATE statements only; a failed migration, history conversion or
// index does not change it.
bool ItemManager::createTables()
{
    bool ok = true;
    std::string error;
    if (!db::exec(database_, createStatement(TABLE_ITEM, kItemColumns, ""), &error)) {
        KLOG(LogDebug, kTag) << "Error creating item table." << error;
        lastError_ = error;
        ok = false;
    }
    // One row per item and field uid. Inserting the same pair again replaces the old row as a
    // whole: columns the insert leaves out go back to their defaults, and the row gets a new id
    // unless one is given.
    const std::string fieldSql =
        createStatement(TABLE_ITEMFIELD, kItemFieldColumns,
                        std::string("UNIQUE(") + COL_ITEM_UUID + "," + COL_ITEM_FIELD_UID + ") ON CONFLICT REPLACE");
    if (!db::exec(database_, fieldSql, &error)) {
        KLOG(LogDebug, kTag) << "Error creating itemfield table. Query:" << fieldSql << "Error:" << error;
        lastError_ = error;
        ok = false;
    }
    const std::string versionSql = createStatement(TABLE_VERSIONS, kVersionColumns,
                                                   std::string("UNIQUE(") + COL_VERSION_KEY + ") ON CONFLICT REPLACE");
    if (!db::exec(database_, versionSql, &error)) {
        KLOG(LogDebug, kTag) << "Error creating TABLE_VERSIONS table." << error;
        lastError_ = error;
        ok = false;
    }
    // IF NOT EXISTS leaves an existing table as it is, so a table from before this column still
    // lacks it here. A table just created already has it and skips the migration.
    if (!checkIfUpdatetimeColumnsExists())
        migrateUpdateTimeToColumns();
    // Needs the versions table for its flag and the itemfield table for its rows, so it comes
    // after both.
    updateHistoriesIfRequired();
    createReadIndexes();
    return ok;
}

void ItemManager::createReadIndexes()
{
    // Two small covering indexes: the item counts and the first URL and
    // one-time-code field of every item read them instead of every row (each
    // page read from the file is decrypted). Both are partial on conditions
    // that only those queries state, so no other query plan changes; any
    // SQLite reader of the file simply keeps them up to date. The sync copy
    // keeps the schema it had.
    if (vaultUuid_ == "sync")
        return;
    const std::string statements[] = {
        std::string("CREATE INDEX IF NOT EXISTS ") + INDEX_ITEM_COUNTS + " ON " + TABLE_ITEM + "(" + COL_TRASHED + "," +
            COL_ARCHIVED + "," + COL_DELETED + "," + COL_TITLE + ") WHERE " + COUNTED_ITEM,
        std::string("CREATE INDEX IF NOT EXISTS ") + INDEX_FIRST_VALUES + " ON " + TABLE_ITEMFIELD + "(" + COL_TYPE +
            "," + COL_ITEM_UUID + "," + COL_ORDER + "," + COL_ITEM_FIELD_UID + "," + COL_DELETED + "," + COL_VALUE +
            ") WHERE " + FIRST_VALUE_FIELD,
    };
    // An index only speeds up reading, so a failure is logged and the next one is still tried.
    for (const std::string& sql : statements) {
        std::string error;
        if (!db::exec(database_, sql, &error))
            KLOG(LogDebug, kTag) << "a read index cannot be made" << error;
    }
}

bool ItemManager::checkIfUpdatetimeColumnsExists()
{
    const std::string sql = std::string("PRAGMA table_info('") + TABLE_ITEM + "')";
    db::Statement s(database_, sql);
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of checkIfUpdatetimeColumnsExists" << sql;
        return false;
    }
    while (s.step() == db::Statement::Step::Row)
        if (s.text(1) == COL_UPDATED_AT)
            return true;
    return false;
}

// Adds the column, which gives existing rows 0, then copies each item's meta update time into it.
void ItemManager::migrateUpdateTimeToColumns()
{
    KLOG(LogDebug, "itemManager:") << "Kelvra::ItemManager::migrateUpdateTimeToColumns";
    const std::string alter =
        std::string("alter table ") + TABLE_ITEM + " ADD COLUMN " + COL_UPDATED_AT + " INTEGER DEFAULT 0";
    std::string error;
    if (!db::exec(database_, alter, &error)) {
        KLOG(LogDebug, kTag) << alter << error;
        lastError_ = error;
    }
    // The times are collected first and the select is closed with its block, so the updates do not
    // change the table while it is being read.
    std::map<std::string, int64_t> times;
    {
        db::Statement s(database_,
                        std::string("select ") + COL_UUID + "," + COL_META_UPDATED_AT + " from " + TABLE_ITEM);
        // Logged only, so an error stored by the ALTER above stays in lastError_.
        if (!s)
            fail("Error while preparing query of migrateUpdateTimeToColumns", false);
        while (s.step() == db::Statement::Step::Row)
            times[s.text(0)] = s.integer64(1);
    }
    for (const auto& [uuid, time] : times) {
        KLOG(LogDebug, "itemManager:") << uuid << time;
        setUpdatedAtForUuid(uuid, time);
    }
}

void ItemManager::setUpdatedAtForUuid(const std::string& uuid, int64_t time)
{
    db::Statement s(database_,
                    std::string("update ") + TABLE_ITEM + " set " + COL_UPDATED_AT + "=?  where " + COL_UUID + "=?");
    if (!s) {
        fail("Error while preparing query of setUpdatedAtForUuid.");
        return;
    }
    s.bind(1, time);
    s.bind(2, uuid);
    if (!s.run())
        fail("Error executing query of setUpdatedAtForUuid.");
}

// Encrypts the history values of live fields with their item's key, once per database. Rows are
// read first and written afterwards, so the select is closed before the updates begin.
void ItemManager::updateHistoriesIfRequired()
{
    // A database without the flag gives -1 and goes on; one already at 2 returns at once.
    if (getVersionForKey(VERSION_HISTORY) >= 2)
        return;

    std::vector<PendingHistory> rows;
    {
        db::Statement s(database_, std::string("select ") + COL_ITEM_UUID + "," + COL_ITEM_FIELD_UID + "," +
                                       COL_HISTORY + " from " + TABLE_ITEMFIELD + " where " + COL_DELETED + "=0");
        if (!s)
            fail("Error while preparing query of updateHistoriesIfRequired.", false);
        while (s.step() == db::Statement::Step::Row) {
            // A NULL or empty history has no bytes and needs no conversion.
            if (s.bytes(2) <= 0)
                continue;
            auto history = makeSecureString(nullptr);
            // The column's memory is valid only until the next step, so the bytes are copied now.
            history->assign(reinterpret_cast<const char*>(s.blob(2)), static_cast<size_t>(s.bytes(2)));
            rows.push_back({std::move(history), s.integer(1), s.text(0)});
        }
    }
    // With no history to convert, the flag alone is written, and later opens stop at the check
    // above.
    if (rows.empty()) {
        setVersionForKey(VERSION_HISTORY, 2);
        return;
    }

    // One transaction for the whole conversion; a row that cannot be converted
    // is left as it is and does not undo the others.
    db::Transaction tx(database_);
    const std::string update = std::string("update ") + TABLE_ITEMFIELD + " set " + COL_HISTORY + "=? where " +
                               COL_ITEM_UUID + "=? and " + COL_ITEM_FIELD_UID + "=?";
    for (const auto& row : rows) {
        // The key belongs to the item, so fields of one item are encrypted with the same key.
        // Without a usable key the row is skipped.
        auto key = getItemKey(row.itemUuid);
        if (!key)
            continue;
        if (key->length <= 0) {
            KLOG(LogDebug, kTag) << "key is empty for uuid" << row.itemUuid;
            continue;
        }
        nlohmann::json array;
        // Bad JSON or a value that is not a string throws. Only the array in memory has changed by
        // then, so the stored row stays as it was.
        try {
            array = nlohmann::json::parse(row.history->begin(), row.history->end());
            if (!array.is_array())
                continue;
            for (auto& element : array) {
                // Elements already marked are passed over, so a partly converted history is not
                // encrypted twice.
                auto encrypted = element.find("encrypted");
                if (encrypted != element.end() && encrypted->is_boolean() && encrypted->get<bool>())
                    continue;
                std::string value;
                if (auto it = element.find("value"); it != element.end())
                    value = it->get<std::string>();
                auto sealed = Crypto::encrypt(value.data(), static_cast<int32_t>(value.size()), key->data, key->length,
                                              row.itemUuid.c_str());
                // Wipes the plain copy before the result is checked, so it is cleared when
                // encryption fails too.
                secureZero(value.data(), value.size());
                if (!sealed || sealed->length <= 0)
                    continue;
                // The value is replaced and marked together. An element that could not be sealed
                // gets neither, so the mark does not end up on a plain value.
                element["value"] = sealed->toHex();
                element["encrypted"] = true;
            }
        } catch (const std::exception& e) {
            KLOG(LogDebug, kTag) << "Exception:" << e.what();
            continue;
        }
        // Invalid UTF-8 is replaced instead of thrown on. This call stands outside the try block,
        // so an exception here would leave the method and end the whole conversion.
        const std::string text = array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // Prepared anew for each row and closed at the end of the pass, so no statement is open at
        // the commit.
        db::Statement s(database_, update);
        if (!s) {
            KLOG(LogDebug, kTag) << "Error while preparing query of updating history after encryption.." << update
                                 << db::errorText(database_);
            continue;
        }
        s.bind(1, text);
        s.bind(2, row.itemUuid);
        s.bind(3, row.uid);
        if (!s.run()) {
            KLOG(LogDebug, kTag) << "Error executing query of updating history after encryption."
                                 << db::errorText(database_);
        }
    }
    // Written inside the transaction, so the flag and the converted rows are committed together.
    // If the commit fails, the next open finds the old flag and tries again.
    setVersionForKey(VERSION_HISTORY, 2);
    if (!tx.commit()) {
        KLOG(LogDebug, kTag) << "Error while commiting transaction of updateHistoriesIfRequired." << tx.error();
    }
}

int32_t ItemManager::getVersionForKey(const std::string& key)
{
    const db::VersionFlagRead read = db::readVersionFlag(database_, key);
    if (read.failed)
        KLOG(LogDebug, kTag) << "Error while preparing query of getVersionForKey from database." << read.error;
    // A missing flag and a failed read both give -1, below any value set here, so callers take the
    // work as still due.
    return read.value.value_or(-1);
}

bool ItemManager::setVersionForKey(const std::string& key, int32_t value)
{
    const db::VersionFlagWrite written = db::writeVersionFlag(database_, key, value);
    if (written == db::VersionFlagWrite::PrepareFailed)
        KLOG(LogDebug, kTag) << "Error while preparing query of setVersionForKey.."
                             << "INSERT INTO versions(verison_key,verison_value) VALUES(?,?);"
                             << db::errorText(database_);
    else if (written == db::VersionFlagWrite::RunFailed)
        KLOG(LogDebug, kTag) << "Error executing query of setVersionForKey" << db::errorText(database_);
    return written == db::VersionFlagWrite::Written;
}

// Marks the first password field of each given item, once per database. The flag is set even if
// some uuids had no item, so a later call with other uuids does nothing.
void ItemManager::markVaultPasswordFields(const UuidList& uuids)
{
    if (getVersionForKey(VERSION_EXTRA) > 0)
        return;
    for (const auto& uuid : uuids) {
        auto item = getItem(uuid);
        if (!item)
            continue;
        // A reference, not a copy, so the changes below reach updateItem through the item.
        ItemField& field = item->getFirstFieldOfType("password");
        field.vaultPassword = true;
        field.changed = true;
        field.updatedAt = currentTimeSeconds();
        updateItem(*item);
    }
    setVersionForKey(VERSION_EXTRA, 1);
}

// Only the value 1 means done; a missing row reads as -1 and so counts as pending.
bool ItemManager::swapRepairPending() { return getVersionForKey(VERSION_SWAP_CHECKED) != 1; }

void ItemManager::fixSyncSwappedFieldsIfPending()
{
    // The flag is set only after a successful repair, so a failed one is tried again on the next
    // call.
    if (swapRepairPending() && fixSwappedFields())
        markSwapRepairDone();
}

void ItemManager::markSwapRepairDone() { setVersionForKey(VERSION_SWAP_CHECKED, 1); }

// Deletes the flag instead of writing another value; getVersionForKey then gives -1, which
// swapRepairPending takes as due.
void ItemManager::markSwapRepairPending()
{
    db::Statement s(database_, std::string("DELETE FROM ") + TABLE_VERSIONS + " WHERE " + COL_VERSION_KEY + "=?");
    if (!s || !s.bind(1, std::string(VERSION_SWAP_CHECKED)) || !s.run())
        KLOG(LogDebug, kTag) << "the swap repair could not be marked as due" << db::errorText(database_);
}

// Runs the repair whatever the flag says and leaves the flag alone.
void ItemManager::fixSyncSwappedFields() { fixSwappedFields(); }

// Finds rows whose expiry and excluded values look exchanged and swaps them back in one
// transaction. Returns true when nothing matched or the commit succeeded.
bool ItemManager::fixSwappedFields()
{
    struct Swapped {
        int32_t uid;
        int64_t expiry;
        int64_t excluded;
    };
    std::map<std::string, std::vector<Swapped>> byItem;
    {
        // A row with excluded 172800 (2 * 86400) and expiry 1 matches. After the swap it has
        // expiry 172800 and excluded 1, which matches neither condition, so a second run does not
        // swap it back.
        db::Statement s(database_, "select item_uuid, item_field_uid, expiry, excluded from itemfield where "
                                   "(excluded % 86400 = 0 AND excluded != 0) OR expiry = 1");
        while (s.step() == db::Statement::Step::Row)
            byItem[s.text(0)].push_back({s.integer(1), s.integer64(2), s.integer64(3)});
    }
    if (byItem.empty())
        return true;

    // All or nothing: a repair that stops half way would leave some rows swapped
    // and the next open could not tell them apart.
    db::Transaction tx(database_);
    db::Statement s(database_,
                    "update itemfield set expiry = ? , excluded = ? WHERE item_uuid = ? and item_field_uid = ?");
    // If the transaction did not start or the statement did not prepare, the loop is not entered
    // and no row is touched.
    bool ok = tx.active() && s.ok();
    for (auto it = byItem.begin(); ok && it != byItem.end(); ++it) {
        for (const auto& row : it->second) {
            // The crossing of the two values is the repair itself: the old excluded goes to
            // expiry, the old expiry to excluded.
            s.bind(1, row.excluded);
            s.bind(2, row.expiry);
            s.bind(3, it->first);
            s.bind(4, row.uid);
            // The one statement serves all rows, and SQLite needs a reset before it can be bound
            // and run again. The break leaves this item's rows, and ok then ends the outer loop.
            if (!s.run() || !s.reset()) {
                ok = false;
                break;
            }
        }
    }
    // After a failed row the commit is not attempted, and false keeps the repair marked as
    // pending.
    if (!ok || !tx.commit()) {
        KLOG(LogDebug, "Kelvra::ItemManager::fixSyncSwappedFields") << db::errorText(database_);
        return false;
    }
    return true;
}

} // namespace Kelvra
