/*
 * Checks the read queries of ItemManager against rows written straight into the vault's tables
 * with SQL, which allows states and field orders to be set freely. The fixture first lets the
 * shared vault setup run, then replaces the folder and attachment tables with small ones. Tests
 * build items and fields through two helpers, run the queries, often from a table of cases, and
 * compare uuids or values. Results are sorted first where their order is not part of the check.
 */
#include "VaultTestSupport.h"

#include "records/Item.h"
#include "vault/ItemManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Kelvra;
using namespace VaultTest;

namespace {

// Works on a copy, so the caller's list keeps its order.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> uuidsOf(const ItemManager::ItemMetaList& list)
{
    std::vector<std::string> out;
    for (const auto& m : list)
        out.push_back(m->uuid);
    return out;
}

class ItemQueries : public VaultFixture {
protected:
    void SetUp() override
    {
        // Must run first, as the statements below need the database and the tables it sets up.
        VaultFixture::SetUp();
        // The smallest stand-ins for the folder and attachment tables the vault made.
        ASSERT_TRUE(exec("DROP TABLE folder_items; DROP TABLE attachment;"));
        ASSERT_TRUE(
            exec("CREATE TABLE folder_items(ID INTEGER PRIMARY KEY, folder_uuid TEXT, item_uuid TEXT, deleted INTEGER);"
                 "CREATE TABLE attachment(ID INTEGER PRIMARY KEY, item_uuid TEXT, name TEXT, deleted INTEGER);"));
    }
    // An item row in the given state; `columns`/`values` add or override columns.
    void item(const std::string& uuid, const std::string& columns = "", const std::string& values = "")
    {
        // Both strings go into the SQL as they are, so text values bring their own quotes, as in
        // 'cat-b','card.default'. A failed assertion here leaves only this helper; the calling
        // test goes on.
        ASSERT_TRUE(exec("insert into item(uuid" + (columns.empty() ? "" : "," + columns) + ") values('" + uuid + "'" +
                         (values.empty() ? "" : "," + values) + ")"))
            << uuid;
        // coalesce fills only what the insert left null, so a template or category given by the
        // test survives. The title is always replaced.
        ASSERT_TRUE(exec("update item set title='T '||uuid, template=coalesce(template,'login.default'), "
                         "category=coalesce(category,'cat-a'), icon=coalesce(icon,'') where uuid='" +
                         uuid + "'"));
    }
    // The value is put between quotes unescaped, so an apostrophe must be written twice: o''brien
    // stores o'brien.
    void field(const std::string& uuid, int uid, const std::string& type, const std::string& value, int order = 1,
               int deleted = 0)
    {
        ASSERT_TRUE(exec("insert into itemfield(item_uuid,item_field_uid,type,value,orde,deleted,label) values('" +
                         uuid + "'," + std::to_string(uid) + ",'" + type + "','" + value + "'," +
                         std::to_string(order) + "," + std::to_string(deleted) + ",'')"));
    }
};

} // namespace

