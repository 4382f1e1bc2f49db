// Item state and attribute updates of ItemManager.
#include "vault/ItemManager.h"

#include "db/LikePattern.h"
#include "db/ParamList.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "records/Icon.h"
#include "records/ItemField.h"
#include "utils/Clock.h"
#include "utils/DomainOfUrl.h"
#include "utils/Log.h"
#include "vault/ItemTables.h"

namespace Kelvra {

using namespace ItemTables;

namespace {

// Updates the state and attributes of stored items: deletion, flags, category, icon, usage and
// breach-check results. Methods that take a list of uuids or field uids send it through
// runForChunks, which splits it to fit the limit on bound parameters, and they hold a transaction
// around it so that the chunks take effect together or not at all. A method that returns before
// the commit leaves its transaction to roll back. Every update of an item row here also sets
// meta_updated_at, but updated_at is set only by some of them, and activeItemsChangedSince looks
// at updated_at alone.
constexpr const char* kTag = "ItemManager";
constexpr const char* kEmptyList = "Error: UUID list can not be empty.";
constexpr const char* kEmptyUuid = "Error: UUID can not be empty.";

// Swaps the first "%s" of the statement for count placeholders, so the text fits the exact size of
// one chunk. A statement without "%s" comes back unchanged.
std::string withPlaceholders(const std::string& sql, size_t count)
{
    std::string out = sql;
    const size_t at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, db::placeholders(count));
    return out;
}

// These two overloads let runForChunks bind a list of uuids or a list of field uids with the same
// loop: the element type of the list picks the overload.
bool bindValue(db::Statement& s, int index, const std::string& v) { return s.bind(index, v); }
bool bindValue(db::Statement& s, int index, int32_t v) { return s.bind(index, v); }

} // namespace

// Runs sql once per chunk of the list. The statement must have exactly `leading` question marks
// before its "%s", because parameters are numbered by position and the list values are bound right
// after the leading ones. It opens no transaction itself: when a later chunk fails, the earlier
// ones have already run, so the caller has to hold a transaction for the list to be all or
// nothing.
template <typename T>
bool ItemManager::runForChunks(const std::string& sql, const std::vector<T>& list, int leading,
                               const Binder& bindLeading, const char* prepareMessage, const char* executeMessage)
{
    // Leading parameters and list values share one limit, so with leading=4 a chunk holds at most
    // kMaxBoundParameters - 4 values.
    return db::forEachChunk(list, db::kMaxBoundParameters - static_cast<size_t>(leading), [&](auto first, auto last) {
        // The statement is prepared anew for each chunk because the number of placeholders is part
        // of its text, and the last chunk may be shorter than the others.
        db::Statement s(database_, withPlaceholders(sql, static_cast<size_t>(last - first)));
        if (!s) {
            fail(prepareMessage);
            return false;
        }
        // An empty binder stands for a statement without leading parameters, as in the itemfield
        // updates of the two delete methods, which pass 0 and nullptr.
        bool bound = !bindLeading || bindLeading(s);
        // Parameters count from 1: with leading=3 the binder fills 1 to 3 and the first list value
        // goes to 4.
        int index = leading + 1;
        for (auto it = first; bound && it != last; ++it)
            bound = bindValue(s, index++, *it);
        // The loop above ends at the first failed bind, and the statement is then not run with
        // some of its values missing.
        if (!bound || !s.run()) {
            fail(executeMessage);
            return false;
        }
        return true;
    });
}

// Turns the items into tombstones and blanks their fields. Both tables change in one transaction,
// so no item is left marked as deleted while its field rows still hold their values.
bool ItemManager::deleteItems(const UuidList& uuids)
{
    // Nothing to delete counts as success, whereas markItems and changeCategoryOfItems treat an
    // empty list as an error.
    if (uuids.empty())
        return true;
    db::Transaction tx(database_);
    // The clock is read once, so all items carry the same time however many chunks the list needs.
    const int64_t now = currentTimeSeconds();
    // The rows stay so that sync carries the deletion; with the key gone nothing
    // sealed under it can be read again.
    const bool ok =
        tx.active() &&
        runForChunks(
            std::string("update ") + TABLE_ITEM +
                " set meta_updated_at=?,updated_at=?,field_updated_at=?,note='',icon='',deleted=1,key=? "
                "where uuid in (%s)",
            uuids, 4,
            [&](db::Statement& s) {
                // The bind order follows the question marks in the set clause: three times, then
                // the key as the fourth, which is why leading is 4. The null blob of length 0
                // replaces the stored key.
                return s.bind(1, now) && s.bind(2, now) && s.bind(3, now) && s.bindBlob(4, nullptr, 0);
            },
            "Error while preparing query of deleting items with uuids.", "Error executing query of  deleting items.") &&
        runForChunks(std::string("update ") + TABLE_ITEMFIELD +
                         " set label='',value='',history='',initial='',hash='',deleted=1,strength=-1,expiry=-1 "
                         "where item_uuid in (%s)",
                     uuids, 0, nullptr, "Error while preparing query of deleting item field.",
                     "Error executing query of deleting itemfield.");
    // A failed update has already been reported by runForChunks, so only the result is passed on
    // here, and the transaction ends without a commit.
    if (!ok)
        return false;
    if (!tx.commit()) {
        KLOG(LogDebug, kTag) << "Error while commiting transaction of deleting trashed items." << tx.error();
        return false;
    }
    return true;
}

