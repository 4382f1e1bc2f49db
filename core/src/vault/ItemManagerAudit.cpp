// Audit counts and the breach-lookup queues of ItemManager.
#include "vault/ItemManager.h"

#include "audit/AuditUtils.h"
#include "audit/PwnedCheckEntry.h"
#include "db/Statement.h"
#include "utils/Log.h"
#include "vault/ItemTables.h"
#include "vault/SealedValue.h"

namespace Kelvra {

using namespace ItemTables;

namespace {

constexpr const char* kTag = "ItemManager";
// Used both as the log line and as the text put into lastError_, so what a caller reads there
// matches the log.
constexpr const char* kCannotDecrypt = "field value of type password can not be decrypted.";

// LIKE ignores ASCII letter case in SQLite and % also matches nothing, so "password", "Password"
// and "loginpassword" all pass. A NULL value fails the != test just as an empty one does.
const std::string kPasswordLike = "itemfield.type like '%password' and itemfield.value!=''";
// BETWEEN includes both ends: uids 4001 and 4998 are left out, 4000 and 4999 stay in. Built from
// kPasswordLike, so it has to be defined after it in this file.
const std::string kAuditable =
    kPasswordLike + " and itemfield.item_field_uid not between 4001 and 4998 and itemfield.excluded=0";
// Ends in "where ", so whatever is appended must start with a condition. The join gives one row
// per field, not per item, and drops fields that have no item row.
const std::string kJoin =
    std::string(" from ") + TABLE_ITEMFIELD + " join " + TABLE_ITEM + " on itemfield.item_uuid=item.uuid where ";

// Both queues take their rows from this one condition, so they start from the same fields.
// Strength -2 is left out here and is exactly what getNumOfPwnedFields counts. With
// includeLookedUp false only fields whose pwned_check_time is 0 remain; one with time 1700000000
// comes back only with true.
std::string queueWhere(bool includeLookedUp)
{
    std::string where = kAuditable + " and itemfield.strength!=-2 and item.deleted=0 and item.trashed=0 and "
                                     "item.archived=0";
    if (!includeLookedUp)
        where += " and itemfield.pwned_check_time=0";
    return where;
}

} // namespace

// Counts fields, not items: an item with two auditable password fields adds 2. Strength is not
// tested, so fields marked -2 are included. A failure also gives 0 and is only logged, so the
// caller cannot tell it from a vault with nothing to audit.
int32_t ItemManager::getNumOfAuditFields()
{
    db::Statement s(database_, "select count(*)" + kJoin + kAuditable +
                                   " and item.archived=0 and item.trashed=0 and item.deleted=0");
    if (!s) {
        KLOG(LogDebug, kTag) << "Kelvra::ItemManager::getNumOfAuditFields"
                             << ": Error while preparing query of getNumAuditFields." << db::errorText(database_);
        return 0;
    }
    // An aggregate without GROUP BY gives one row even when nothing matches, so any other step
    // result is a failure and not an empty vault.
    if (s.step() != db::Statement::Step::Row) {
        KLOG(LogDebug, kTag) << "Kelvra::ItemManager::getNumOfAuditFields"
                             << ": Error getting value." << db::errorText(database_);
        return 0;
    }
    return s.integer(0);
}

// Turns round the strength test of queueWhere: a field counted here is in neither lookup queue,
// and a queued one is not counted here.
int32_t ItemManager::getNumOfPwnedFields()
{
    db::Statement s(database_, "select count(*)" + kJoin + kAuditable +
                                   " and itemfield.strength=-2 and item.archived!=1 and item.trashed!=1 and "
                                   "item.deleted!=1");
    if (!s) {
        KLOG(LogDebug, kTag) << "Kelvra::ItemManager::getNumOfPwnedFields"
                             << ": Error while preparing query of getting item from database."
                             << db::errorText(database_);
        return 0;
    }
    if (s.step() != db::Statement::Step::Row) {
        KLOG(LogDebug, kTag) << "Kelvra::ItemManager::getNumOfPwnedFields"
                             << ": Error getting value." << db::errorText(database_);
        return 0;
    }
    return s.integer(0);
}

// Takes the latest check time of the password fields, so one looked-up field is enough: times 0, 0
// and 1700000000 give true. It filters by kPasswordLike and not kAuditable, so excluded fields and
// uids 4001 to 4998 count as well. With no matching field max() is NULL, which SQLite reads as
// integer 0, hence false.
bool ItemManager::isCheckPwnedRunOnce()
{
    db::Statement s(database_, "select max(itemfield.pwned_check_time)" + kJoin + kPasswordLike +
                                   " and item.archived!=1 and item.trashed!=1 and item.deleted!=1");
    if (!s) {
        KLOG(LogDebug, kTag) << "Kelvra::ItemManager::isCheckPwnedRunOnce"
                             << ": Error while preparing query of isCheckPwnedRunOnce" << db::errorText(database_);
        return false;
    }
    if (s.step() != db::Statement::Step::Row) {
        KLOG(LogDebug, kTag) << "Kelvra::ItemManager::isCheckPwnedRunOnce"
                             << ": Error getting value." << db::errorText(database_);
        return false;
    }
    return s.integer64(0) != 0;
}

// Hands over the stored hash column as it is; no item key is read and nothing is decrypted. Each
// row gives an entry, and vault, item and field uid travel with it so that a result can be traced
// back to its field.
std::deque<PwnedCheckEntry> ItemManager::getUUIDandHashNotPwnedItems(bool includeLookedUp)
{
    std::deque<PwnedCheckEntry> queue;
    db::Statement s(database_,
                    "select item.uuid,itemfield.item_field_uid,itemfield.hash" + kJoin + queueWhere(includeLookedUp));
    if (!s) {
        KLOG(LogDebug, kTag) << "Kelvra::ItemManager::getUUIDandHashNotPwnedItems"
                             << ": Error while preparing query of getting item from database."
                             << db::errorText(database_);
        return queue;
    }
    while (s.step() == db::Statement::Step::Row) {
        PwnedCheckEntry entry;
        entry.hash = makeSecureString(nullptr);
        // SQLite gives a null pointer for an empty blob, so the copy runs only when there are
        // bytes. A field without a hash is still queued, with the string made above. The length is
        // passed on, so the copy does not depend on a terminating zero.
        if (s.bytes(2) > 0)
            entry.hash->assign(reinterpret_cast<const char*>(s.blob(2)), static_cast<size_t>(s.bytes(2)));
        entry.fieldUid = std::to_string(s.integer(1));
        entry.itemUuid = s.text(0);
        entry.vaultUuid = vaultUuid_;
        entry.checkerType = kFirstRangeService;
        queue.push_back(std::move(entry));
    }
    return queue;
}

// Needs the password itself, so each row's value is opened with its item's key and hashed anew.
// Rows that cannot be opened or hashed are dropped, so the queue can be shorter than that of
// getUUIDandHashNotPwnedItems: of five rows with one Refused and one NotAuthentic, at most three
// remain. lastError_ may be set although a filled queue is returned.
std::deque<PwnedCheckEntry> ItemManager::getUUIDandArgonHashForNotPwnedItems(bool includeLookedUp)
{
    std::deque<PwnedCheckEntry> queue;
    db::Statement s(database_, "select item.uuid,itemfield.item_field_uid,itemfield.value,item.key" + kJoin +
                                   queueWhere(includeLookedUp));
    if (!s) {
        KLOG(LogDebug, kTag) << "Kelvra::ItemManager::getUUIDandArgonHashForNotPwnedItems"
                             << ": Error while preparing query of getting item from database."
                             << db::errorText(database_);
        return queue;
    }
    while (s.step() == db::Statement::Step::Row) {
        const std::string itemUuid = s.text(0);
        // The value and the key are passed as pointers into the current row, which SQLite keeps
        // only until the next step, so the value has to be opened within this turn of the loop.
        OpenedValue opened =
            openSealedValue(reinterpret_cast<const char*>(s.blob(2)), s.bytes(2), s.blob(3), s.bytes(3), itemUuid);
        // One item without a usable key must not end the check for the rest
        // of the vault: the row is noted and the scan goes on.
        if (opened.status == OpenedValue::Refused) {
            lastError_ = kCannotDecrypt;
            KLOG(LogDebug, kTag) << kCannotDecrypt;
            continue;
        }
        // Unlike a Refused value, this one is passed over without a log line and leaves lastError_
        // as it was.
        if (opened.status == OpenedValue::NotAuthentic)
            continue;
        // The plain text is moved into the hashing call, so opened.plain must not be read after
        // this line.
        auto hash = AuditUtils::getArgonHashForPassword(std::move(opened.plain));
        if (!hash)
            continue;
        PwnedCheckEntry entry;
        entry.hash = std::move(hash);
        entry.fieldUid = std::to_string(s.integer(1));
        entry.itemUuid = itemUuid;
        entry.vaultUuid = vaultUuid_;
        entry.checkerType = kSecondRangeService;
        queue.push_back(std::move(entry));
    }
    return queue;
}

} // namespace Kelvra
