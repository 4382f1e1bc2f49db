// The item list and counts as JSON, and search counts.
#include "VaultItemsFixture.h"

#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/FolderManager.h"
#include "utils/MemoryCipher.h"

using namespace Kelvra;
using namespace VaultItemsTest;

namespace {

// Per vault: "Mail" 1/2 (login), "Bank" 3/4 (note); the primary vault also
// has a trashed "Mail old" (5) and an uncategorized "Misc" (6). Item 1 is a
// favourite with a url, an attachment and the tags T1 and T2; item 2 has a
// totp seed. Items 1 and 11 share one password across the two vaults.
class ItemListCounts : public VaultItems {
protected:
    // The base fixture has to run first, since the items go into its vaults. Items are added
    // before this method takes the primary vault's lock, because addNamed locks for itself; the
    // changes by SQL and the tag links then need the items to be there.
    void SetUp() override
    {
        VaultItems::SetUp();
        // Apart from the one shared by items 1 and 11, every password here is different, so these
        // two are the only source of a count of identical passwords.
        addNamed("primary", 1, "Mail one", "login", "Shared-pw!");
        addNamed("primary", 2, "Mail two", "login", "Pw-2!");
        addNamed("primary", 3, "Bank one", "note", "Pw-3!");
        addNamed("primary", 4, "Bank two", "note", "Pw-4!");
        addNamed("primary", 5, "Mail old", "login", "Pw-5!");
        addNamed("primary", 6, "Misc", "uncategorized", "Pw-6!");
        addNamed(kFirst, 11, "Mail three", "login", "Shared-pw!");
        addNamed(kFirst, 12, "Mail four", "login", "Pw-12!");
        addNamed(kFirst, 13, "Bank three", "note", "Pw-13!");
        addNamed(kFirst, 14, "Bank four", "note", "Pw-14!");
        auto v = vault("primary");
        auto lock = v->lock();
        ASSERT_TRUE(db::exec(v->connection(), "UPDATE item SET trashed=1 WHERE uuid='" + uuidN(5) + "'"));
        ASSERT_TRUE(db::exec(v->connection(), "UPDATE item SET favorite=1 WHERE uuid='" + uuidN(1) + "'"));
        FolderManager& folders = *v->folderManager();
        t1 = folders.createTag("T1", "");
        t2 = folders.createTag("T2", "");
        ASSERT_TRUE(folders.addItemToFolder(uuidN(1), t1, -1));
        ASSERT_TRUE(folders.addItemToFolder(uuidN(1), t2, -1));
        const std::string content = "attached";
        // The size of 8 is the length of "attached" and has to agree with the bytes copied below.
        Attachment record(uuidN(500), uuidN(1), "a.txt", 8, "text/plain", 1, 1, 0, 1, Attachment::Unknown);
        auto bytes = SecureMemory::copyBytes(content.data(), 8, false);
        ASSERT_TRUE(v->attachmentManager()->addAttachment(record, bytes.get()));
    }

    // Builds the item completely, with its title and extra fields, before handing it to the vault,
    // which takes ownership. The numbers are unique across both vaults, so the checks on 1 and 2
    // below give a url and a seed to one primary item each and to nothing in kFirst.
    static void addNamed(const std::string& vaultUuid, int n, const std::string& title, const std::string& category,
                         const std::string& password)
    {
        auto item = makeItem(vaultUuid, n, password, category);
        item->title = title;
        // The lambda refers to the item by reference, so it must not be called after the item has
        // been moved into the vault.
        const auto addField = [&](int32_t uid, const char* type, const char* value) {
            auto field = std::make_unique<ItemField>(item->uuid, uid, type, type, makeSecureString(value), 0, 0, 1, 1,
                                                     1, 2 + uid, 0, 0, 0);
            field->changed = true;
            item->fields.push_back(std::move(field));
        };
        if (n == 1)
            addField(20, "url", "https://mail.example.org");
        if (n == 2)
            addField(21, "totp", "JBSWY3DPEHPK3PXP");
        auto v = vault(vaultUuid);
        auto lock = v->lock();
        ASSERT_TRUE(v->addItem(std::move(item)));
    }

    // Lets a test look at one row without knowing its position. The order of the reply is lost,
    // and a uuid listed twice would leave one row, so order has to be checked on the reply itself.
    // A reply without "items" makes at() throw, which fails the test.
    static std::map<std::string, json> byUuid(const json& reply)
    {
        std::map<std::string, json> rows;
        for (const auto& row : reply.at("items"))
            rows[row.at("uuid").get<std::string>()] = row;
        return rows;
    }

