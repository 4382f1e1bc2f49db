// Item list and autofill queries of ItemManager.
#include "vault/ItemManager.h"

#include "db/LikePattern.h"
#include "db/ParamList.h"
#include "db/Statement.h"
#include "records/CountedItem.h"
#include "records/ItemMeta.h"
#include "utils/DomainOfUrl.h"
#include "utils/Log.h"
#include "vault/ItemRows.h"
#include "vault/ItemTables.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace Kelvra {

using namespace ItemTables;

namespace {

constexpr const char* kTag = "ItemManager";
// Column names carry no table prefix, so the condition fits statements whose outer query reads the
// item table alone; getItemUUIDandDomains joins two tables and spells the three tests out under
// its alias instead. Further conditions are appended with "and", so an "or" among them needs its
// own parentheses, or it would let trashed and archived items through.
const std::string kActive = "deleted=0 and trashed=0 and archived=0";

// The condition goes into the SQL as it stands, so caller text belongs behind a "?" and a bind. An
// "order by" or "limit" may ride along at its end, as in getRecentItems. The columns are the ones
// ItemRows::metaFromRow reads from column 0.
std::string selectItems(const std::string& where)
{
    return "select " + ItemRows::metaColumns() + " from " + TABLE_ITEM + " where " + where;
}

// The uuid is the single column, which is why the readers below take text(0).
std::string selectUuids(const std::string& where)
{
    return std::string("select ") + COL_UUID + " from " + TABLE_ITEM + " where " + where;
}

// A uuid is kept when its insertion into the set succeeds, that is at its first sight: {b, a, b}
// becomes {b, a}.
ItemManager::UuidList uniqueInOrder(const ItemManager::UuidList& uuids)
{
    ItemManager::UuidList out;
    std::unordered_set<std::string> seen;
    for (const auto& u : uuids)
        if (seen.insert(u).second)
            out.push_back(u);
    return out;
}

} // namespace

// Runs a select of the meta columns and builds one ItemMeta per row. A null bind is allowed and
// skipped, for SQL without placeholders; a bind that returns false abandons the query. Failure
// yields an empty list, which a caller cannot tell from a query that matched nothing.
ItemManager::ItemMetaList ItemManager::queryItems(const std::string& sql, const Binder& bind)
{
    ItemMetaList items;
    db::Statement s(database_, sql);
    if (!s || (bind && !bind(s))) {
        KLOG(LogDebug, kTag) << "Error while preparing query of gettings items ";
        return items;
    }
    // Any result other than a row ends the loop, so rows read before a failing step are still
    // returned.
    while (s.step() == db::Statement::Step::Row)
        items.push_back(ItemRows::metaFromRow(s, 0, vaultUuid_));
    return items;
}

// Counterpart of queryItems for lists of uuids, with the same rules for a null bind and for
// failure. The SQL must have the uuid as its first column.
ItemManager::UuidList ItemManager::get_item_uuids_for_query(const std::string& sql, const Binder& bind)
{
    UuidList uuids;
    db::Statement s(database_, sql);
    if (!s || (bind && !bind(s))) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get_item_uuids_for_query" << db::errorText(database_);
        return uuids;
    }
    while (s.step() == db::Statement::Step::Row)
        uuids.push_back(s.text(0));
    return uuids;
}

ItemManager::ItemMetaList ItemManager::getAllActiveItems() { return queryItems(selectItems(kActive), nullptr); }

// Reads four columns per item where getAllActiveItems reads the whole meta row. The values are
// handed to CountedItem in the order of the select list, so the two must change together.
std::vector<CountedItem> ItemManager::getAllActiveCountedItems()
{
    std::vector<CountedItem> items;
    db::Statement s(database_, std::string("select ") + COL_UUID + "," + COL_CATEGORY + "," + COL_FAVORITE + "," +
                                   COL_WEARABLE + " from " + TABLE_ITEM + " where " + kActive);
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting counted items ";
        return items;
    }
    while (s.step() == db::Statement::Step::Row)
        items.push_back({s.text(0), s.text(1), s.integer(2), s.integer(3)});
    return items;
}

