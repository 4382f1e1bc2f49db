// Item counts, uuid summaries, domain, favicon and password-hash queries of ItemManager.
#include "vault/ItemManager.h"

#include "db/ParamList.h"
#include "db/Statement.h"
#include "records/Icon.h"
#include "utils/DomainOfUrl.h"
#include "utils/Log.h"
#include "vault/ItemTables.h"

namespace Kelvra {

using namespace ItemTables;

namespace {

constexpr const char* kTag = "ItemManager";
// The column names carry no table prefix, so this suits queries on the item table alone. Joined
// with itemfield, which has a deleted column too, "deleted" would be ambiguous; the joins below
// therefore spell out item.deleted and the rest. It holds no OR, so callers can append further
// "and" tests.
const std::string kActive = "deleted=0 and trashed=0 and archived=0";

// COUNT of a column skips rows where it is NULL, while "*" counts each row: of three items, one
// with a NULL title, COL_TITLE gives 2 and "*" gives 3. An empty title still counts.
std::string countOf(const char* column, const std::string& where)
{
    return std::string("select COUNT(") + column + ") from " + TABLE_ITEM + " where " + where;
}

// The condition goes into the SQL unchanged, so callers pass fixed text or numbers, and a "?" for
// a value that needs binding.
std::string uuidsWhere(const std::string& where)
{
    return std::string("select ") + COL_UUID + " from " + TABLE_ITEM + " where " + where;
}

} // namespace

int32_t ItemManager::runCountQuery(const std::string& sql) { return runCountQuery(sql, nullptr); }

// Returns the first column of the last row, which for a COUNT is its only row. A failed prepare or
// bind gives 0, like a true count of none. The logged SQL shows "?" and not the bound values.
int32_t ItemManager::runCountQuery(const std::string& sql, const Binder& bind)
{
    db::Statement s(database_, sql);
    if (!s || (bind && !bind(s))) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting count items " << sql;
        return 0;
    }
    int32_t count = 0;
    while (s.step() == db::Statement::Step::Row)
        count = s.integer(0);
    return count;
}

// Requires trashed=0, so an item both archived and trashed is counted by getTrashedItemsCount and
// not here.
int32_t ItemManager::getArchivedItemsCount()
{
    return runCountQuery(countOf(COL_TITLE, "deleted=0 and trashed=0 and archived=1"));
}

int32_t ItemManager::getItemsCountForCategory(const std::string& category)
{
    return runCountQuery(countOf(COL_TITLE, kActive + " and category=?"),
                         [&](db::Statement& s) { return s.bind(1, category); });
}

// A category without active items is missing from the map and not present with 0, so a caller has
// to take a missing key as none. A failed query gives an empty map.
std::map<std::string, int32_t> ItemManager::getActiveItemCountsByCategory()
{
    std::map<std::string, int32_t> counts;
    // COUNT(title) as in getItemsCountForCategory; a NULL category matches no name there.
    db::Statement s(database_, std::string("select ") + COL_CATEGORY + ", COUNT(" + COL_TITLE + ") from " + TABLE_ITEM +
                                   " where " + kActive + " and " + COL_CATEGORY + " is not null group by " +
                                   COL_CATEGORY);
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting count items by category";
        return counts;
    }
    while (s.step() == db::Statement::Step::Row)
        counts[s.text(0)] = s.integer(1);
    return counts;
}

// Counts titles, so an active favourite whose title is NULL is listed by getFavoriteItemUUIDs(1)
// but not counted here.
int32_t ItemManager::getFavoriteItemsCount() { return runCountQuery(countOf(COL_TITLE, kActive + " and favorite=1")); }

// COUNT(title) over the rows the count index holds: the same number, read from the index.
int32_t ItemManager::getItemsCount() { return runCountQuery(countOf("*", COUNTED_ITEM)); }

int32_t ItemManager::getActiveItemsCount()
{
    // Asked several times by every open (the vault's settings file, the reply, the window's
    // vault list): counted again only once the database has changed.
    const db::ChangeStamp stamp = db::changeStampOf(database_);
    // activeCount_ starts at -1, so the first call counts whatever the stamp says.
    if (activeCount_ >= 0 && stamp == activeCountStamp_)
        return activeCount_;
    // The stamp was taken before this query. A change that arrives in between leaves the older
    // stamp stored, and the next call counts again; a stamp taken afterwards could mark an
    // outdated count as current.
    const int32_t count = runCountQuery(countOf("*", std::string(COUNTED_ITEM) + " and trashed=0 and archived=0"));
    activeCount_ = count;
    activeCountStamp_ = stamp;
    return count;
}