    // The uuids that createTag returned. The tests use them as folder filters, joined by a comma
    // when both are meant.
    std::string t1, t2;
};

TEST_F(ItemListCounts, ListCarriesTheAskedForKeysOnlyWhereTheItemHasThem)
{
    const json plain = run("list", json::object(), "all");
    ASSERT_TRUE(plain.value("success", false)) << plain.dump();
    const auto rows = byUuid(plain);
    // Five active items in the primary vault and four in kFirst; the trashed item 5 is left out.
    EXPECT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows.count(uuidN(5)), 0u);
    EXPECT_EQ(rows.at(uuidN(11)).at("vault_uuid"), kFirst);
    for (const auto& row : rows)
        for (const char* key : {"url", "totp", "att_count", "strength"})
            EXPECT_FALSE(row.second.contains(key)) << key;
    // The primary vault's rows come first.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(plain["items"][i]["vault_uuid"], "primary");

    // "url" counts by presence, "totp" and "attachment" by value.
    const auto extra = byUuid(run("list", {{"url", false}, {"totp", true}, {"attachment", true}}, "primary"));
    EXPECT_EQ(extra.at(uuidN(1)).at("url"), "https://mail.example.org");
    EXPECT_EQ(extra.at(uuidN(1)).at("att_count"), 1);
    EXPECT_FALSE(extra.at(uuidN(2)).contains("att_count"));
    // The seed leaves the core as protected text only.
    const std::string seed = extra.at(uuidN(2)).at("totp").get<std::string>();
    EXPECT_NE(seed, "JBSWY3DPEHPK3PXP");
    auto opened = MemoryCipher::instance().decrypt(seed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::string(opened->data(), opened->size()), "JBSWY3DPEHPK3PXP");
    EXPECT_FALSE(extra.at(uuidN(3)).contains("url"));
    EXPECT_FALSE(byUuid(run("list", {{"totp", false}}, "primary")).at(uuidN(2)).contains("totp"));

    const auto favorites = byUuid(run("list", {{"filter", "favorites"}}, "all"));
    EXPECT_EQ(favorites.size(), 1u);
    // A number where the filter's text is expected raises the JSON library's type_error. The
    // command must turn it into an error reply that carries this text, not let the exception
    // escape.
    const json wrongType = run("list", {{"filter", 3}}, "primary");
    EXPECT_EQ(wrongType["error_code"], -1);
    EXPECT_NE(wrongType["error"].get<std::string>().find("type_error"), std::string::npos) << wrongType.dump();
    EXPECT_EQ(run("list", {{"filter", "category"}}, "primary"),
              json({{"error", "Category UUID not found in data."}, {"error_code", -1}, {"success", false}}));
}

TEST_F(ItemListCounts, ListWritesTheSiteIconAddressOfEachItemWhenTheSettingAsks)
{
    auto& settings = SecureSettings::instance();
    // Just one domain gets an address, so the rows below can show both a hit and a miss.
    ASSERT_TRUE(settings.addOrUpdateFavUrls({{"mail.example.org", "https://icons.example/mail.png", 1}}));
    {
        auto v = vault("primary");
        auto lock = v->lock();
        // The icon's JSON is put into the SQL between single quotes, so this works only for
        // domains that contain no such quote.
        auto iconOf = [](const char* domain) {
            Icon icon;
            icon.fav = domain;
            return icon.toJSONString();
        };
        ASSERT_TRUE(db::exec(v->connection(), "UPDATE item SET icon='" + iconOf("mail.example.org") +
                                                  "' WHERE uuid IN ('" + uuidN(1) + "','" + uuidN(2) + "')"));
        ASSERT_TRUE(db::exec(v->connection(),
                             "UPDATE item SET icon='" + iconOf("none.example") + "' WHERE uuid='" + uuidN(3) + "'"));
    }
    // The addresses and the icons are already in place here, so the missing key depends on the
    // setting alone.
    EXPECT_FALSE(byUuid(run("list", json::object(), "primary")).at(uuidN(1)).contains("fav_url"));

    ASSERT_TRUE(settings.setIntForKey(SecureSettings::kFavUrlIconsKey, 1, "primary"));
    const auto rows = byUuid(run("list", json::object(), "primary"));
    // The setting is switched off again before the rows are examined, so a row missing from the
    // reply, which makes at() throw, does not leave it on.
    ASSERT_TRUE(settings.setIntForKey(SecureSettings::kFavUrlIconsKey, 0, "primary"));
    EXPECT_EQ(rows.at(uuidN(1)).at("fav_url"), "https://icons.example/mail.png");
    EXPECT_EQ(rows.at(uuidN(2)).at("fav_url"), "https://icons.example/mail.png");
    // A domain without an address and an item without a domain both get the empty text.
    EXPECT_EQ(rows.at(uuidN(3)).at("fav_url"), "");
    // Item 4 was given no icon domain above.
    EXPECT_EQ(rows.at(uuidN(4)).at("fav_url"), "");
}