// Items that were never used are left out, and the latest use decides between equal counts: with
// counts 5, 5 and 3, the more recently used of the two fives comes first. At most 20 items are
// returned.
ItemManager::ItemMetaList ItemManager::getRecentItems()
{
    return queryItems(selectItems(kActive + " and usage_count>0 order by usage_count desc, last_used desc limit 20"),
                      nullptr);
}

// The number is compared, not treated as a flag, so 0 lists the items whose column holds 0. It can
// stand in the SQL text without a bind because std::to_string of an integer yields only digits and
// perhaps a minus sign.
ItemManager::ItemMetaList ItemManager::getFavoriteItems(int32_t favorite)
{
    return queryItems(selectItems("favorite=" + std::to_string(favorite) + " and " + kActive), nullptr);
}

ItemManager::ItemMetaList ItemManager::getWearableItems()
{
    return queryItems(selectItems(kActive + " and wearable=1"), nullptr);
}

// The inner deleted=0 tests the link between folder and item, so an item taken out of the folder
// by marking its link no longer counts. Because the links are tested with "in", an item with
// several links to the folder is still returned once.
ItemManager::ItemMetaList ItemManager::getItemsInFolder(const std::string& folderUuid)
{
    return queryItems(selectItems(std::string("trashed=0 and archived=0 and uuid in (select item_uuid from ") +
                                  TABLE_FOLDER_ITEMS + " where folder_uuid=? and deleted=0)"),
                      [&](db::Statement& s) { return s.bind(1, folderUuid); });
}

// Matches the stored text exactly. For password types that text is the sealed hex, not the
// password, so a plain password finds nothing here. An item with several matching fields is
// returned once.
ItemManager::ItemMetaList ItemManager::getItemsWithFieldValue(const std::string& type, const std::string& value)
{
    return queryItems(selectItems(kActive + " and uuid in (select item_uuid from " + TABLE_ITEMFIELD +
                                  " where deleted=0 and type=? and value=?)"),
                      [&](db::Statement& s) { return s.bind(1, type) && s.bind(2, value); });
}

// Finds active items with a matching field of one of the given types, or a matching title or note
// if asked for. One statement is run per chunk of types and the results are joined without
// repeats.
ItemManager::ItemMetaList ItemManager::searchValueInFields(const std::vector<std::string>& types,
                                                           const std::string& text, bool inTitle, bool inNote)
{
    const std::string pattern = db::containsPattern(text);
    ItemMetaList result;
    std::unordered_set<std::string> seen;
    // The type list is bound like any list; very long lists go in chunks whose results are merged.
    std::vector<std::string> chunkTypes = types;
    if (chunkTypes.empty())
        chunkTypes.push_back(std::string()); // no type matches "", but title and note still count
    // Three parameters are held back for the patterns of value, title and note, so a full chunk
    // still fits the limit when both flags are set.
    db::forEachChunk(chunkTypes, db::kMaxBoundParameters - 3, [&](auto first, auto last) {
        const size_t n = static_cast<size_t>(last - first);
        // The outer parentheses hold the alternatives together: "and" binds tighter than "or", so
        // without them a title match would bring back trashed items. Types ending in "password"
        // are excluded even when asked for, since their values are stored sealed and a match on
        // the hex would mean nothing.
        std::string where = kActive + " and (uuid in (select item_uuid from " + TABLE_ITEMFIELD +
                            " where deleted=0 and type in (" + db::placeholders(n) +
                            ") and type not like '%password' and value like ?" + db::kLikeEscape + ")";
        if (inTitle)
            where += std::string(" or title like ?") + db::kLikeEscape;
        if (inNote)
            where += std::string(" or note like ?") + db::kLikeEscape;
        where += ")";
        // Binding follows the order of the placeholders in the text: the types, then value, title
        // and note. With two types and both flags, the types take 1 and 2 and the pattern takes 3,
        // 4 and 5. The flags tested here must be the ones that added the placeholders above.
        auto items = queryItems(selectItems(where), [&](db::Statement& s) {
            int index = 1;
            for (auto it = first; it != last; ++it)
                if (!s.bind(index++, *it))
                    return false;
            bool ok = s.bind(index++, pattern);
            if (inTitle)
                ok = ok && s.bind(index++, pattern);
            if (inNote)
                ok = ok && s.bind(index++, pattern);
            return ok;
        });
        // The title and note tests are repeated in every chunk, so the same item can come back
        // from several of them; the set lets it in once.
        for (auto& item : items)
            if (seen.insert(item->uuid).second)
                result.push_back(std::move(item));
        return true;
    });
    return result;
}