// Empties the trash in the way of deleteItems, but for the uuids that getTrashedItemUUIDs returns,
// and it blanks title, subtitle and form_data as well.
bool ItemManager::deleteTrashedItems()
{
    // The list is read once and used for both updates, so the item rows and the field rows that
    // change belong to the same items. An empty trash is success.
    const UuidList uuids = getTrashedItemUUIDs();
    if (uuids.empty())
        return true;
    db::Transaction tx(database_);
    const int64_t now = currentTimeSeconds();
    // The chain stops at the first failure: nothing runs without an active transaction, and the
    // field rows are touched only after every chunk of item rows went through.
    const bool ok =
        tx.active() &&
        runForChunks(
            std::string("update ") + TABLE_ITEM +
                " set updated_at=?,meta_updated_at=?,field_updated_at=?,title='',subtitle='',note='',icon='',"
                "form_data='',deleted=1,key='' where uuid in (%s)",
            uuids, 3, [&](db::Statement& s) { return s.bind(1, now) && s.bind(2, now) && s.bind(3, now); },
            "Error while preparing query of updating item.", "Error executing query of updating item.") &&
        runForChunks(std::string("update ") + TABLE_ITEMFIELD +
                         " set label='',value='',history='',initial='',hash='',deleted=1,strength=-1,expiry=-1 "
                         "where item_uuid in (%s)",
                     uuids, 0, nullptr, "Error while preparing query of updating item.",
                     "Error executing query of updating item.");
    if (!ok)
        return false;
    if (!tx.commit()) {
        KLOG(LogDebug, kTag) << "Error while commiting transaction of deleting trashed items." << tx.error();
        return false;
    }
    return true;
}

// Blanks one item across three tables, item, itemfield and attachment, in a single transaction.
// Any failed step returns before the commit, so the item is either purged in all three or left as
// it was.
bool ItemManager::purgeItem(const std::string& uuid)
{
    // The rows stay as a tombstone, blanked and newer than any copy elsewhere: removed outright,
    // the next sync would bring the item back from another device, secrets and all.
    db::Transaction tx(database_);
    if (!tx.active())
        return false;
    // One time for all three updates, so the rows of the tombstone agree on their age.
    const int64_t now = currentTimeSeconds();
    {
        // Each statement lives in a block of its own and is destroyed before the next one is
        // prepared and before the commit.
        db::Statement s(database_, std::string("update ") + TABLE_ITEM +
                                       " set meta_updated_at=?,updated_at=?,field_updated_at=?,title='',subtitle='',"
                                       "note='',icon='',form_data='',deleted=1,key=? where uuid=?");
        // The conditions are checked from left to right, so the statement runs only if it was
        // prepared and every bind succeeded.
        if (!s || !s.bind(1, now) || !s.bind(2, now) || !s.bind(3, now) || !s.bindBlob(4, nullptr, 0) ||
            !s.bind(5, uuid) || !s.run()) {
            fail("Error executing query of removing row from item table.");
            return false;
        }
    }
    {
        // Matched by item_uuid, so one statement covers all fields of the item, including those
        // already deleted.
        db::Statement s(database_, std::string("update ") + TABLE_ITEMFIELD +
                                       " set label='',value='',history='',initial='',hash='',deleted=1,strength=-1,"
                                       "expiry=-1,updated_at=? where item_uuid=?");
        if (!s || !s.bind(1, now) || !s.bind(2, uuid) || !s.run()) {
            fail("Error executing query of removing rows from itemfield table.");
            return false;
        }
    }
    {
        // The attachment rows keep the key material of their files: it goes too.
        db::Statement s(database_, std::string("update ") + TABLE_ATTACHMENT +
                                       " set name='',deleted=1,password=?,data=?,updated_at=? where item_uuid=?");
        if (!s || !s.bindBlob(1, nullptr, 0) || !s.bindBlob(2, nullptr, 0) || !s.bind(3, now) || !s.bind(4, uuid) ||
            !s.run()) {
            fail("Error executing query of removing rows from attachment table.");
            return false;
        }
    }
    return tx.commit();
}

