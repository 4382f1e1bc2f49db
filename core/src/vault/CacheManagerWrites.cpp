// How the autofill cache derives its rows from a vault's item fields and writes them.
#include "vault/CacheManager.h"

#include "db/ParamList.h"
#include "db/RowReplace.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "settings/SecureSettings.h"
#include "utils/AppExiting.h"
#include "utils/Clock.h"
#include "utils/JsonText.h"
#include "utils/Log.h"

#include <unordered_set>

#include <sqlcipher/sqlite3.h>

namespace Kelvra {

namespace {

constexpr const char* kTag = "CacheManager";
constexpr const char* kHostnameKey = "SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL";

// The fields of live items that feed the cache.
const std::string kLiveRows =
    "SELECT DISTINCT itemfield.item_uuid,itemfield.type,itemfield.hash,itemfield.value FROM "
    "itemfield INNER JOIN item ON itemfield.item_uuid = item.uuid WHERE itemfield.value != '' "
    "AND itemfield.deleted = 0 AND itemfield.type IN ('username', 'email', 'password', "
    "'url', '.Android#') AND item.trashed = 0 AND item.deleted = 0 AND item.archived = 0";

// Off when the setting is absent. It is read each time rows are gathered, so a changed setting
// affects only rows derived afterwards, and the old ones keep the former rule until a rebuild.
bool matchHostname() { return SecureSettings::instance().intForKey(kHostnameKey, 0, SecureSettings::kPrimary) != 0; }

// Without a mutex the returned lock owns nothing, so callers can hold the result in the same way
// in both cases. The mutex is recursive, so a caller that already holds the vault's lock can come
// through here again.
std::unique_lock<std::recursive_mutex> lockOf(std::recursive_mutex* mutex)
{
    return mutex ? std::unique_lock<std::recursive_mutex>(*mutex) : std::unique_lock<std::recursive_mutex>();
}

// Items read under one hold of the vault's lock by a refresh.
constexpr size_t kItemsPerShare = 250;

// Up to this many uuids, only the lists whose text holds one of them are read.
constexpr size_t kNarrowedDrops = 32;

// How each uuid stands in a stored list's text, so that a read can pass over
// the lists that cannot hold it; empty (read every list) for many uuids or a
// uuid that JSON writes escaped.
std::vector<std::string> listTextsOf(const std::vector<std::string>& uuids)
{
    std::vector<std::string> texts;
    if (uuids.size() > kNarrowedDrops)
        return texts;
    for (const auto& uuid : uuids) {
        // The quotes belong to the search text: the uuid ab1 becomes "ab1" with its quotes, which
        // cannot be found inside "ab12".
        std::string text = compactJson(uuid);
        // One escaped uuid gives up the narrowing for all of them. Leaving out only that uuid
        // would pass over the lists that hold it, and its memberships would stay behind.
        if (text != "\"" + uuid + "\"")
            return {};
        texts.push_back(std::move(text));
    }
    return texts;
}

// Whether a stored list's text may name one of the uuids; reading its quoted
// texts is far cheaper than parsing it. A text with escapes is always parsed.
bool mayName(const std::string& text, const std::unordered_set<std::string>& uuids)
{
    // An escaped text may spell a uuid differently from its plain form, so comparing raw
    // characters could miss it.
    if (text.find('\\') != std::string::npos)
        return true;
    // Walks over pairs of quotes. In ["a","b"] the first pair is at 1 and 3 and yields a; the
    // search goes on at 4, finds the quote at 5 and yields b.
    for (size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open)) {
        const size_t close = text.find('"', open + 1);
        // A quote without a partner means the text is not a well-formed list; answering true
        // leaves the decision to the JSON parser.
        if (close == std::string::npos)
            return true;
        if (uuids.count(text.substr(open + 1, close - open - 1)))
            return true;
        open = close + 1;
    }
    return false;
}

} // namespace