// The result comes in the order the database delivers, not in that of the argument, and uuids
// without a matching row are simply absent.
ItemManager::ItemMetaList ItemManager::getItemsForUUIDs(const UuidList& uuids, bool activeOnly)
{
    if (uuids.empty())
        return {};
    return itemsOfDistinctUUIDs(uniqueInOrder(uuids), activeOnly);
}

// The uuids must be distinct. A repeat inside one chunk would do no harm, but one that falls into
// two chunks would return its item twice. With activeOnly false, trashed and archived items are
// included, while deleted ones stay out.
ItemManager::ItemMetaList ItemManager::itemsOfDistinctUUIDs(const UuidList& unique, bool activeOnly)
{
    ItemMetaList result;
    db::forEachChunk(unique, db::kMaxBoundParameters, [&](auto first, auto last) {
        const std::string where = std::string("uuid in (") + db::placeholders(static_cast<size_t>(last - first)) +
                                  ") and deleted=0" + (activeOnly ? " and trashed=0 and archived=0" : "");
        auto items = queryItems(selectItems(where), [&](db::Statement& s) {
            int index = 1;
            for (auto it = first; it != last; ++it)
                if (!s.bind(index++, *it))
                    return false;
            return true;
        });
        for (auto& item : items)
            result.push_back(std::move(item));
        return true;
    });
    return result;
}

// Returns the same items by one of two ways, chosen by the share of the table asked for: lookups
// by uuid for a short list, one pass over the table for a long one. The list is taken by value
// because it is sorted in place.
ItemManager::ItemMetaList ItemManager::getItemsAmongUUIDs(UuidList uuids)
{
    // Sorting serves twice: std::unique removes only neighbouring repeats, and the binary search
    // in the pass needs ascending order.
    std::sort(uuids.begin(), uuids.end());
    uuids.erase(std::unique(uuids.begin(), uuids.end()), uuids.end());
    // Rows ever written, deleted ones too: a lookup walks two trees of small
    // pages for each uuid, a pass reads each page once.
    int64_t rows = 0;
    {
        // If the number cannot be read, rows stays 0, the comparison below fails and the full pass
        // is taken, which gives a correct result for any list.
        db::Statement count(database_, std::string("select max(") + COL_ID + ") from " + TABLE_ITEM);
        if (count && count.step() == db::Statement::Step::Row)
            rows = count.integer64(0);
    }
    // Lookups are used for less than a quarter of the rows. With 1000 rows, 249 uuids give 996 and
    // are looked up, while 250 give 1000 and lead to the pass.
    if (uuids.size() * 4 < static_cast<size_t>(rows))
        return itemsOfDistinctUUIDs(uuids, false);
    ItemMetaList items;
    // Only deleted rows are excluded, matching the lookup with activeOnly false; the two ways must
    // agree on which items they return.
    db::Statement s(database_, selectItems("deleted=0"));
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of gettings items ";
        return items;
    }
    while (s.step() == db::Statement::Step::Row) {
        // The uuid has to be the first of the meta columns. Testing it as a view means that an
        // ItemMeta is built only for rows that are wanted.
        const std::string_view uuid = s.textView(0);
        if (std::binary_search(uuids.begin(), uuids.end(), uuid,
                               [](const auto& a, const auto& b) { return std::string_view(a) < std::string_view(b); }))
            items.push_back(ItemRows::metaFromRow(s, 0, vaultUuid_));
    }
    return items;
}