// Writes one of three flag columns for a list of items; the public methods below only choose the
// column. The value is bound as given, without a range check. Both meta_updated_at and updated_at
// are set, so an item that is not deleted shows up in activeItemsChangedSince after its flag is
// written, even if the flag already had that value.
bool ItemManager::markItems(const UuidList& uuids, int32_t value, const std::string& column)
{
    if (uuids.empty()) {
        lastError_ = kEmptyList;
        return false;
    }
    // The column name is part of the statement text, so only these three are accepted.
    if (column != COL_FAVORITE && column != COL_TRASHED && column != COL_ARCHIVED) {
        lastError_ = "Error: unknown column.";
        return false;
    }
    // It is opened only after the list and the column have been checked, so a refused call never
    // starts a transaction.
    db::Transaction tx(database_);
    const int64_t now = currentTimeSeconds();
    const bool ok =
        tx.active() &&
        runForChunks(
            std::string("update ") + TABLE_ITEM + " set meta_updated_at=?,updated_at=?," + column +
                "=? where uuid in (%s)",
            uuids, 3, [&](db::Statement& s) { return s.bind(1, now) && s.bind(2, now) && s.bind(3, value); },
            "Error while preparing query of marking items to favorite.",
            "Error executing query of marking items to favorite.");
    // The commit is tried only if every chunk succeeded; otherwise the transaction goes out of
    // scope uncommitted.
    return ok && tx.commit();
}

bool ItemManager::markItemsFavorite(const UuidList& uuids, int32_t value)
{
    return markItems(uuids, value, COL_FAVORITE);
}
// The password search compares the trashed and archived columns with the values in its request, so
// what is written here and in markItemsArchived decides which of those searches can find the item.
bool ItemManager::markItemsTrashed(const UuidList& uuids, int32_t value)
{
    return markItems(uuids, value, COL_TRASHED);
}
bool ItemManager::markItemsArchived(const UuidList& uuids, int32_t value)
{
    return markItems(uuids, value, COL_ARCHIVED);
}

// A single statement is atomic in SQLite, so no transaction is opened. Only meta_updated_at is
// set: a change of auto_submit alone does not make the item appear in activeItemsChangedSince.
bool ItemManager::markItemAutoSubmit(const std::string& uuid, int32_t value)
{
    if (uuid.empty()) {
        lastError_ = kEmptyUuid;
        return false;
    }
    db::Statement s(database_,
                    std::string("update ") + TABLE_ITEM + " set meta_updated_at=?,auto_submit=? where uuid=?;");
    if (!s) {
        fail("Error while preparing query of marking item to auto submit.", false);
        return false;
    }
    if (!s.bind(1, currentTimeSeconds()) || !s.bind(2, value) || !s.bind(3, uuid) || !s.run()) {
        fail("Error executing query of marking item to auto submit.");
        return false;
    }
    return true;
}