TEST_F(ItemListCounts, AllCountSumsTheSidebarOverTheVaults)
{
    // Each text is one entry that may name several categories or folders separated by commas, and
    // the whole text serves as the key of its count in the reply.
    const json reply =
        run("all_count", {{"categories", {"login,note", "nosuch"}}, {"folders", {t1 + "," + t2, t2}}}, "all");
    ASSERT_TRUE(reply.value("success", false)) << reply.dump();
    // This matches the primary vault's six items with the trashed one included. It does not follow
    // the vaults asked for: below, kFirst alone has four items and the total is still 6.
    EXPECT_EQ(reply["total"], 6);
    EXPECT_EQ(reply["allitems"], 9);
    EXPECT_EQ(reply["favorites"], 1);
    EXPECT_EQ(reply["trash"], 1);
    EXPECT_EQ(reply["totp"], 1);
    EXPECT_EQ(reply["attachment_items"], 1);
    EXPECT_EQ(reply["uncategorize_count"], 1);
    // Two categories of two active items each in two vaults.
    EXPECT_EQ(reply["categories"], json({{"login,note", 8}, {"nosuch", 0}}));
    // An item linked to both folders counts once.
    EXPECT_EQ(reply["folders"], json({{t1 + "," + t2, 1}, {t2, 1}}));
    // Without "audit" only the cross-vault identical count is filled in.
    EXPECT_EQ(reply["audit"], json({{"breached", 0},
                                    {"excluded", 0},
                                    {"expired", 0},
                                    {"expiring-soon", 0},
                                    {"identical", 2},
                                    {"pwned", 0},
                                    {"twoFA", 0},
                                    {"weak", 0}}));
    // Item 1, which shares its password with item 11, is outside the vault asked for, so the
    // identical count drops from 2 to 0.
    const json one = run("all_count", json::object(), kFirst);
    EXPECT_EQ(one["allitems"], 4);
    EXPECT_EQ(one["total"], 6);
    EXPECT_EQ(one["audit"]["identical"], 0);
    // A category that is not text refuses the whole request; it is not skipped or counted as 0.
    EXPECT_EQ(run("all_count", {{"categories", {3}}}, "primary")["error_code"], -990);
}