TEST_F(ItemQueries, ListsTakeOnlyTheItemsInTheirState)
{
    item("active", "wearable", "1");
    item("trashed", "trashed", "1");
    item("archived", "archived", "1");
    item("deleted", "deleted", "1");
    item("trashed-archived", "trashed,archived", "1,1");
    item("other-category", "category,template", "'cat-b','card.default'");
    // All six items get the same field, folder link and attachment, so any difference between the
    // lists comes from the item's own columns.
    for (const char* u : {"active", "trashed", "archived", "deleted", "trashed-archived", "other-category"}) {
        field(u, 1, "totp", "otpauth://totp/x");
        ASSERT_TRUE(
            exec(std::string("insert into folder_items(folder_uuid,item_uuid,deleted) values('f1','") + u + "',0)"));
        ASSERT_TRUE(exec(std::string("insert into attachment(item_uuid,name,deleted) values('") + u + "','a.txt',0)"));
    }
    // An active item whose code field is empty and whose folder link and attachment are marked
    // deleted. It belongs in the plain lists and in the one for items outside the folder, but not
    // in those that need a value or a live link.
    item("unlinked");
    field("unlinked", 1, "totp", "");
    ASSERT_TRUE(exec("insert into folder_items(folder_uuid,item_uuid,deleted) values('f1','unlinked',1)"));
    ASSERT_TRUE(exec("insert into attachment(item_uuid,name,deleted) values('unlinked','b.txt',1)"));

    using Ids = std::vector<std::string>;
    // Each query is wrapped in a lambda, so it runs in the loop below and its name labels a
    // failure.
    struct Case {
        const char* name;
        std::function<Ids()> query;
        Ids expected;
    } cases[] = {
        {"all active", [&] { return uuidsOf(items->getAllActiveItems()); }, {"active", "other-category", "unlinked"}},
        {"wearable", [&] { return uuidsOf(items->getWearableItems()); }, {"active"}},
        {"trashed (archived ones too)", [&] { return items->getTrashedItemUUIDs(); }, {"trashed", "trashed-archived"}},
        {"category", [&] { return items->getItemUUIDsForCategory("cat-a"); }, {"active", "unlinked"}},
        {"template", [&] { return items->getItemUUIDsForTemplate("card.default"); }, {"other-category"}},
        {"totp with a value", [&] { return items->getTotpItemUUIDs(); }, {"active", "other-category"}},
        {"with attachments", [&] { return items->getItemUUIDsWithAttachments(); }, {"active", "other-category"}},
        // The folder list tests only trashed and archived, as the folder links decide the rest.
        {"in folder", [&] { return uuidsOf(items->getItemsInFolder("f1")); }, {"active", "deleted", "other-category"}},
        {"not in folder", [&] { return items->getItemUUIDsNotInFolder("f1"); }, {"unlinked"}},
        {"category text is data", [&] { return items->getItemUUIDsForCategory("cat-a' or '1'='1"); }, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorted(c.query()), sorted(c.expected)) << c.name;
}

TEST_F(ItemQueries, RecentItemsAreTheTwentyMostUsed)
{
    // i % 13 gives 0 to 12 for the first thirteen items and 0 to 11 for the rest. Only u100 and
    // u113 have count 0, so 23 used items compete for 20 places.
    for (int i = 0; i < 25; ++i)
        item("u" + std::to_string(100 + i), "usage_count,last_used", std::to_string(i % 13) + "," + std::to_string(i));
    // With 99 uses it would come first if trashed items were listed.
    item("trashed-heavy", "usage_count,last_used,trashed", "99,1,1");
    auto recent = items->getRecentItems();
    ASSERT_EQ(recent.size(), 20u);
    for (const auto& m : recent)
        EXPECT_GT(m->usageCount, 0) << m->uuid;
    for (size_t i = 1; i < recent.size(); ++i) {
        const auto& a = *recent[i - 1];
        const auto& b = *recent[i];
        // Higher counts come first and equal counts go by later use: u124 and u111 both have 11,
        // and u124 leads.
        EXPECT_TRUE(a.usageCount > b.usageCount || (a.usageCount == b.usageCount && a.lastUsed > b.lastUsed));
    }
    // u112 is the only item that reaches 12.
    EXPECT_EQ(recent[0]->uuid, "u112") << "count 12, the later of the ties";
}

TEST_F(ItemQueries, ItemsForUuidsTakesListsOfAnyLength)
{
    std::vector<std::string> uuids;
    // One transaction around the loop spares a separate commit for each of its thousands of
    // statements.
    ASSERT_TRUE(exec("BEGIN"));
    for (int i = 0; i < 2500; ++i) {
        uuids.push_back("bulk-" + std::to_string(i));
        // Every tenth item is trashed, 250 in all. Items 1, 501, 1001, 1501 and 2001 are deleted;
        // none of these is a multiple of ten, so the two groups never overlap and can simply be
        // subtracted.
        item(uuids.back(), "trashed,deleted", std::string(i % 10 == 0 ? "1" : "0") + "," + (i % 500 == 1 ? "1" : "0"));
    }
    ASSERT_TRUE(exec("COMMIT"));
    EXPECT_TRUE(items->getItemsForUUIDs({}, false).empty());
    uuids.push_back("bulk-0"); // listed twice, returned once
    uuids.push_back("absent");
    EXPECT_EQ(items->getItemsForUUIDs(uuids, false).size(), 2495u) << "2500 less five deleted";
    EXPECT_EQ(items->getItemsForUUIDs(uuids, true).size(), 2245u) << "and less 250 trashed";
    // None of these items has a field, so this checks that the field lookup also takes the long
    // list.
    EXPECT_EQ(items->getFirstFieldOfTypeInItems("url", uuids).size(), 0u);
}

TEST_F(ItemQueries, UrlLookupMatchesTheTextLiterally)
{
    item("a");
    // Mixed case, so the upper-case search text shows that case is ignored while the stored
    // spelling is returned.
    field("a", 1, "url", "https://Login.Example.com/path");
    field("a", 2, "text", "https://login.example.com/text-field");
    // This item is trashed and c is deleted, yet both are expected below: the lookup goes by the
    // field's deleted mark, not by the item's state.
    item("b", "trashed", "1");
    field("b", 1, "url", "https://shop.example.org/o''brien");
    item("c", "deleted", "1");
    field("c", 1, "url", "https://100%.example.net/");
    field("c", 2, "url", "https://gone.example.com/", 2, 1);
    item("d");
    // Would match example_com if the underscore acted as a wildcard.
    field("d", 1, "url", "https://exampleXcom.test/");

    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // A hit on the second text is enough when the first finds nothing. A lone % must find only the
    // address that contains one, not every address.
    struct Case {
        std::string text;
        std::string second;
        Pairs expected;
    } cases[] = {
        {"LOGIN.EXAMPLE.COM", "", {{"https://Login.Example.com/path", "a"}}},
        {"o'brien", "", {{"https://shop.example.org/o'brien", "b"}}},
        {"100%", "", {{"https://100%.example.net/", "c"}}},
        {"%", "", {{"https://100%.example.net/", "c"}}},
        {"example_com", "", {}},
        {"example.com", "", {{"https://Login.Example.com/path", "a"}}},
        {"nomatch.test", "example.org", {{"https://shop.example.org/o'brien", "b"}}},
    };
    for (const auto& c : cases) {
        auto found = items->getItemUUIDForUrl(c.text, c.second);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.expected) << c.text << " / " << c.second;
    }
}