// Sets the flag of the item and makes uids the full set of its wearable fields. It first clears
// the flag on all fields and then sets it on the listed ones: with fields 1, 2 and 3, where 1 was
// set before, and uids {2}, all three go to 0 and then 2 goes to 1. The transaction keeps the
// cleared state in between from being stored on its own.
bool ItemManager::updateWearable(const std::string& uuid, int32_t wearable, const std::vector<int32_t>& uids)
{
    db::Transaction tx(database_);
    if (!tx.active())
        return false;
    {
        db::Statement s(database_, std::string("update ") + TABLE_ITEM +
                                       " set meta_updated_at=?,updated_at=?,wearable=? where uuid=?;");
        if (!s) {
            fail("Error while preparing query of werable item.");
            return false;
        }
        const int64_t now = currentTimeSeconds();
        if (!s.bind(1, now) || !s.bind(2, now) || !s.bind(3, wearable) || !s.bind(4, uuid) || !s.run()) {
            fail("Error executing query of werable item.");
            return false;
        }
    }
    {
        // This has to run before the listed fields are set; the other way round it would wipe them
        // again.
        db::Statement s(database_,
                        std::string("update ") + TABLE_ITEMFIELD + " set updated_at=?,wearable=? where item_uuid=?;");
        if (!s) {
            fail("Error while preparing query of werable item field.");
            return false;
        }
        if (!s.bind(1, currentTimeSeconds()) || !s.bind(2, 0) || !s.bind(3, uuid) || !s.run()) {
            fail("Error executing query of werable item field.");
            return false;
        }
    }
    // With a value other than 1, uids is ignored and all fields stay at 0, while the item row
    // keeps the value as given.
    if (wearable == 1) {
        const int64_t now = currentTimeSeconds();
        // The item uuid is the second leading parameter: a field uid identifies a field only
        // within its item, so without it the same uids in other items would be changed too.
        if (!runForChunks(
                std::string("update ") + TABLE_ITEMFIELD +
                    " set updated_at=?,wearable=1 where item_uuid=? and item_field_uid in (%s)",
                uids, 2, [&](db::Statement& s) { return s.bind(1, now) && s.bind(2, uuid); },
                "Error while preparing query of werable item field.", "Error executing query of werable item field."))
            return false;
    }
    return tx.commit();
}

// The category is bound as a value and not checked here. As updated_at stays as it is,
// activeItemsChangedSince does not pick up a change of category.
bool ItemManager::changeCategoryOfItems(const UuidList& uuids, const std::string& category)
{
    if (uuids.empty()) {
        lastError_ = kEmptyList;
        return false;
    }
    db::Transaction tx(database_);
    const int64_t now = currentTimeSeconds();
    const bool ok =
        tx.active() && runForChunks(
                           std::string("update ") + TABLE_ITEM + " set meta_updated_at=?,category=? where uuid in (%s)",
                           uuids, 2, [&](db::Statement& s) { return s.bind(1, now) && s.bind(2, category); },
                           "Error while preparing query of changing category of items.",
                           "Error executing query of changing category of items.");
    return ok && tx.commit();
}

// Sets excluded on all fields of the items, whatever their type. A nonzero value makes
// leftOutOfIdentical leave a field out, and resetPwnedCheckTime passes over fields whose excluded
// is not 0.
bool ItemManager::excludeItemsFromAudit(const UuidList& uuids, int32_t value)
{
    if (uuids.empty())
        return true;
    db::Transaction tx(database_);
    const int64_t now = currentTimeSeconds();
    // Here the value is parameter 1 and the time parameter 2, the reverse of the other list
    // updates, because the set clause names excluded first.
    const bool ok =
        tx.active() &&
        runForChunks(
            std::string("update ") + TABLE_ITEMFIELD + " set excluded=?,updated_at=? where item_uuid in (%s)", uuids, 2,
            [&](db::Statement& s) { return s.bind(1, value) && s.bind(2, now); },
            "Error while preparing query of excludeItemsFromAudit.", "Error executing query of excludeItemsFromAudit.");
    return ok && tx.commit();
}

// Marks the change in field_updated_at and meta_updated_at, both with the same time, and leaves
// updated_at alone.
bool ItemManager::updateItemFormData(const std::string& formData, const std::string& uuid)
{
    db::Statement s(database_, std::string("update ") + TABLE_ITEM +
                                   " set form_data=?,meta_updated_at=?,field_updated_at=? where uuid=?;");
    if (!s) {
        fail("Error while preparing query of updating item form data.", false);
        return false;
    }
    const int64_t now = currentTimeSeconds();
    if (!s.bind(1, formData) || !s.bind(2, now) || !s.bind(3, now) || !s.bind(4, uuid) || !s.run()) {
        fail("Error executing query of updating item form data.", false);
        return false;
    }
    return true;
}

// Opens no transaction, so that removeCustomIconFromItems and refreshFavDomains can call it inside
// theirs and have a failed icon undo the whole batch. It replaces the complete icon JSON, so
// callers have to pass on the parts they want to keep.
bool ItemManager::updateItemIcon(const std::string& uuid, const std::string& iconJson)
{
    db::Statement s(database_,
                    std::string("update ") + TABLE_ITEM + " set icon=?,meta_updated_at=?,updated_at=? where uuid=?;");
    if (!s) {
        fail("Error while preparing query of updating item icon data.", false);
        return false;
    }
    const int64_t now = currentTimeSeconds();
    if (!s.bind(1, iconJson) || !s.bind(2, now) || !s.bind(3, now) || !s.bind(4, uuid) || !s.run()) {
        fail("Error executing query of updating item icon data.", false);
        return false;
    }
    return true;
}