// The host rule is fixed when the object is made, so all rows of one gathering follow the same
// rule even if the setting changes meanwhile.
CacheRows CacheManager::rowsToGather() const { return CacheRows(matchHostname()); }

// Adds to what out already holds, so repeated calls can fill one set of rows. The caller must hold
// the vault's lock. Items that are trashed, deleted or archived yield no rows, and that is how
// their cache entries disappear once the old ones are dropped.
bool CacheManager::collect(sqlite3* vault, const std::vector<std::string>& itemUuids, CacheRows& out) const
{
    // Each uuid takes one bound parameter, so the list is cut to what a single statement may bind.
    return db::forEachChunk(itemUuids, db::kMaxBoundParameters, [&](auto begin, auto end) {
        db::Statement s(vault, kLiveRows + " AND itemfield.item_uuid IN (" +
                                   db::placeholders(static_cast<size_t>(end - begin)) + ")");
        if (!db::bindTexts(s, 1, begin, end)) {
            KLOG(LogDebug, kTag) << "Error preparing addItem query " << 471 << db::errorText(vault);
            return false;
        }
        while (s.step() == db::Statement::Step::Row) {
            // Only an address's or a package's value is read; a password's is not copied.
            const std::string type = s.text(1);
            const bool valued = type == "url" || type == ".Android#";
            // The other types go in with their hash and an empty value.
            out.add(s.text(0), type, s.text(2), valued ? s.text(3) : std::string());
        }
        return true;
    });
}

bool CacheManager::collectChangedSince(int64_t threshold, std::vector<std::string>& changed, CacheRows& out) const
{
    // Every changed item, live or not: a trashed or edited one loses its old rows.
    // With no threshold every item is read again.
    std::vector<std::string> uuids;
    {
        // Held only while the uuids are listed; it is released at the end of this block, before
        // the shares below take it again one by one.
        auto guard = lockOf(vaultLock_);
        sqlite3* vault = vaultConnection();
        if (!vault)
            return false;
        // The threshold is bound twice because a change to an item's fields counts as much as one
        // to the item itself. The comparison is strict: with a threshold of 100, an item stamped
        // 100 is passed over and one stamped 101 is read.
        db::Statement s(vault, threshold > 0 ? "SELECT uuid FROM item WHERE updated_at > ? OR field_updated_at > ?"
                                             : "SELECT uuid FROM item");
        if (!s || (threshold > 0 && (!s.bind(1, threshold) || !s.bind(2, threshold)))) {
            KLOG(LogDebug, kTag) << "Error preparing fillCacheFromDB query " << 173 << db::errorText(vault);
            return false;
        }
        while (s.step() == db::Statement::Step::Row)
            uuids.push_back(s.text(0));
    }
    // The vault's lock is taken per share of the items, so the user's own
    // commands on the vault (the first list after an unlock) wait for one
    // share at most, not for the whole refresh.
    // An exiting program stops it between shares: the exit waits for a running refresh.
    const bool read = db::forEachChunk(uuids, kItemsPerShare, [&](auto begin, auto end) {
        if (isAppExiting())
            return false;
        auto guard = lockOf(vaultLock_);
        // Fetched again under the lock for every share, since the connection can be replaced
        // between two of them. A null one ends the refresh as a failed read.
        sqlite3* vault = vaultConnection();
        return vault && collect(vault, std::vector<std::string>(begin, end), out);
    });
    // Filled only for an incremental refresh, where the caller drops exactly these items. With
    // threshold 0 it stays empty, because the caller clears all rows of the vault instead. The
    // move must come after the shares, which still read uuids.
    if (threshold > 0)
        changed = std::move(uuids);
    return read;
}