TEST_F(ItemQueries, FirstFieldOfEveryItemIsTheOneTheGroupingPicked)
{
    // (item, uid, order or NULL, value, deleted): ties, missing orders, rows written out of order.
    const char* rows[] = {
        "('a',5,2,'a5',0",    "('a',3,2,'a3',0",    "('a',9,7,'a9',0", "('b',2,NULL,'b2',0", "('b',7,NULL,'b7',0",
        "('b',4,NULL,'b4',0", "('c',8,NULL,'c8',0", "('c',6,3,'c6',0", "('c',1,NULL,'c1',0", "('d',1,-4,'d1',0",
        "('d',2,-4,'',0",     "('d',3,-9,'d3',1",   "('e',1,0,'e1',0",
    };
    for (const char* row : rows)
        ASSERT_TRUE(exec(std::string("insert into itemfield(item_uuid,item_field_uid,orde,value,deleted,type) values") +
                         row + ",'url')"));
    // A lower order in another field type must not displace e1.
    ASSERT_TRUE(exec("insert into itemfield(item_uuid,item_field_uid,orde,value,deleted,type) values"
                     "('e',2,-1,'other type',0,'email')"));
    // The reference result. SQLite takes the plain value column from the row that holds min(orde),
    // and which row wins a tie depends on the order of the visit, so the index is named to fix
    // that order.
    const std::string grouped = all("select item_uuid||'='||value from (select item_uuid,value,min(orde) from "
                                    "itemfield indexed by sqlite_autoindex_itemfield_1 where type='url' and "
                                    "value!='' and deleted=0 group by item_uuid) order by item_uuid");
    std::string found;
    // Keeps the order in which the result is iterated, so the uuids must also come out ascending
    // to equal the reference.
    for (const auto& [uuid, value] : items->getUUIDsAndFirstFieldValueOfAllItems("url"))
        found += (found.empty() ? "" : ",") + uuid + "=" + value;
    EXPECT_EQ(found, grouped);
    // The literal pins the picks themselves, so the test does not rest on the reference query
    // alone.
    EXPECT_EQ(found, "a=a3,b=b7,c=c6,d=d1,e=e1");
}