// Takes a custom icon away from the items that use it and returns the uuids of those changed. The
// search is done in two steps: a LIKE over the JSON text finds candidates, then the parsed icon is
// compared exactly. An empty result means that no item used the icon or that the work failed.
ItemManager::UuidList ItemManager::removeCustomIconFromItems(const std::string& iconUuid)
{
    UuidList changed;
    // Icons without a uuid would compare equal to an empty iconUuid below and be rewritten, so an
    // empty argument ends here.
    if (iconUuid.empty())
        return changed;
    // Candidates are collected first so that the select is finished before the same table is
    // updated.
    std::vector<std::pair<std::string, Icon>> candidates;
    {
        db::Statement s(database_, std::string("select uuid,icon from ") + TABLE_ITEM +
                                       " where deleted=0 and icon like ?" + db::kLikeEscape);
        if (!s || !s.bind(1, db::containsPattern(iconUuid))) {
            fail("Error while preparing query of removeCustomIconFromItems.", false);
            return changed;
        }
        while (s.step() == db::Statement::Step::Row)
            candidates.emplace_back(s.text(0), Icon::fromJSONString(s.text(1)));
    }
    db::Transaction tx(database_);
    if (!tx.active())
        return changed;
    for (auto& [uuid, icon] : candidates) {
        // The LIKE also matches text elsewhere in the JSON or inside a longer id: looking for
        // "ab1" finds "xab12" as well, and this comparison drops it.
        if (icon.uuid != iconUuid)
            continue;
        icon.uuid.clear();
        // A custom icon without its uuid has no image to refer to, so it falls back to the
        // built-in type. Other types are kept.
        if (icon.type == Icon::Custom)
            icon.type = Icon::BuiltIn;
        if (!updateItemIcon(uuid, icon.toJSONString()))
            return {}; // rolled back: no item changed
        changed.push_back(uuid);
    }
    // Without the commit none of the updates last, so the collected uuids must not be returned as
    // changed.
    if (!tx.commit())
        return {};
    return changed;
}

// The comparison is strict: for time 100, an item stamped 100 is left out and one stamped 101 is
// returned. A failed query gives an empty list, just as if nothing had changed.
ItemManager::UuidList ItemManager::activeItemsChangedSince(int64_t time)
{
    UuidList uuids;
    db::Statement s(database_, std::string("select uuid from ") + TABLE_ITEM + " where deleted=0 and updated_at>?");
    if (!s || !s.bind(1, time)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of the items changed since" << db::errorText(database_);
        return uuids;
    }
    while (s.step() == db::Statement::Step::Row)
        uuids.push_back(s.text(0));
    return uuids;
}

// Fills the fav of each item's icon with the domain of its first url field. Without force, an icon
// that already has a fav is left alone. Items without a url are skipped, but a failed write ends
// the call and rolls back the icons written before it.
bool ItemManager::refreshFavDomains(const UuidList& uuids, bool force)
{
    // Each icon is read here, in the transaction that writes it: a change since the caller
    // listed the items is kept, and an item deleted since is passed over.
    db::Statement read(database_, std::string("select icon from ") + TABLE_ITEM + " where uuid=? and deleted=0");
    if (!read) {
        KLOG(LogDebug, kTag) << "Error while preparing query of refreshFavDomains items " << db::errorText(database_);
        return true;
    }
    db::Transaction tx(database_);
    if (!tx.active())
        return false;
    for (const auto& uuid : uuids) {
        // The statement is reused for every uuid, and SQLite refuses new binds on a statement that
        // has been stepped until it is reset.
        read.reset();
        if (!read.bind(1, uuid) || read.step() != db::Statement::Step::Row)
            continue;
        Icon icon = Icon::fromJSONString(read.text(0));
        if (!force && !icon.fav.empty())
            continue;
        auto url = getFirstFieldOfTypeInItem("url", uuid);
        if (!url)
            continue;
        icon.fav = domainOfUrl(std::string(url->value->data(), url->value->size()), true);
        if (!updateItemIcon(uuid, icon.toJSONString()))
            return false;
    }
    if (!tx.commit()) {
        KLOG(LogDebug, kTag) << "Error while commiting transaction of update item icon." << tx.error();
        return false;
    }
    return true;
}