// Replaces the item's whole row and merges nothing, unlike the domain and package lists.
bool CacheManager::addCacheItem(const std::string& itemUuid, const nlohmann::json& hashes)
{
    // A missing key or a value that is not an array is stored as [], so the column holds a list in
    // every case.
    auto arrayOf = [&](const char* key) {
        const auto it = hashes.find(key);
        return compactJson(it != hashes.end() && it->is_array() ? *it : nlohmann::json::array());
    };
    return SecureSettings::instance().withConnection([&](sqlite3* settings) {
        const std::string users = arrayOf(kUserNameHashes);
        const std::string passwords = arrayOf(kPasswordHashes);
        const int64_t now = currentTimeSeconds();
        // The entries marked true are the columns of the table's UNIQUE pair, so they identify the
        // row to replace.
        const bool written = db::replaceRow(settings, kItemsTable,
                                            {{"item_uuid", itemUuid, true},
                                             {kUserNameHashes, users},
                                             {kPasswordHashes, passwords},
                                             {"vault_uuid", vaultUuid_, true},
                                             {"updated_at", now}});
        if (!written) {
            KLOG(LogDebug, kTag) << "Error executing addCacheItem query " << db::errorText(settings);
            return false;
        }
        return true;
    });
}

// Only ever adds to a list, so the old memberships of an edited item must be dropped before this
// is called, or it would go on matching its former site.
bool CacheManager::writeListLocked(sqlite3* settings, const char* table, const char* keyColumn, const std::string& key,
                                   const std::string& itemsJson)
{
    // Goes through withConnection again although the caller is already inside it, so that function
    // has to allow nested calls on one thread. The same holds for addCacheItem below
    // writeCollected.
    const std::optional<std::string> stored = storedList(table, keyColumn, key);
    const std::string merged = mergeInto(stored.value_or("[]"), itemsJson);
    const int64_t now = currentTimeSeconds();
    // A list that is there is rewritten in place: every column but the key is
    // set, as a replacement would, without its delete and savepoint.
    if (stored) {
        db::Statement s = db::Statement::cached(settings, std::string("UPDATE ") + table +
                                                              " SET items_uuid = ?, updated_at = ? WHERE " + keyColumn +
                                                              " = ? AND vault_uuid = ?");
        // The count of changed rows confirms that the update really met the row. If it did not, or
        // if the statement failed, the replacement below writes the same merged list.
        if (s && s.bind(1, merged) && s.bind(2, now) && s.bind(3, key) && s.bind(4, vaultUuid_) && s.run() &&
            sqlite3_changes(settings) == 1)
            return true;
    }
    const bool written = db::replaceRow(
        settings, table,
        {{keyColumn, key, true}, {"items_uuid", merged}, {"vault_uuid", vaultUuid_, true}, {"updated_at", now}});
    if (!written) {
        KLOG(LogDebug, kTag) << "Error executing addOrUpdate query of " << table << db::errorText(settings);
        return false;
    }
    return true;
}

bool CacheManager::addOrUpdateDomainItems(const std::string& domain, const std::string& itemsJson)
{
    return SecureSettings::instance().withConnection(
        [&](sqlite3* settings) { return writeListLocked(settings, kDomainsTable, "domain", domain, itemsJson); });
}

bool CacheManager::addOrUpdatePackageItems(const std::string& package, const std::string& itemsJson)
{
    return SecureSettings::instance().withConnection(
        [&](sqlite3* settings) { return writeListLocked(settings, kPackagesTable, "package", package, itemsJson); });
}