TEST_F(ItemQueries, FieldValueLookups)
{
    item("a");
    field("a", 1, "email", "x@example.com", 3);
    field("a", 2, "email", "first@example.com", 1);
    // Order 0 would put this field first, but it is empty, and the next one is deleted. The value
    // with order 1 is therefore expected ahead of the one with order 3.
    field("a", 3, "email", "", 0);
    field("a", 4, "email", "gone@example.com", 0, 1);
    item("b");
    field("b", 1, "email", "zero@example.com", 0);
    item("c", "template", "'identity.default'");
    field("c", 1, "email", "shared@example.com");
    item("d", "template,trashed", "'identity.default',0");
    field("d", 1, "email", "shared@example.com");
    item("e", "template", "'identity.default'");
    field("e", 1, "email", "once@example.com");
    field("e", 2, "email", "50%off@example.com");
    item("f", "template", "'identity.default'");
    field("f", 1, "email", "50%off@example.com");
    // Has the shared address but the default login template, so it counts for the exact value
    // search and not for the most used values.
    item("g");
    field("g", 1, "email", "shared@example.com");

    auto firsts = items->getUUIDsAndFirstFieldValueOfAllItems("email");
    EXPECT_EQ(firsts["a"], "first@example.com");
    EXPECT_EQ(firsts["b"], "zero@example.com") << "order 0 counts";
    EXPECT_EQ(firsts.count("d"), 1u) << "items in every state";
    EXPECT_EQ(firsts.size(), 7u);

    EXPECT_EQ(items->getFieldValue("a", 2), "first@example.com");
    EXPECT_EQ(items->getFieldValue("a", 4), "") << "deleted field";

    using Counts = std::vector<std::pair<int32_t, std::string>>;
    EXPECT_EQ(items->getMostUsedFieldValueForType("email", "sh"), (Counts{{2, "shared@example.com"}}))
        << "items of other templates and single values are left out";
    EXPECT_EQ(items->getMostUsedFieldValueForType("email", "50%"), (Counts{{2, "50%off@example.com"}}));
    EXPECT_EQ(items->getMostUsedFieldValueForType("email", "%"), Counts{}) << "a % in the prefix is literal";
    // An empty prefix admits every value, leaving the two that occur twice.
    EXPECT_EQ(items->getMostUsedFieldValueForType("email", "").size(), 2u);

    EXPECT_EQ(sorted(uuidsOf(items->getItemsWithFieldValue("email", "shared@example.com"))),
              (std::vector<std::string>{"c", "d", "g"}));
    // Unlike the address and text searches, this comparison respects case.
    EXPECT_TRUE(items->getItemsWithFieldValue("email", "SHARED@example.com").empty());
}

TEST_F(ItemQueries, SearchInFieldsNeverLooksAtPasswords)
{
    // The title, user name and password all contain foo, so a search that reached the password
    // would produce a hit.
    auto login = makeLogin("aaaaaaaa-0000-4000-8000-00000000000a", "Bank of Foo", "foo_user", "foo password");
    ASSERT_TRUE(items->addItem(*login));
    item("noted", "note", "'remember the 100% rule'");
    field("noted", 1, "text", "plain text");

    // The two flags add the title and the note to the search. 100% stands only in the note, so it
    // is found with the note flag and missed without it. FOO_ ignores case but takes the
    // underscore literally, and foo% finds nothing.
    struct Case {
        std::vector<std::string> types;
        std::string text;
        bool title;
        bool note;
        std::vector<std::string> expected;
    } cases[] = {
        {{"username"}, "FOO_", false, false, {login->uuid}},
        {{"username"}, "foo%", false, false, {}},
        {{"password"}, "foo", false, false, {}},
        {{}, "bank of", true, false, {login->uuid}},
        {{"text"}, "100%", false, true, {"noted"}},
        {{"text"}, "100%", false, false, {}},
        {{"text", "username"}, "e", false, false, {"noted", login->uuid}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorted(uuidsOf(items->searchValueInFields(c.types, c.text, c.title, c.note))), sorted(c.expected))
            << c.text;
}

TEST_F(ItemQueries, AutofillAndDomainLists)
{
    item("two");
    field("two", 1, "username", "u");
    field("two", 2, "password", "p");
    // Left empty, so this item has just two filled fields and is not offered for autofill.
    field("two", 3, "email", "");
    item("three");
    field("three", 1, "username", "u");
    field("three", 2, "email", "e@x");
    // This host and the www one both reduce to example.co.uk, which the set holds once. The
    // numeric address stays whole but loses its port.
    field("three", 3, "url", "https://mail.example.co.uk/in");
    field("three", 4, "url", "https://www.example.co.uk");
    field("three", 5, "url", "http://10.0.0.1:8080/");
    item("trashed", "trashed", "1");
    field("trashed", 1, "url", "https://x.example.com");
    EXPECT_EQ(items->getItemUUIDsForAutofill(), std::vector<std::string>{"three"});

    auto domains = items->getItemUUIDandDomains();
    // Stops the test before the lookup below, because indexing a map would insert a missing key.
    // The trashed item's address must add no entry.
    ASSERT_EQ(domains.size(), 1u);
    EXPECT_EQ(domains["three"], (std::set<std::string>{"10.0.0.1", "example.co.uk"}));
}