TEST_F(ItemListCounts, CountByFilter)
{
    // The primary vault has five active items, and a null filter acts like none. The folder case
    // gives 2 for the single item 1, since "count" adds up its links to T1 and T2 where
    // "all_count" counts the item once. A "vault_uuid" inside the data does not change the result.
    // An unknown filter gives 0, not an error, and "duplicate" finds nothing because items 1 and
    // 11 lie in different vaults.
    const std::vector<std::pair<json, int>> cases = {
        {json::object(), 5},
        {{{"filter", nullptr}}, 5},
        {{{"filter", "favorites"}}, 1},
        {{{"filter", "category"}, {"uuid", "login,note"}}, 4},
        {{{"filter", "folder"}, {"uuid", t1 + "," + t2}, {"vault_uuid", "anything"}}, 2},
        {{{"filter", "trash"}}, 1},
        {{{"filter", "totp"}}, 1},
        {{{"filter", "attachment"}}, 1},
        {{{"filter", "nosuch"}}, 0},
        {{{"filter", "duplicate"}}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run("count", c.first, "primary"), json({{"count", c.second}, {"success", true}})) << c.first.dump();
    // Across vaults "duplicate" counts the index of every vault.
    EXPECT_EQ(run("count", {{"filter", "duplicate"}}, "all")["count"], 2);
    // Items 1, 2, 11 and 12; the trashed login 5 is not counted.
    EXPECT_EQ(run("count", {{"filter", "category"}, {"uuid", "login"}}, "all")["count"], 4);

    // A missing category uuid and one of the wrong type are refused with different messages. The
    // texts are searched for within the error, so the reply may hold more around them.
    const std::vector<std::pair<json, std::string>> refusals = {
        {{{"filter", "category"}}, "Category UUID not found in data."},
        {{{"filter", "folder"}}, "Folder UUID not found in data."},
        {{{"filter", "category"}, {"uuid", 4}}, "Unknown error or data malformed."},
        {{{"filter", "olderthan"}}, "-olderuuid- not found in data."},
        {{{"filter", "expiring"}, {"expiryuuid", 1}}, "-olderuuid- not found in data."},
    };
    for (const auto& r : refusals) {
        const json reply = run("count", r.first, "primary");
        EXPECT_EQ(reply["error_code"], -990) << reply.dump();
        EXPECT_NE(reply["error"].get<std::string>().find(r.second), std::string::npos) << reply.dump();
    }
}

TEST_F(ItemListCounts, CountSearchCountsHitsWithinTheFilter)
{
    // The values of a case replace the defaults, which is how one case below can search for an
    // empty text.
    const auto search = [](json extra) {
        json data = {{"search_text", "Mail"}, {"options", 0}};
        data.update(extra);
        return data;
    };
    // "Mail" is in the titles of the active items 1, 2, 11 and 12, hence 4. Adding the category
    // note changes nothing, as the notes are titled "Bank". The trash filter finds only "Mail
    // old", which the other cases leave out. An empty search text matches no item, not every item.
    const std::vector<std::tuple<json, std::string, int>> cases = {
        {search(json::object()), "all", 4},
        {search({{"filter", "favorites"}}), "all", 1},
        {search({{"filter", "category"}, {"uuid", "login,note"}}), "all", 4},
        {search({{"filter", "folder"}, {"uuid", t1}}), "primary", 1},
        // Trashed items are searched among the trash.
        {search({{"filter", "trash"}}), "primary", 1},
        {search({{"search_text", ""}}), "all", 0},
        {search({{"filter", "nosuch"}}), "all", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run("count_search", std::get<0>(c), std::get<1>(c)),
                  json({{"count", std::get<2>(c)}, {"success", true}}))
            << std::get<0>(c).dump();
    // The first two requests are written out in full because the helper would fill in the very key
    // they lack. A search text that is a number is treated as missing. Here a missing category
    // uuid gives the code -1, whereas "count" answers the same mistake with -990.
    const std::vector<std::pair<json, std::string>> refusals = {
        {{{"search_text", 5}, {"options", 0}}, "Search text not found in data."},
        {{{"search_text", "Mail"}}, "Search options not found in data."},
        {search({{"filter", "category"}}), "Category UUID not found in data."},
        {search({{"filter", "olderthan"}}), "-olderuuid- not found in data."},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(run("count_search", r.first, "all"),
                  json({{"error", r.second}, {"error_code", -1}, {"success", false}}));
}

TEST_F(ItemListCounts, SearchCountGivesTheSidebarOfTheHits)
{
    // One request asks for categories, folders and an audit group together, each including a name
    // without hits, to show which of those still get an entry in the reply.
    const json reply = run("search_count",
                           {{"search_text", "Mail"},
                            {"options", 0},
                            {"categories", {"login,login", "note"}},
                            {"folders", {t1, "no-folder"}},
                            {"audit", {{"olderthan", {"old-9y"}}}}},
                           "all");
    ASSERT_TRUE(reply.value("success", false)) << reply.dump();
    EXPECT_EQ(reply["allitems"], 4);
    EXPECT_EQ(reply["favorites"], 1);
    // "Mail old" is reported here although the four of "allitems" do not include it.
    EXPECT_EQ(reply["trash"], 1);
    EXPECT_EQ(reply["totp"], 1);
    EXPECT_EQ(reply["attachment_items"], 1);
    // Item 6 has no category, but its title "Misc" does not match the search.
    EXPECT_EQ(reply["uncategorize_count"], 0);
    // The same category named twice counts twice; a folder string without hits has no entry.
    EXPECT_EQ(reply["categories"], json({{"login,login", 8}, {"note", 0}}));
    EXPECT_EQ(reply["folders"], json({{t1, 1}}));
    // Items 1 and 11 are both hits and share a password, yet this stays 0 where "all_count" over
    // the same vaults gives 2.
    EXPECT_EQ(reply["audit"]["identical"], 0);
    // Unlike a folder without hits, an age group without hits keeps its entry, with 0.
    EXPECT_EQ(reply["audit"]["olderthan"], json({{"old-9y", 0}}));
    // The options have no default: leaving them out is refused even when the search text is there.
    EXPECT_EQ(run("search_count", {{"search_text", "Mail"}}, "all"),
              json({{"error", "Search options not found in data."}, {"error_code", -1}, {"success", false}}));
}

} // namespace