// Meant to run inside the caller's transaction: it may stop part way, and only a rollback then
// removes what was already written.
bool CacheManager::writeCollected(sqlite3* settings, const CacheRows& rows, bool stopAtExit)
{
    bool ok = true;
    // One counter runs through all three loops. With 600 rows the exit flag is read before the
    // 250th and the 500th row. Without stopAtExit the condition ends early and the counter does
    // not move.
    size_t written = 0;
    // Checked every few hundred rows: the flag is an atomic load, a row is a statement.
    auto stopped = [&] { return stopAtExit && ++written % kItemsPerShare == 0 && isAppExiting(); };
    for (const auto& item : rows.items) {
        if (stopped())
            return false;
        // The call stands before ok, so a failed row is remembered but the rows after it are still
        // written. Swapping the two would skip everything after the first failure.
        ok = addCacheItem(item.first, {{kUserNameHashes, item.second.userNameHashes},
                                       {kPasswordHashes, item.second.passwordHashes}}) &&
             ok;
    }
    for (const auto& package : rows.packages) {
        if (stopped())
            return false;
        ok =
            writeListLocked(settings, kPackagesTable, "package", package.first, compactJson(package.second.toJson())) &&
            ok;
    }
    for (const auto& domain : rows.domains) {
        if (stopped())
            return false;
        ok =
            writeListLocked(settings, kDomainsTable, "domain", domain.first, compactJson(domain.second.toJson())) && ok;
    }
    return ok;
}

// Takes the uuids out of every list of this vault in one table. Dropping b turns ["a","b","c"]
// into ["a","c"], while a row holding only ["b"] is deleted. Rows of other vaults in the same
// table are not touched.
bool CacheManager::dropMembershipsLocked(sqlite3* settings, const char* table, const char* keyColumn,
                                         const std::vector<std::string>& itemUuids)
{
    const std::unordered_set<std::string> drop(itemUuids.begin(), itemUuids.end());
    // The changes are collected here and written only after the reading statement has closed, so
    // the scan never runs over rows that are being changed under it.
    std::vector<std::pair<std::string, nlohmann::json>> edited;
    {
        const std::vector<std::string> needles = listTextsOf(itemUuids);
        // Two search texts give "WHERE vault_uuid = ? AND (instr(items_uuid, ?) > 0 OR
        // instr(items_uuid, ?) > 0)". The vault uuid is parameter 1, so search text i is bound at
        // i + 2. The brackets are needed: AND binds tighter than OR, and without them rows of
        // other vaults would be selected. With no search texts, every list of the vault is read.
        std::string sql = std::string("SELECT ") + keyColumn + ", items_uuid FROM " + table + " WHERE vault_uuid = ?";
        for (size_t i = 0; i < needles.size(); ++i)
            sql += (i == 0 ? " AND (" : " OR ") + std::string("instr(items_uuid, ?) > 0");
        if (!needles.empty())
            sql += ")";
        db::Statement s(settings, sql);
        bool bound = s && s.bind(1, vaultUuid_);
        for (size_t i = 0; bound && i < needles.size(); ++i)
            bound = s.bind(static_cast<int>(i) + 2, needles[i]);
        if (!bound) {
            KLOG(LogDebug, kTag) << "Error preparing the membership query of " << table << db::errorText(settings);
            return false;
        }
        while (s.step() == db::Statement::Step::Row) {
            const std::string text = s.text(1);
            // Matters most when the query was not narrowed, as every list of the vault then
            // arrives here and most of the parsing can be saved.
            if (!mayName(text, drop))
                continue;
            nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
            // Text that is no JSON array is left in the table unchanged.
            if (!list.is_array())
                continue;
            nlohmann::json kept = nlohmann::json::array();
            for (const auto& element : list)
                if (!element.is_string() || drop.count(element.get<std::string>()) == 0)
                    kept.push_back(element);
            // A list of unchanged length held none of the uuids, so its row and its updated_at are
            // left alone.
            if (kept.size() != list.size())
                edited.emplace_back(s.text(0), std::move(kept));
        }
    }
    bool ok = true;
    for (const auto& row : edited) {
        const std::string where = std::string(" WHERE ") + keyColumn + " = ? AND vault_uuid = ?";
        // A list that becomes empty loses its row, so storedList reports none for it and the next
        // write inserts a new one.
        if (row.second.empty()) {
            db::Statement s(settings, std::string("DELETE FROM ") + table + where);
            // ok comes last here as well, so one failed row does not keep the remaining ones from
            // being edited.
            ok = s && s.bind(1, row.first) && s.bind(2, vaultUuid_) && s.run() && ok;
        } else {
            db::Statement s(settings, std::string("UPDATE ") + table + " SET items_uuid = ?, updated_at = ?" + where);
            ok = s && s.bind(1, compactJson(row.second)) && s.bind(2, currentTimeSeconds()) && s.bind(3, row.first) &&
                 s.bind(4, vaultUuid_) && s.run() && ok;
        }
    }
    if (!ok) {
        KLOG(LogDebug, kTag) << "Error dropping memberships in " << table << db::errorText(settings);
    }
    return ok;
}