// The subquery makes an item with two totp fields count once, where a join would count it twice.
// Inside it "deleted" means the field's own column, and outside it the item's.
int32_t ItemManager::getTotpItemsCount()
{
    return runCountQuery(countOf(COL_UUID, kActive + " and uuid in (select item_uuid from " + TABLE_ITEMFIELD +
                                               " where deleted=0 and type='totp' and value!='')"));
}

// Does not test archived, so trashed items that were archived are included.
int32_t ItemManager::getTrashedItemsCount() { return runCountQuery(countOf(COL_TITLE, "deleted=0 and trashed=1")); }

int32_t ItemManager::getWearableItemsCount() { return runCountQuery(countOf(COL_TITLE, kActive + " and wearable=1")); }

// Counts password fields, not items: an item with two of them adds 2. The conditions are those of
// queueWhere in ItemManagerAudit.cpp, with includeChecked in the part of includeLookedUp, so the
// number equals the rows the lookup queues start from. Change both together or the two will
// disagree.
int32_t ItemManager::getCountOfNotPwnedItems(bool includeChecked)
{
    std::string sql = std::string("select COUNT(*) from ") + TABLE_ITEM + " join " + TABLE_ITEMFIELD +
                      " on item.uuid=itemfield.item_uuid where itemfield.type like '%password' and "
                      "itemfield.strength!=-2 and itemfield.excluded=0 and itemfield.value!='' and "
                      "itemfield.item_field_uid not between 4001 and 4998 and item.deleted=0 and item.trashed=0 "
                      "and item.archived=0";
    if (!includeChecked)
        sql += " and itemfield.pwned_check_time==0";
    db::Statement s(database_, sql);
    if (!s) {
        KLOG(LogDebug, kTag) << "Kelvra::ItemManager::getCountOfNotPwnedItems"
                             << ": Error while preparing query of getCountOfNotPwnedItems from database."
                             << db::errorText(database_);
        return 0;
    }
    return s.step() == db::Statement::Step::Row ? s.integer(0) : 0;
}

// Archived items are included, so this list can be longer than getActiveItemsCount suggests.
ItemManager::UuidList ItemManager::getAllItemUUIDs()
{
    return get_item_uuids_for_query(uuidsWhere("trashed=0 and deleted=0"), nullptr);
}

ItemManager::UuidList ItemManager::getArchivedItemUUIDs()
{
    return get_item_uuids_for_query(uuidsWhere("trashed=0 and archived=1 and deleted=0"), nullptr);
}

// The flag is compared as given: 1 lists the active favourites and 0 the active items that are
// not. It is an integer written as digits, so no binding is needed.
ItemManager::UuidList ItemManager::getFavoriteItemUUIDs(int32_t favorite)
{
    return get_item_uuids_for_query(uuidsWhere("favorite=" + std::to_string(favorite) + " and " + kActive), nullptr);
}

// Finds the ten earliest distinct creation times, then the items that have one of them. A `before`
// other than 0 keeps only earlier times: with 200 and items from 100, 150 and 200, the first two
// are returned. Item state is not tested, so trashed and deleted items appear as well.
ItemManager::UuidList ItemManager::getOldestItemUUIDs(uint64_t before)
{
    // Items created in the same second all belong to one of the ten oldest
    // moments, so the list may be longer than ten.
    std::string inner = std::string("select distinct ") + COL_CREATED_AT + " from " + TABLE_ITEM;
    if (before != 0)
        inner += " where created_at<?";
    inner += " order by created_at asc LIMIT 10";
    // The binder repeats the before != 0 test because the placeholder exists only in that case.
    // The outer query has no ORDER BY, so the uuids come in no set order.
    return get_item_uuids_for_query(uuidsWhere("created_at in (" + inner + ")"), [&](db::Statement& s) {
        return before == 0 || s.bind(1, static_cast<int64_t>(before));
    });
}

// SQLite has the REGEXP operator but no built-in function behind it, so the connection needs one
// registered for this query to work. An item with several matching attachments is listed once.
// Both flags are compared exactly: 0 and 0 give active items, and there is no value for "either".
ItemManager::UuidList ItemManager::getItemUUIDsByAttachmentName(const std::string& pattern, int32_t trashed,
                                                                int32_t archived)
{
    const std::string sql = std::string("select distinct attachment.item_uuid from ") + TABLE_ATTACHMENT + " join " +
                            TABLE_ITEM +
                            " on attachment.item_uuid=item.uuid where attachment.deleted=0 and attachment.name "
                            "REGEXP ? and item.deleted=0 and item.trashed=? and item.archived=?";
    return get_item_uuids_for_query(
        sql, [&](db::Statement& s) { return s.bind(1, pattern) && s.bind(2, trashed) && s.bind(3, archived); });
}