ItemManager::UuidList ItemManager::getItemUUIDsForCategory(const std::string& category)
{
    return get_item_uuids_for_query(selectUuids(kActive + " and category=?"),
                                    [&](db::Statement& s) { return s.bind(1, category); });
}

ItemManager::UuidList ItemManager::getItemUUIDsForTemplate(const std::string& templateType)
{
    return get_item_uuids_for_query(selectUuids(kActive + " and template=?"),
                                    [&](db::Statement& s) { return s.bind(1, templateType); });
}

// Fields are counted, not distinct types, and at least three filled ones are needed: username and
// password alone make 2 and are left out, with a url they make 3, and so do two urls and a
// password. The subquery refers to the outer row as item.uuid, so it relies on the table being
// called "item"; the other correlated queries below do too.
ItemManager::UuidList ItemManager::getItemUUIDsForAutofill()
{
    return get_item_uuids_for_query(
        selectUuids(kActive + " and (select count(*) from " + TABLE_ITEMFIELD +
                    " f where f.item_uuid=item.uuid and f.deleted=0 and f.value!='' and f.type in "
                    "('username','email','password','url')) > 2"),
        nullptr);
}

// An item qualifies if it has no live link to this folder, whether it never had one or the link
// was marked deleted. Links to other folders do not matter.
ItemManager::UuidList ItemManager::getItemUUIDsNotInFolder(const std::string& folderUuid)
{
    UuidList uuids;
    db::Statement s(database_, selectUuids(kActive + " and not exists (select 1 from " + TABLE_FOLDER_ITEMS +
                                           " l where l.item_uuid=item.uuid and l.folder_uuid=? and l.deleted=0)"));
    if (!s || !s.bind(1, folderUuid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of gettings items ";
        return uuids;
    }
    while (s.step() == db::Statement::Step::Row)
        uuids.push_back(s.text(0));
    return uuids;
}

// With "exists", an item is listed once however many attachments it has, and attachments marked
// deleted do not count.
ItemManager::UuidList ItemManager::getItemUUIDsWithAttachments()
{
    UuidList uuids;
    db::Statement s(database_, selectUuids(kActive + " and exists (select 1 from " + TABLE_ATTACHMENT +
                                           " a where a.item_uuid=item.uuid and a.deleted=0)"));
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting items uuid having attachemnt from database."
                             << db::errorText(database_);
        return uuids;
    }
    while (s.step() == db::Statement::Step::Row)
        uuids.push_back(s.text(0));
    return uuids;
}

// A totp field that is present but empty does not qualify its item.
ItemManager::UuidList ItemManager::getTotpItemUUIDs()
{
    return get_item_uuids_for_query(selectUuids(kActive + " and exists (select 1 from " + TABLE_ITEMFIELD +
                                                " f where f.item_uuid=item.uuid and f.deleted=0 and f.type='totp'"
                                                " and f.value!='')"),
                                    nullptr);
}

// The archived flag is not tested, so an item that is both trashed and archived is listed here.
ItemManager::UuidList ItemManager::getTrashedItemUUIDs()
{
    return get_item_uuids_for_query(selectUuids("trashed=1 and deleted=0"), nullptr);
}