// Does not open a transaction itself; its callers do, so that an item's row and its memberships
// disappear together.
bool CacheManager::dropLocked(sqlite3* settings, const std::vector<std::string>& itemUuids)
{
    if (itemUuids.empty())
        return true;
    // One parameter fewer per chunk than the limit, because the vault uuid takes the first place
    // in each statement.
    const bool rows = db::forEachChunk(itemUuids, db::kMaxBoundParameters - 1, [&](auto begin, auto end) {
        const std::string sql = std::string("DELETE FROM ") + kItemsTable + " WHERE vault_uuid = ? AND item_uuid IN (" +
                                db::placeholders(static_cast<size_t>(end - begin)) + ")";
        // The logged statement holds placeholders only, not the uuids.
        KLOG(LogDebug, kTag) << "remove item query : " << sql;
        db::Statement s(settings, sql);
        if (!s || !s.bind(1, vaultUuid_) || !db::bindTexts(s, 2, begin, end) || !s.run()) {
            KLOG(LogDebug, kTag) << "Error executing revomeCacheItem query " << db::errorText(settings);
            return false;
        }
        return true;
    });
    // The memberships are dropped for the whole list at once, since each call may scan a table and
    // chunks would repeat that scan. The first step that fails keeps the later ones from running.
    return rows && dropMembershipsLocked(settings, kDomainsTable, "domain", itemUuids) &&
           dropMembershipsLocked(settings, kPackagesTable, "package", itemUuids);
}

// Tries all three tables even if one fails. The vault_uuid condition is essential, as the tables
// are shared by every vault.
bool CacheManager::clearLocked(sqlite3* settings)
{
    bool ok = true;
    for (const char* table : {kItemsTable, kPackagesTable, kDomainsTable}) {
        db::Statement s(settings, std::string("DELETE FROM ") + table + " WHERE vault_uuid = ?");
        ok = s && s.bind(1, vaultUuid_) && s.run() && ok;
    }
    return ok;
}

void CacheManager::addItem(const std::vector<std::string>& itemUuids)
{
    if (itemUuids.empty())
        return;
    // The rows are gathered before the settings transaction opens, so the reading of the vault
    // does not lengthen that transaction.
    CacheRows rows = rowsToGather();
    {
        // This hold ends with the block, before the settings database is written.
        auto guard = lockOf(vaultLock_);
        sqlite3* vault = vaultConnection();
        if (!vault || !collect(vault, itemUuids, rows)) {
            KLOG(LogDebug, kTag) << "addItem: the vault's rows cannot be read";
        }
    }
    const bool ok = SecureSettings::instance().withConnection([&](sqlite3* settings) {
        db::Transaction transaction(settings);
        if (!transaction.active())
            return false;
        // The drop has to come first: writeCollected merges into the stored lists, and dropping
        // afterwards would remove the memberships just written. For an item that is no longer live
        // nothing was gathered, so the drop alone takes it out of the cache.
        dropLocked(settings, itemUuids);
        writeCollected(settings, rows);
        if (!transaction.commit()) {
            KLOG(LogDebug, kTag) << "Error commiting transaction for CacheManager::addItem" << transaction.error();
            return false;
        }
        return true;
    });
    if (!ok) {
        KLOG(LogDebug, kTag) << "CacheManager::addItem wrote nothing";
    }
}

