// The list filters of one vault over a fixture vault with one item per situation.
#include "ItemsTestSupport.h"

#include "audit/AuditTower.h"
#include "audit/BreachChecker.h"
#include "audit/TwoFAChecker.h"
#include "cmd/ItemFilters.h"
#include "records/ItemMeta.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Kelvra;
using namespace ItemsTest;
using json = nlohmann::json;

namespace {

// Returns the records' uuids, sorted unless keepOrder is set, so a case can say which items it
// expects without depending on the order the filter gives. Duplicates are kept either way, so an
// item returned twice still shows.
std::vector<std::string> uuidsOf(const std::vector<std::unique_ptr<ItemMeta>>& records, bool keepOrder)
{
    std::vector<std::string> uuids;
    for (const auto& r : records)
        uuids.push_back(r->uuid);
    if (!keepOrder)
        std::sort(uuids.begin(), uuids.end());
    return uuids;
}

// Builds an expected list from fixture numbers: u({1, 2}) gives uuidN(1) and uuidN(2). It does not
// sort, so numbers compared with a sorted result must be listed in the sort order of their uuids.
std::vector<std::string> u(std::initializer_list<int> numbers)
{
    std::vector<std::string> uuids;
    for (int n : numbers)
        uuids.push_back(uuidN(n));
    return uuids;
}

// 1 Mail: favourite login on www.Example.com, old password shared with 2, in folder F1.
// 2 Bank: wearable, totp, same password as 1, login.example.com, old expired password.
// 3 Trashed (in F1), 4 Archived, 5 Weak: old weak password on a breached site, used twice.
// 6 App: package field, attachment, pwned password expiring this week. 7 Deleted.
// 8 Card: expired card. 9 Excluded: its password left out of the audit.
class ItemFilters : public ItemsFixture {
protected:
    // Stores the nine items, then puts them into their states through manager calls and direct
    // SQL, and loads the audit data last. The cases compare exact lists, so a changed value here
    // can move an item into or out of several filters at once.
    void SetUp() override
    {
        ItemsFixture::SetUp();
        const int64_t now = currentTimeSeconds();
        auto mail = makeItem(1, "Mail", "login", "login.default", 1);
        addField(*mail, 1, "username", "alice");
        addField(*mail, 2, "url", "https://www.Example.com/login");
        addField(*mail, 3, "password", "S3cret!x-Long-Horse-Battery-99", 1000);
        add(std::move(mail));
        auto bank = makeItem(2, "Bank", "financial", "bank.default", 0, 1);
        addField(*bank, 1, "username", "bob");
        addField(*bank, 2, "url", "https://login.example.com");
        // Must stay the same text as Mail's password. The duplicate filter pairs 1 and 2 through
        // it, and the group test expects both to carry "S3", its first two characters.
        addField(*bank, 3, "password", "S3cret!x-Long-Horse-Battery-99");
        // Makes Bank the one totp result and keeps it out of twoFA, although its host lies under
        // example.com, for which two-factor data is loaded below.
        addField(*bank, 4, "totp", "JBSWY3DPEHPK3PXP");
        add(std::move(bank));
        auto trashed = makeItem(3, "Trashed", "login", "login.default");
        // A password has field number 3 in this fixture even where 1 and 2 are absent. The pwned
        // mark set on App further down finds its password by that number.
        addField(*trashed, 3, "password", "Zq9#unique-trash-1");
        add(std::move(trashed));
        auto archived = makeItem(4, "Archived", "login", "login.default");
        addField(*archived, 3, "password", "Zq9#unique-archive-4");
        add(std::move(archived));
        auto weak = makeItem(5, "Weak", "login", "login.default");
        addField(*weak, 1, "username", "carol");
        addField(*weak, 2, "url", "https://shop.example.net");
        addField(*weak, 3, "password", "abc", 1000);
        add(std::move(weak));
        auto app = makeItem(6, "App", "login", "login.default");
        addField(*app, 1, "username", "dave@work");
        addField(*app, 3, "password", "Pw-Unique-6-xyz!");
        addField(*app, 4, "app_pkg", "com.example.app");
        add(std::move(app));
        // A favourite with an example.com address: it would turn up in favorites and match_url if
        // those filters let deleted items through.
        auto deleted = makeItem(7, "Deleted", "login", "login.default", 1);
        addField(*deleted, 2, "url", "https://example.com");
        add(std::move(deleted));
        auto card = makeItem(8, "Card", "financial", "creditcard.default");
        addField(*card, 1, "ccExpiry", "01/2001");
        add(std::move(card));
        auto excluded = makeItem(9, "Excluded", "note", "note.default");
        addField(*excluded, 3, "password", "Qx-9-unique!");
        add(std::move(excluded));

        ASSERT_TRUE(items->markItemsTrashed({uuidN(3)}, 1));
        ASSERT_TRUE(items->markItemsArchived({uuidN(4)}, 1));
        ASSERT_TRUE(items->deleteItems({uuidN(7)}));
        ASSERT_TRUE(items->increaseUsageCount(uuidN(5)));
        ASSERT_TRUE(items->updatePwnedResultOfItemField(uuidN(6), 3, true));
        ASSERT_TRUE(items->excludeItemsFromAudit({uuidN(9)}, 1));
        // The expiry counts seconds from the time of the value: 2000 + 10 = 2010 is long past, so
        // Bank is expired. The old value time also puts it in the olderthan result.
        exec("UPDATE itemfield SET expiry=10, value_updated_at=2000 WHERE item_uuid='" + uuidN(2) +
             "' AND type='password'");
        // With the value time set to now, 4 * 86400 = 345600 seconds put the expiry four days
        // ahead. That is inside the week asked for by expire-week and not yet past, so App is in
        // expiring but not in expired.
        exec("UPDATE itemfield SET expiry=" + std::to_string(4 * 86400) + ", value_updated_at=" + std::to_string(now) +
             " WHERE item_uuid='" + uuidN(6) + "' AND type='password'");
        // Gives every item the same times, whatever the calls above wrote. The cases with
        // timestamp 600 rest on this: 500 is earlier, so Bank does not count as changed. It must
        // run before the next statement, which moves Trashed alone to 900.
        exec("UPDATE item SET updated_at=500, meta_updated_at=500, field_updated_at=500");
        exec("UPDATE item SET updated_at=900 WHERE uuid='" + uuidN(3) + "'");
        // The third link is marked deleted, so Weak counts as outside F1: folder omits it and
        // not_in_folder lists it. Trashed has a live link but is in neither result, being in the
        // trash.
        exec("INSERT INTO folder_items(folder_uuid,item_uuid,updated_at,deleted) VALUES('F1','" + uuidN(1) +
             "',1,0),('F1','" + uuidN(3) + "',1,0),('F1','" + uuidN(5) + "',1,1)");
        exec("INSERT INTO attachment(uuid,item_uuid,name,deleted) VALUES('a1','" + uuidN(6) + "','doc.txt',0)");

        auto& tower = AuditTower::getInstance();
        tower.registerChecker<BreachChecker>();
        tower.registerChecker<TwoFAChecker>();
        ASSERT_TRUE(tower.createTables());
        // example.net covers Weak's shop.example.net. example.com covers both Mail and Bank, and
        // of these two only Mail has no totp field.
        ASSERT_TRUE(tower.update(
            {{"breached_domains",
              {{{"id", 1}, {"uuid", "b-1"}, {"domain", "example.net"}, {"breach_date", "1600000000"}}}},
             {"2fa_domains",
              {{{"domain", "example.com"}, {"tfa_type", {"totp"}}, {"help_link", "https://example.com/2fa"}}}}}));
    }