// Each pair is the stored url first and the item uuid second. An item appears once per matching
// url field. Only the field table is read, so the state of the item, such as trashed, plays no
// part in the match.
std::vector<std::pair<std::string, std::string>> ItemManager::getItemUUIDForUrl(const std::string& text,
                                                                                const std::string& secondText)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string sql = std::string("select value,item_uuid from ") + TABLE_ITEMFIELD +
                      " where deleted=0 and type='url' and (value like ?" + db::kLikeEscape;
    // The second placeholder exists only for a non-empty secondText, so the bind of parameter 2
    // below depends on the same test.
    if (!secondText.empty())
        sql += std::string(" or value like ?") + db::kLikeEscape;
    sql += ")";
    db::Statement s(database_, sql);
    if (!s || !s.bind(1, db::containsPattern(text)) ||
        (!secondText.empty() && !s.bind(2, db::containsPattern(secondText)))) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getItemUUIDForUrl";
        return pairs;
    }
    while (s.step() == db::Statement::Step::Row)
        pairs.emplace_back(s.text(0), s.text(1));
    return pairs;
}

// Maps each active item that has a url field to its domains. Urls that give the same domain
// collapse in the set. An empty url adds an empty string, so its item still has an entry, whereas
// an item without url fields has none.
std::map<std::string, std::set<std::string>> ItemManager::getItemUUIDandDomains()
{
    std::map<std::string, std::set<std::string>> domains;
    db::Statement s(database_, std::string("select f.item_uuid,f.value from ") + TABLE_ITEMFIELD + " f join " +
                                   TABLE_ITEM +
                                   " i on i.uuid=f.item_uuid where f.deleted=0 and f.type='url' and "
                                   "i.deleted=0 and i.trashed=0 and i.archived=0");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of: "
                             << "Kelvra::ItemManager::getItemUUIDandDomains" << db::errorText(database_);
        return domains;
    }
    while (s.step() == db::Statement::Step::Row) {
        const std::string value = s.text(1);
        domains[s.text(0)].insert(value.empty() ? std::string() : domainOfUrl(value, false));
    }
    return domains;
}

// Calls visit once for each accepted item that has a filled field of the type, in ascending order
// of uuid, and asks wanted once per item. The value is handed over as a buffer that the visitor
// may move from, since it is assigned anew for the next item. If the statement fails, nothing is
// visited.
void ItemManager::forEachFirstFieldValue(const std::string& type, const UuidFilter& wanted,
                                         const FirstValueVisitor& visit)
{
    // One pass over the rows in item order, the first field of each item chosen
    // here: a grouping in SQL walks the uuid index and reads every field row out
    // of order. The first field is the one of lowest order (a field without one
    // comes only after those with one), then of lowest number.
    struct First {
        std::string value;
        bool hasOrder = false;
        int64_t order = 0;
        int32_t uid = 0;
    };
    // The fields of the index also state its condition, so that it is used; its
    // item order is the one asked for, so nothing is sorted. Other types sort
    // the rows of one scan ("+" keeps the uuid index from giving the order).
    const bool indexed = type == "url" || type == "totp";
    // The loop recognises a new item by a change of uuid, so the rows of one item must arrive
    // together; both forms of the order clause see to that.
    db::Statement s(database_, std::string("select item_uuid,value,orde,item_field_uid from ") + TABLE_ITEMFIELD +
                                   " where type=? and value!='' and deleted=0" +
                                   (indexed ? std::string(" and ") + FIRST_VALUE_FIELD + " order by item_uuid"
                                            : std::string(" order by +item_uuid")));
    if (!s || !s.bind(1, type)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of "
                             << "Kelvra::ItemManager::forEachFirstFieldValue"
                             << "  from database." << db::errorText(database_);
        return;
    }
    std::string item;
    First first;
    // Set while first holds a choice that has not been visited yet; skipping is set while the
    // current item is one that wanted refused.
    bool pending = false;
    bool skipping = false;
    while (s.step() == db::Statement::Step::Row) {
        const std::string_view uuid = s.textView(0);
        // Further rows of a refused item are passed over without asking wanted again.
        if (skipping && uuid == item)
            continue;
        // The null test is separate because a null order would otherwise read as the number 0 and
        // beat real orders.
        const bool hasOrder = !s.isNull(2);
        const int64_t order = s.integer64(2);
        const int32_t uid = s.integer(3);
        // Stays true for the first row of an item. For example, the rows (no order, uid 9), (order
        // 2, uid 5), (order 2, uid 3) and (order 1, uid 8) each replace the one before, and uid 8
        // remains.
        bool better = true;
        if (!pending || uuid != item) {
            // The previous item is complete only now, and it must be visited before item and first
            // are overwritten.
            if (pending)
                visit(item, first.value);
            item.assign(uuid.data(), uuid.size());
            skipping = !wanted(item);
            pending = !skipping;
            if (skipping)
                continue;
        } else if (hasOrder != first.hasOrder) {
            better = hasOrder;
        } else if (hasOrder && order != first.order) {
            better = order < first.order;
        } else {
            // Among fields without an order the grouping kept the last one.
            better = hasOrder ? uid < first.uid : uid > first.uid;
        }
        if (better) {
            // The text is copied only for a row that wins.
            const std::string_view value = s.textView(1);
            first.value.assign(value.data(), value.size());
            first.hasOrder = hasOrder;
            first.order = order;
            first.uid = uid;
        }
    }
    // No further uuid follows the last item, so its visit is made here. Nothing is pending if
    // there were no rows or the last item was refused.
    if (pending)
        visit(item, first.value);
}