bool CacheManager::addNewItems(const CacheRows& rows)
{
    // Only the item rows decide whether there is work to do; an empty gathering succeeds without
    // opening a transaction.
    if (rows.items.empty())
        return true;
    const bool ok = SecureSettings::instance().withConnection([&](sqlite3* settings) {
        db::Transaction transaction(settings);
        // The commit is reached only if every row was written; otherwise the transaction is left
        // uncommitted and rolls back, so the cache gets all of the new items or none.
        return transaction.active() && writeCollected(settings, rows) && transaction.commit();
    });
    if (!ok) {
        KLOG(LogDebug, kTag) << "CacheManager::addNewItems wrote nothing";
    }
    return ok;
}

void CacheManager::updateCacheItem(const std::string& itemUuid) { addItem({itemUuid}); }

bool CacheManager::revomeCacheItem(const std::vector<std::string>& itemUuids)
{
    if (itemUuids.empty())
        return true;
    return SecureSettings::instance().withConnection([&](sqlite3* settings) {
        db::Transaction transaction(settings);
        // Same chain as in addNewItems: a failed drop never reaches the commit, so the items keep
        // their rows and memberships together.
        return transaction.active() && dropLocked(settings, itemUuids) && transaction.commit();
    });
}

// Leaves the refresh threshold as it is. An incremental refresh afterwards brings back only items
// changed since then; the rest return with a refresh from threshold 0.
bool CacheManager::clearVaultRows()
{
    return SecureSettings::instance().withConnection([&](sqlite3* settings) { return clearLocked(settings); });
}

// Usually runs on the thread made by runInBackground, whose callback gets the returned text. It
// reads the vault in shares, then replaces the affected rows in one settings transaction. It does
// not move the threshold itself: it records its start, which onRefreshFinished can take over
// through lastRefreshStart().
std::string CacheManager::fillCacheFromDB()
{
    // Taken before anything is read, so a change made while the refresh runs is not older than the
    // recorded start.
    const int64_t started = currentTimeSeconds();
    const int64_t threshold = lastUpdated_.load();
    if (!SecureSettings::instance().isOpen())
        return "ERROR";
    CacheRows rows = rowsToGather();
    std::vector<std::string> changed;
    // A refresh that could not read leaves the threshold, so the next one covers the same items.
    if (!collectChangedSince(threshold, changed, rows))
        return "ERROR";
    // Applies to an incremental run only. With threshold 0 an empty vault must go on to the
    // transaction, because its old rows still have to be cleared.
    if (threshold > 0 && changed.empty()) {
        // Nothing changed is a success too, so the start moves on. A refresh begun at 1000 records
        // 999, and an item stamped 1000 then passes the strict comparison of the next run and is
        // read again.
        refreshStart_.store(started - 1);
        return "";
    }
    const bool ok = SecureSettings::instance().withConnection([&](sqlite3* settings) {
        db::Transaction transaction(settings);
        if (!transaction.active())
            return false;
        // changed is empty when the threshold is 0, so dropLocked would remove nothing; the whole
        // vault is cleared instead.
        if (threshold == 0)
            clearLocked(settings);
        else
            dropLocked(settings, changed);
        // Stopped at exit, the transaction rolls back: the cache keeps its rows and
        // its threshold, and the next refresh does the same items again.
        if (!writeCollected(settings, rows, true) && isAppExiting())
            return false;
        if (!transaction.commit()) {
            KLOG(LogDebug, kTag) << "Error commiting transaction for CacheManager::fillCacheFromDB"
                                 << transaction.error();
            return false;
        }
        return true;
    });
    if (!ok)
        return "ERROR";
    // Reached only after the commit. On each error path above, the recorded start keeps its
    // earlier value.
    refreshStart_.store(started - 1);
    return "";
}

} // namespace Kelvra
