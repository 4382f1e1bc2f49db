// What changed in a vault after a moment: latest change times, changed uuids
// and the summary of changed items with their login fields.
#include "vault/ItemManager.h"

#include "db/Statement.h"
#include "vault/ItemTables.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace Kelvra {

using namespace ItemTables;

namespace {

// An item counts as changed when one of its three stamps is later than `time`. The comparison is
// strict: with time 100 a stamp of 100 is out and 101 is in. The outer parentheses let callers put
// "wearable=1 and" in front; without them that test would bind to the first comparison only. The
// number is written into the SQL as digits, so there is nothing to bind.
std::string changedAfter(int64_t time)
{
    const std::string t = std::to_string(time);
    return "(meta_updated_at>" + t + " or field_updated_at>" + t + " or updated_at>" + t + ")";
}

// Letter case is ignored, as in the field statement's LIKE: a plain value of
// a field typed "Password" must never reach the summary either.
bool endsWithPassword(const std::string& type)
{
    static const std::string suffix = "password";
    // Without this check the unsigned subtraction below would wrap round for a type shorter than
    // eight characters.
    if (type.size() < suffix.size())
        return false;
    // Compares the last eight characters: for "LoginPassword", 13 long, it starts at index 5. The
    // cast is needed because tolower is undefined for negative char values, which bytes of
    // non-ASCII text can have.
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(type[type.size() - suffix.size() + i])) != suffix[i])
            return false;
    return true;
}

} // namespace

// Looks at a single stamp column, where changedAfter compares three, and has no state test, so
// deleted items count too. An empty table and a failed query both give 0.
int64_t ItemManager::getLastItemUpdateTime()
{
    db::Statement s(database_, std::string("select max(") + COL_UPDATED_AT + ") from " + TABLE_ITEM);
    return s && s.step() == db::Statement::Step::Row ? s.integer64(0) : 0;
}

// An empty type means fields of every type. Deleted fields are left out, so the result can go back
// when the newest field is deleted.
int64_t ItemManager::getLastFieldUpdateTime(const std::string& type)
{
    std::string sql = std::string("select max(") + COL_UPDATED_AT + ") from " + TABLE_ITEMFIELD + " where deleted=0";
    if (!type.empty())
        sql += " and type=?";
    db::Statement s(database_, sql);
    // The bind depends on the same test as the placeholder above. Binding without a placeholder
    // would fail and turn the answer into 0.
    if (!s || (!type.empty() && !s.bind(1, type)))
        return 0;
    return s.step() == db::Statement::Step::Row ? s.integer64(0) : 0;
}

// Has no state test, so items deleted, trashed or archived since then are listed too.
ItemManager::UuidList ItemManager::getItemUUIDsUpdatedAfter(int64_t time)
{
    return get_item_uuids_for_query(std::string("select uuid from ") + TABLE_ITEM + " where " + changedAfter(time),
                                    nullptr);
}

ItemManager::UuidList ItemManager::getWearableItemUUIDsUpdatedAfter(int64_t time)
{
    return get_item_uuids_for_query(
        std::string("select uuid from ") + TABLE_ITEM + " where wearable=1 and " + changedAfter(time), nullptr);
}

// Every changed item is reported with its state flags, but only an active one gets a "fields"
// array. For the others isPasswordExists stays false whether or not they hold a password. A failed
// item query gives an empty array, the same as no changes.
nlohmann::json ItemManager::getChangedItemsSince(int64_t time)
{
    nlohmann::json result = nlohmann::json::array();
    db::Statement items(database_, std::string("select uuid,usage_count,deleted,archived,trashed from ") + TABLE_ITEM +
                                       " where meta_updated_at>? or field_updated_at>? or updated_at>?");
    if (!items || !items.bind(1, time) || !items.bind(2, time) || !items.bind(3, time))
        return result;
    // The type alternatives stand in parentheses so that item, value and deleted tests apply to
    // all of them. An empty password is not selected and so does not set isPasswordExists.
    const std::string fieldSql = std::string("select item_field_uid,orde,type,value from ") + TABLE_ITEMFIELD +
                                 " where item_uuid=? and (type='url' or type='username' or type='email' or type "
                                 "like '%password') and value!='' and deleted=0 order by orde asc";
    while (items.step() == db::Statement::Step::Row) {
        const std::string uuid = items.text(0);
        const int32_t deleted = items.integer(2);
        const int32_t archived = items.integer(3);
        const int32_t trashed = items.integer(4);
        nlohmann::json object = {
            {"uuid", uuid},       {"usage_count", items.integer(1)}, {"deleted", deleted},      {"archived", archived},
            {"trashed", trashed}, {"isPasswordExists", false},       {"vault_uuid", vaultUuid_}};
        if (deleted == 0 && archived == 0 && trashed == 0) {
            nlohmann::json fields = nlohmann::json::array();
            db::Statement s(database_, fieldSql);
            if (s && s.bind(1, uuid)) {
                while (s.step() == db::Statement::Step::Row) {
                    const std::string type = s.text(2);
                    // A password row only sets the flag; its value column is not read, and the row
                    // takes no place in "fields".
                    if (endsWithPassword(type)) {
                        object["isPasswordExists"] = true;
                        continue;
                    }
                    fields.push_back({{"item_field_uid", s.integer(0)},
                                      {"orde", s.integer(1)},
                                      {"type", type},
                                      {"value", s.text(3)}});
                }
            }
            // Set even when the field query failed, so an active item has the key in any case,
            // perhaps with an empty array.
            object["fields"] = std::move(fields);
        }
        result.push_back(std::move(object));
    }
    return result;
}

} // namespace Kelvra