std::map<std::string, std::string> ItemManager::getUUIDsAndFirstFieldValueOfAllItems(const std::string& type)
{
    std::map<std::string, std::string> values;
    forEachFirstFieldValue(
        type, [](std::string_view) { return true; },
        [&values](const std::string& uuid, std::string& value) {
            // Uuids arrive in ascending order, so the end of the map is the right hint and spares
            // a search for each insertion.
            values.emplace_hint(values.end(), uuid, std::move(value));
        });
    return values;
}

// Returns the value as stored, so a password field gives its sealed hex. An empty result can mean
// a failed query, no such field or an empty value.
std::string ItemManager::getFieldValue(const std::string& itemUuid, int32_t uid)
{
    db::Statement s(database_, std::string("select value from ") + TABLE_ITEMFIELD +
                                   " where item_uuid=? and item_field_uid=? and deleted=0");
    if (!s || !s.bind(1, itemUuid) || !s.bind(2, uid)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get field vale Of Item";
        return {};
    }
    if (s.step() != db::Statement::Step::Row)
        return {};
    return s.text(0);
}

// Counts equal values of a type among identity items and returns (count, value), the most frequent
// first. A value found in three fields gives a pair with 3; one found once is dropped by "having
// c>1". Fields are counted, so two equal ones in the same item make 2.
std::vector<std::pair<int32_t, std::string>> ItemManager::getMostUsedFieldValueForType(const std::string& type,
                                                                                       const std::string& prefix)
{
    std::vector<std::pair<int32_t, std::string>> counts;
    db::Statement s(database_, std::string("select count(*) as c,f.value from ") + TABLE_ITEMFIELD + " f join " +
                                   TABLE_ITEM + " i on i.uuid=f.item_uuid where f.type=? and f.value like ?" +
                                   db::kLikeEscape +
                                   " and f.value!='' and f.deleted=0 and i.template='identity.default' and "
                                   "i.trashed=0 and i.archived=0 group by f.value having c>1 order by c desc");
    if (!s || !s.bind(1, type) || !s.bind(2, db::prefixPattern(prefix))) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getMostUsedFieldValueForType items ";
        return counts;
    }
    while (s.step() == db::Statement::Step::Row)
        counts.emplace_back(s.integer(0), s.text(1));
    KLOG(LogDebug, kTag) << "getMostUsedFieldValueForType items " << db::errorText(database_);
    return counts;
}

} // namespace Kelvra