    // Calls the filter code directly on the vault, so a refused request reaches the test as an
    // exception and not as an error reply.
    std::vector<std::unique_ptr<ItemMeta>> list(const json& data) { return listItemsOfVault(vault, data); }
};

// With ordered set, the order of the result is checked too. Left false, the uuids are sorted
// first, so only membership and repeats count.
struct FilterCase {
    const char* name;
    json data;
    std::vector<std::string> expected;
    bool ordered = false;
};

TEST_F(ItemFilters, EachFilterSelectsItsItems)
{
    const std::vector<FilterCase> cases = {
        {"no filter: active items", json::object(), u({1, 2, 5, 6, 8, 9})},
        {"empty filter", {{"filter", ""}}, {}},
        {"unknown filter", {{"filter", "nosuch"}}, {}},
        {"favorites", {{"filter", "favorites"}}, u({1})},
        {"category, in list order", {{"filter", "category"}, {"uuid", "financial,note"}}, u({2, 8, 9}), true},
        {"category listed twice", {{"filter", "category"}, {"uuid", "note,note"}}, u({9, 9}), true},
        {"template", {{"filter", "template"}, {"uuid", "login.default"}}, u({1, 5, 6})},
        {"folder of this vault", {{"filter", "folder"}, {"uuid", "F1"}, {"vault_uuid", "primary"}}, u({1})},
        {"folder of another vault", {{"filter", "folder"}, {"uuid", "F1"}, {"vault_uuid", "other"}}, {}},
        {"match_url by host",
         {{"filter", "match_url"}, {"match_url", "example.com"}, {"SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL", true}},
         u({1})},
        {"match_url by registrable domain", {{"filter", "match_url"}, {"match_url", "EXAMPLE.com"}}, u({1, 2})},
        {"match_url with www.",
         {{"filter", "match_url"},
          {"match_url", "www.example.com"},
          {"SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL", true}},
         u({1})},
        {"match_url empty", {{"filter", "match_url"}, {"match_url", ""}}, {}},
        {"match_url with LIKE characters", {{"filter", "match_url"}, {"match_url", "%"}}, {}},
        {"match_field_value",
         {{"filter", "match_field_value"}, {"type", "app_pkg"}, {"value", "com.example.app"}},
         u({6})},
        {"search_value_in_fields",
         {{"filter", "search_value_in_fields"}, {"searching_fields", {"username"}}, {"value", "ALI"}},
         u({1})},
        {"search_value_in_fields never in passwords",
         {{"filter", "search_value_in_fields"}, {"searching_fields", {"password"}}, {"value", "S3cret"}},
         {}},
        {"search_value_in_fields in titles",
         {{"filter", "search_value_in_fields"},
          {"searching_fields", json::array()},
          {"value", "bank"},
          {"title", true}},
         u({2})},
        {"wearable", {{"filter", "wearable"}}, u({2})},
        {"wearable changed after", {{"filter", "wearable"}, {"timestamp", 0}}, u({2})},
        {"wearable not changed after", {{"filter", "wearable"}, {"timestamp", 600}}, {}},
        {"non_favorites", {{"filter", "non_favorites"}}, u({2, 5, 6, 8, 9})},
        {"not_in_folder", {{"filter", "not_in_folder"}, {"uuid", "F1"}, {"vault_uuid", "primary"}}, u({2, 5, 6, 8, 9})},
        {"trash", {{"filter", "trash"}}, u({3})},
        {"archived", {{"filter", "archived"}}, u({4})},
        {"totp", {{"filter", "totp"}}, u({2})},
        {"recent", {{"filter", "recent"}}, u({5})},
        {"attachment", {{"filter", "attachment"}}, u({6})},
        {"weak", {{"filter", "weak"}}, u({5})},
        {"pwned", {{"filter", "pwned"}}, u({6})},
        {"expired: password and card", {{"filter", "expired"}}, u({2, 8})},
        {"excluded", {{"filter", "excluded"}}, u({9})},
        {"olderthan", {{"filter", "olderthan"}, {"olderuuid", "old-3y"}}, u({1, 2, 5})},
        {"expiring", {{"filter", "expiring"}, {"expiryuuid", "expire-week"}}, u({6})},
        {"duplicate", {{"filter", "duplicate"}}, u({1, 2})},
        {"updated_after, trashed too", {{"filter", "updated_after"}, {"timestamp", 600}}, u({3})},
        {"items_for_autofill", {{"filter", "items_for_autofill"}}, u({1, 2, 5})},
        {"breached", {{"filter", "breached"}}, u({5})},
        {"twoFA: without a totp field", {{"filter", "twoFA"}}, u({1})},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every failing case by its
    // name.
    for (const auto& c : cases)
        EXPECT_EQ(uuidsOf(list(c.data), c.ordered), c.expected) << c.name;
}

TEST_F(ItemFilters, DuplicateGroupsCarryTheirInitial)
{
    const auto records = list({{"filter", "duplicate"}});
    // Has to come before the loop, which would check nothing on an empty list.
    ASSERT_EQ(records.size(), 2u);
    for (const auto& record : records)
        EXPECT_EQ(record->duplicateGroup, "S3");
}

TEST_F(ItemFilters, MalformedRequestsAreRefusedWithTheirTexts)
{
    // For category, a missing uuid and a null one get the same text, while a value of the wrong
    // type gets the general one. A folder request must name a single vault: "other,primary" is
    // refused, whereas the single foreign vault in the filter table just gives an empty list.
    const std::vector<std::pair<json, std::string>> cases = {
        {{{"filter", "category"}}, "Category UUID not found in data."},
        {{{"filter", "category"}, {"uuid", nullptr}}, "Category UUID not found in data."},
        {{{"filter", "category"}, {"uuid", 5}}, "Unknown error or data malformed."},
        {{{"filter", "template"}}, "Category UUID not found in data."},
        {{{"filter", "folder"}, {"vault_uuid", "primary"}}, "Folder UUID not found in data."},
        {{{"filter", "not_in_folder"}, {"uuid", true}, {"vault_uuid", "primary"}}, "Unknown error or data malformed."},
        {{{"filter", "folder"}, {"uuid", "F1"}, {"vault_uuid", "other,primary"}}, "Folder UUID not found in data."},
        {{{"filter", "match_url"}}, "Url not found in data."},
        {{{"filter", "match_url"}, {"match_url", 1}}, "Unknown error or data malformed."},
        {{{"filter", "match_field_value"}, {"value", "x"}}, "type not found or is not a string in data."},
        {{{"filter", "match_field_value"}, {"type", "x"}, {"value", 2}}, "value not found or is not a string in data."},
        {{{"filter", "search_value_in_fields"}, {"searching_fields", "url"}, {"value", "x"}},
         "searching_fields not found or is not a array in data."},
        {{{"filter", "search_value_in_fields"}, {"searching_fields", {"url"}}},
         "value not found or is not a string in data."},
        {{{"filter", "olderthan"}}, "-olderuuid- not found in data."},
        {{{"filter", "expiring"}, {"expiryuuid", 3}}, "-olderuuid- not found in data."},
    };
    for (const auto& c : cases) {
        // json::exception is not derived from std::runtime_error, so a JSON reader's error would
        // pass by this catch and fail the test. A refusal has to be a runtime_error with exactly
        // the listed text.
        try {
            list(c.first);
            ADD_FAILURE() << "accepted " << c.first.dump();
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.second) << c.first.dump();
        }
    }
    // Keys of another JSON type fail with the reader's own error.
    EXPECT_THROW(list({{"filter", 5}}), json::exception);
    // updated_after cannot do without its timestamp, while wearable can. The next check shows that
    // a number given as text is not converted.
    EXPECT_THROW(list({{"filter", "updated_after"}}), json::exception);
    EXPECT_THROW(list({{"filter", "wearable"}, {"timestamp", "0"}}), json::exception);
    EXPECT_THROW(list({{"filter", "folder"}, {"uuid", "F1"}, {"vault_uuid", 1}}), json::exception);
}

} // namespace