// Takes the time from the caller instead of the clock, so it can also move an item back: with an
// earlier time, activeItemsChangedSince may no longer return it.
bool ItemManager::updateLastModifiedForUuid(const std::string& uuid, int64_t time)
{
    db::Statement s(database_,
                    std::string("update ") + TABLE_ITEM + " set meta_updated_at=?,updated_at=? where uuid=?;");
    if (!s) {
        fail("Error while preparing query of updateLastModifiedForUuid.", false);
        return false;
    }
    if (!s.bind(1, time) || !s.bind(2, time) || !s.bind(3, uuid) || !s.run()) {
        fail("Error executing query of updateLastModifiedForUuid.");
        return false;
    }
    return true;
}

// The count is raised inside the statement, so no earlier read is needed and a count of 4 becomes
// 5 whatever the caller last saw. The change is not marked in updated_at.
bool ItemManager::increaseUsageCount(const std::string& uuid)
{
    if (uuid.empty()) {
        lastError_ = kEmptyUuid;
        return false;
    }
    db::Statement s(database_, std::string("update ") + TABLE_ITEM +
                                   " set meta_updated_at=?,last_used=?,usage_count=usage_count+1 where uuid=?;");
    if (!s) {
        fail("Error while preparing query of increasing usage count of item.", false);
        return false;
    }
    const int64_t now = currentTimeSeconds();
    if (!s.bind(1, now) || !s.bind(2, now) || !s.bind(3, uuid) || !s.run()) {
        fail("Error executing query of increasing usage count of item.");
        return false;
    }
    return true;
}

bool ItemManager::resetUsageCountOfAllItems()
{
    // The condition on usage_count keeps items already at zero from getting a new meta_updated_at.
    // Their last_used is kept too.
    db::Statement s(database_,
                    std::string("update ") + TABLE_ITEM +
                        " set meta_updated_at=?,last_used=0,usage_count=0 where deleted=0 and usage_count>0");
    if (!s) {
        fail("Error while preparing query of resetting usage count of all items.", false);
        return false;
    }
    if (!s.bind(1, currentTimeSeconds()) || !s.run()) {
        fail("Error executing query of resetting usage count of all items.");
        return false;
    }
    return true;
}

// Stores the outcome of a breach check for one field. A hit overwrites strength with -2, which
// also makes resetPwnedCheckTime skip the field from then on; a miss only records the time and
// leaves strength as it was. When the field is written again, writeFieldRow replaces the strength
// and sets the check time back to 0.
bool ItemManager::updatePwnedResultOfItemField(const std::string& uuid, int32_t uid, bool found)
{
    const std::string sql = found
                                ? std::string("update ") + TABLE_ITEMFIELD +
                                      " set updated_at=?,strength=-2,pwned_check_time=? where item_uuid = ? and "
                                      "item_field_uid = ?"
                                : std::string("update ") + TABLE_ITEMFIELD +
                                      " set updated_at=?,pwned_check_time=? where item_uuid = ? and item_field_uid = ?";
    // Both texts have the same four parameters in the same order, since -2 is a literal, so one
    // set of binds serves either.
    db::Statement s(database_, sql);
    if (!s) {
        fail("Error preparing query of updatePwnedResultOfItemField item field.", false);
        return false;
    }
    const int64_t now = currentTimeSeconds();
    if (!s.bind(1, now) || !s.bind(2, now) || !s.bind(3, uuid) || !s.bind(4, uid) || !s.run()) {
        fail("Error executing query of updatePwnedResultOfItemField item field.", false);
        return false;
    }
    KLOG(LogDebug, kTag) << "adding/updating updatePwnedResultOfItemField changes" << db::changes(database_);
    return true;
}

// Clears the check time of the fields that are still open to a check: types ending in "password",
// not excluded, not marked -2, and with a uid outside 4001 to 4998, so 4000 and 4999 are reset but
// 4001 and 4998 are not. No update time is touched, and a failure is only logged, as the caller
// gets no result.
void ItemManager::resetPwnedCheckTime()
{
    db::Statement s(database_, std::string("update ") + TABLE_ITEMFIELD +
                                   " set pwned_check_time=0 where type like '%password' and strength!=-2 and "
                                   "excluded=0 and (item_field_uid<4001 or item_field_uid>4998)");
    if (!s || !s.run()) {
        KLOG(LogDebug, "Kelvra::ItemManager::resetPwnedCheckTime")
            << ": Error while preparing query: " << db::errorText(database_);
    }
}

} // namespace Kelvra