// Gives one entry per filled url field, so two addresses on the same site give their domain twice.
// An item that is deleted, trashed or archived gives an empty list, as does a failed query.
std::vector<std::string> ItemManager::getDomainsForUUID(const std::string& uuid)
{
    std::vector<std::string> domains;
    db::Statement s(database_, std::string("select itemfield.value from ") + TABLE_ITEMFIELD + " join " + TABLE_ITEM +
                                   " on item.uuid=itemfield.item_uuid where item.deleted=0 and item.trashed=0 and "
                                   "item.archived=0 and itemfield.deleted=0 and itemfield.value!='' and "
                                   "itemfield.type='url' and item.uuid=?");
    if (!s || !s.bind(1, uuid)) {
        KLOG(LogDebug, "ItemManager::getDomainsForUUID")
            << "Error while preparing query is : " << db::errorText(database_);
        return domains;
    }
    while (s.step() == db::Statement::Step::Row)
        domains.push_back(domainOfUrl(s.text(0), false));
    return domains;
}

// Trashed and archived items are included; only deleted ones are left out. Several items with the
// same icon domain each add it, so the list can hold duplicates. An item stamped exactly
// updatedAfter is not read.
std::vector<std::string> ItemManager::getAllFavIconDomains(int64_t updatedAfter)
{
    std::vector<std::string> domains;
    db::Statement s(database_, std::string("select ") + COL_ICON + " from " + TABLE_ITEM + " where " + COL_DELETED +
                                   "=0 and " + COL_UPDATED_AT + ">?");
    if (!s || !s.bind(1, updatedAfter)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getAllFavIconDomains " << db::errorText(database_);
        return domains;
    }
    while (s.step() == db::Statement::Step::Row) {
        const Icon icon = Icon::fromJSONString(s.text(0));
        if (!icon.fav.empty())
            domains.push_back(icon.fav);
    }
    return domains;
}

std::vector<std::string> ItemManager::getFavIconURLsforItems(const UuidList& uuids)
{
    std::vector<std::string> domains;
    // SQLite limits the parameters of one statement, so the list is split and each part gets its
    // own query. With a limit of 3, seven uuids would run as 3, 3 and 1. If a part fails, the
    // domains found by earlier parts are still returned.
    db::forEachChunk(uuids, db::kMaxBoundParameters, [&](auto first, auto last) {
        db::Statement s(database_, std::string("select ") + COL_ICON + " from " + TABLE_ITEM +
                                       " where deleted=0 and uuid in (" +
                                       db::placeholders(static_cast<size_t>(last - first)) + ")");
        // Starts from the prepare result, so a statement that failed to prepare is not bound and
        // lands in the same error branch as a failed bind.
        bool bound = s.ok();
        // SQLite numbers parameters from 1.
        int index = 1;
        for (auto it = first; bound && it != last; ++it)
            bound = s.bind(index++, *it);
        if (!bound) {
            KLOG(LogDebug, kTag) << "Error while preparing query of getFavIconURLsforItems "
                                 << db::errorText(database_);
            return false;
        }
        while (s.step() == db::Statement::Step::Row) {
            const Icon icon = Icon::fromJSONString(s.text(0));
            if (!icon.fav.empty())
                domains.push_back(icon.fav);
        }
        return true;
    });
    return domains;
}

// A set, so two password fields with the same hash give one entry. Only the field's own deleted
// flag is tested, so a trashed or archived item still yields its hashes.
std::set<std::string> ItemManager::getAllPWHashforItem(const std::string& uuid)
{
    std::set<std::string> hashes;
    db::Statement s(database_, std::string("select ") + COL_HASH + " from " + TABLE_ITEMFIELD +
                                   " where type like '%password' and deleted=0 and item_uuid=?");
    if (!s || !s.bind(1, uuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of "
                             << "Kelvra::ItemManager::getAllPWHashforItem";
        return hashes;
    }
    while (s.step() == db::Statement::Step::Row)
        hashes.insert(s.text(0));
    return hashes;
}

} // namespace Kelvra
