// The item commands and the native list through the command entries, over a
// configured core with a primary and a secondary vault.
#include "../support/CoreConfig.h"
#include "../support/EventLog.h"
#include "../support/NumberedUuid.h"
#include "audit/AndAppAssociationChecker.h"
#include "audit/AuditTower.h"
#include "audit/BreachChecker.h"
#include "audit/SecurityInspector.h"
#include "audit/TwoFAChecker.h"
#include "cmd/CommandProcessor.h"
#include "cmd/NativeListResult.h"
#include "db/Statement.h"
#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "records/Item.h"
#include "records/TemplateCatalog.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "utils/MemoryCipher.h"
#include "vault/ItemManager.h"
#include "vault/LoginCacheManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include <stdlib.h>

using namespace Kelvra;
using json = nlohmann::json;

namespace {

// Serves as both the uuid and the name of the second vault; the first goes by the plain word
// "primary" in each of these roles.
const char* const kSecond = "1b4e28ba-2fa1-4d2c-883f-0016d3cca427";

using TestSupport::uuidN;

using TestSupport::Event;
using Recorder = TestSupport::EventLog;

// Wraps an action and its data in the envelope the command entry expects. The vault named here is
// the envelope's own; item commands may also need a vault_uuid inside the data, which this does
// not add.
std::string command(const std::string& action, const json& data, const std::string& vault = "primary")
{
    return json{{"type", "item"}, {"action", action}, {"data", data}, {"vault_uuid", vault}}.dump();
}

// One configured core with two open vaults serves every test. Data gets in through addItem or
// direct SQL, is acted on through run() or native(), and is checked in the reply, in the recorded
// events and in the vault itself. The helpers take the vault's lock themselves, so tests let their
// own guard go before calling them.
class ItemCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The array must be writable, because mkdtemp puts the final name into it.
        char pattern[] = "/tmp/kelvra-itemcmds-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = new std::string(std::string(pattern) + "/");
        auto& core = CommandProcessor::instance();
        // The configuration comes first, as it names the directory in which the two vaults are
        // then created.
        const json config = TestSupport::coreConfigData(*root);
        ASSERT_TRUE(json::parse(core.process(json{{"type", "master"}, {"action", "config"}, {"data", config}}.dump()))
                        .value("success", false));
        for (const char* vault : {"primary", kSecond})
            ASSERT_TRUE(json::parse(core.processWithSecret(json{{"type", "master"},
                                                                {"action", "create"},
                                                                {"data", {{"vault_name", vault}}},
                                                                {"vault_uuid", vault}}
                                                               .dump(),
                                                           SecureString("pw")))
                            .value("success", false));
        // The shipped catalogue: its categories are the built-in ones the counts know.
        const char* data = std::getenv("KELVRA_TEST_DATA");
        // An unset and an empty variable both fall back to "data", relative to the working
        // directory. The catalogue is then reached by climbing three levels up from that base.
        const std::string base = data && *data ? data : "data";
        ASSERT_TRUE(TemplateCatalog::instance().load(base + "/../../../resources/templates_en.json"));
        recorder = std::make_shared<Recorder>();
        NotificationManager::instance().addSubscriber(recorder);
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        std::filesystem::remove_all(*root, ec);
        delete root;
    }
    void SetUp() override
    {
        // Every test starts from empty vaults.
        for (const char* uuid : {"primary", kSecond}) {
            auto v = vault(uuid);
            auto lock = v->lock();
            // The rows are deleted by SQL, behind the back of the vault's own methods. The login
            // cache therefore does not hear of it and needs its own clearing below, or logins of
            // an earlier test would still show up there.
            ASSERT_TRUE(
                db::exec(v->connection(), "DELETE FROM item; DELETE FROM itemfield; DELETE FROM folder_items;"));
            v->loginCache()->clearVaultRows();
        }
        // The recorder is shared by the suite, so whatever an earlier test left in it is thrown
        // away before events are counted.
        recorder->take();
    }

    static std::shared_ptr<Vault> vault(const std::string& uuid) { return VaultManager::instance().getVault(uuid); }

    // Stores a login-like item with one password field of uid 3, the uid that the history and
    // wearable tests refer to. Both field times are 1000 seconds after the epoch, so the password
    // counts as decades old unless a test changes that. It goes straight to the vault and
    // announces no event.
    static void addItem(const std::string& vaultUuid, int n, const std::string& category, const std::string& password,
                        int favorite = 0)
    {
        auto item = std::make_unique<Item>(uuidN(n), vaultUuid, 100, 200, 300, "Item " + std::to_string(n), "",
                                           makeSecureString("note"), Icon(), favorite, 0, 0, 1, category,
                                           "login.default", 0, 0, 0);
        auto field = std::make_unique<ItemField>(item->uuid, 3, "Password", "password",
                                                 makeSecureString(password.c_str()), 0, 0, 1, 1000, 1000, 1, 0, 0, 0);
        field->changed = true;
        item->fields.push_back(std::move(field));
        auto v = vault(vaultUuid);
        auto lock = v->lock();
        ASSERT_TRUE(v->addItem(std::move(item)));
    }

    static json run(const std::string& action, const json& data, const std::string& vaultUuid = "primary")
    {
        return json::parse(CommandProcessor::instance().process(command(action, data, vaultUuid)));
    }

    // The native list has its own entry: action, data and vault are passed separately, and the
    // result is a typed struct with an error flag instead of a JSON reply.
    static NativeListResult native(const std::string& action, const json& data, const std::string& vaultUuid)
    {
        return CommandProcessor::instance().processNativeList(action, data.dump(), vaultUuid);
    }

    // The counts of a count-only request, which reads no whole records,
    // against those of the same request with its rows.
    static void expectCountsOnlySummaryAsListed(const json& request)
    {
        // The request is copied so that the two calls differ in this one key and nothing else.
        json countsOnly = request;
        countsOnly["counts_only"] = true;
        const auto listed = native("list_native", request, "all");
        const auto counted = native("list_native", countsOnly, "all");
        // A failed ASSERT leaves this helper only; the calling test carries on with its next line.
        ASSERT_FALSE(listed.error || counted.error) << listed.errorMessage << counted.errorMessage;
        EXPECT_TRUE(counted.rows.empty());
        // Gathers the counters into one tuple so that a single comparison covers them. A counter
        // added to the summary is compared only once it is listed here too.
        const auto fields = [](const NativeListSummary& s) {
            return std::make_tuple(s.categories, s.folders, s.expiring, s.olderthan, s.allitems, s.favorites, s.trash,
                                   s.archived, s.totp, s.attachment_items, s.weak, s.identical, s.uncategorize_count,
                                   s.excluded, s.wearable, s.pwned, s.expired, s.breached, s.twoFA);
        };
        EXPECT_TRUE(fields(counted.summary) == fields(listed.summary));
    }

    static std::string* root;
    static std::shared_ptr<Recorder> recorder;
};

// Created in SetUpTestSuite and deleted in TearDownTestSuite, so it is null outside the suite's
// run.
std::string* ItemCommands::root = nullptr;
std::shared_ptr<Recorder> ItemCommands::recorder;

TEST_F(ItemCommands, NativeListGivesRowsOfEveryVaultWithSummedCounts)
{
    // Run on empty vaults first: both forms of the request have to agree when there is nothing to
    // count.
    expectCountsOnlySummaryAsListed({{"SHOULD_COUNT", true}, {"folders", {"primary:T1"}}, {"olderthan", {"old-3y"}}});
    // Item 2 is added before item 1, so the check of the row order below cannot pass on insertion
    // order.
    addItem("primary", 2, "login", "Pw-a-1!");
    addItem("primary", 1, "login", "Pw-a-2!", 1);
    addItem("primary", 3, "no-such-category", "Pw-a-3!");
    addItem(kSecond, 4, "login", "Pw-a-4!");
    {
        // Both locks are held to the end of this block and are free again before the list is asked
        // for.
        auto v = vault("primary");
        auto lock = v->lock();
        ASSERT_TRUE(db::exec(v->connection(), "INSERT INTO folder_items(folder_uuid,item_uuid,updated_at,deleted) "
                                              "VALUES('T1','" +
                                                  uuidN(1) + "',1,0),('T1','" + uuidN(2) + "',1,0)"));
        auto s = vault(kSecond);
        auto lock2 = s->lock();
        // The same item uuid in the other vault must not count for the primary vault's tag.
        ASSERT_TRUE(db::exec(s->connection(), "INSERT INTO folder_items(folder_uuid,item_uuid,updated_at,deleted) "
                                              "VALUES('T1','" +
                                                  uuidN(4) + "',1,0)"));
    }
    // A folder key has vaults before the colon and tags after it, paired by position. The second
    // key thus means T1 of the primary vault plus T1 of the second one. "bad" has no colon.
    const json request = {{"SHOULD_COUNT", true},
                          {"folders", {"primary:T1", std::string("primary,") + kSecond + ":T1,T1", "bad"}},
                          {"olderthan", {"old-3y", "old-9y"}}};
    const auto result = native("list_native", request, "all");
    ASSERT_FALSE(result.error) << result.errorMessage;
    ASSERT_EQ(result.rows.size(), 4u);
    // Primary vault first, each vault's rows in uuid order.
    EXPECT_EQ(result.rows[0].uuid, uuidN(1));
    EXPECT_EQ(result.rows[1].uuid, uuidN(2));
    EXPECT_EQ(result.rows[2].uuid, uuidN(3));
    EXPECT_EQ(result.rows[3].vault_uuid, kSecond);
    EXPECT_EQ(result.rows[0].favorite, 1);
    EXPECT_EQ(result.rows[0].created_at, 100);
    // An unfiltered list does not work out remaining days and gives -1.
    EXPECT_EQ(result.rows[0].expiring_in, -1);
    const auto& summary = result.summary;
    EXPECT_EQ(summary.allitems, 4);
    EXPECT_EQ(summary.favorites, 1);
    // Items 1, 2 and 4 are logins, two in the primary vault and one in the second. Item 3 has a
    // category the catalogue lacks and is counted as uncategorized instead.
    EXPECT_EQ(summary.categories.at("login"), 3);
    EXPECT_EQ(summary.uncategorize_count, 1);
    EXPECT_EQ(summary.folders.at("primary:T1"), 2);
    // Two tagged items from the primary vault and one from the second make 3.
    EXPECT_EQ(summary.folders.at(std::string("primary,") + kSecond + ":T1,T1"), 3);
    // A malformed folder key gets no entry, whereas the age name old-9y below gets an entry of 0.
    // Callers using at() depend on that difference.
    EXPECT_EQ(summary.folders.count("bad"), 0u);
    EXPECT_EQ(summary.olderthan.at("old-3y"), 4);
    EXPECT_EQ(summary.olderthan.at("old-9y"), 0);

    // Asked for the counts alone: the same summary, and no rows made.
    json countsOnly = request;
    countsOnly["counts_only"] = true;
    const auto counted = native("list_native", countsOnly, "all");
    ASSERT_FALSE(counted.error) << counted.errorMessage;
    EXPECT_TRUE(counted.rows.empty());
    EXPECT_EQ(counted.summary.allitems, 4);
    EXPECT_EQ(counted.summary.favorites, 1);
    EXPECT_EQ(counted.summary.categories, summary.categories);
    EXPECT_EQ(counted.summary.folders, summary.folders);
    EXPECT_EQ(counted.summary.olderthan, summary.olderthan);

    // A filtered request never counts.
    for (const bool alone : {false, true}) {
        const auto filtered =
            native("list_native", {{"SHOULD_COUNT", true}, {"filter", "favorites"}, {"counts_only", alone}}, "primary");
        ASSERT_EQ(filtered.rows.size(), alone ? 0u : 1u);
        // The number of matches is given even when counts_only holds back the row itself.
        EXPECT_EQ(filtered.summary.allitems, 1);
        EXPECT_TRUE(filtered.summary.categories.empty());
        // Item 1 is a favorite, so a 0 here shows that the group counts were not filled in.
        EXPECT_EQ(filtered.summary.favorites, 0);
    }
}

TEST_F(ItemCommands, NativeListKeepsTimesPast2038AndFillsAskedColumns)
{
    addItem("primary", 1, "login", "Pw-b-1!");
    {
        auto v = vault("primary");
        auto lock = v->lock();
        // 4102444800 is the start of the year 2100 in UTC, well above 2147483647, the largest
        // signed 32-bit value. A 32-bit step anywhere on the way to the row would change it. The
        // update needs no WHERE, as the vault holds one item.
        ASSERT_TRUE(db::exec(v->connection(), "UPDATE item SET created_at=4102444800, meta_updated_at=4102444801"));
        ASSERT_TRUE(db::exec(v->connection(),
                             "INSERT INTO itemfield(item_uuid,item_field_uid,label,type,value,deleted,orde) VALUES('" +
                                 uuidN(1) + "',7,'Web','url','https://example.org',0,2),('" + uuidN(1) +
                                 "',8,'Code','totp','JBSWY3DPEHPK3PXP',0,3)"));
    }
    // A column is asked for by the presence of its key, not by its value: null, false and 0 are
    // passed here, and the url and totp columns are still expected to be filled.
    const auto result = native("list_native", {{"url", nullptr}, {"totp", false}, {"attachment", 0}}, "primary");
    ASSERT_FALSE(result.error) << result.errorMessage;
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].created_at, 4102444800LL);
    EXPECT_EQ(result.rows[0].meta_updated_at, 4102444801LL);
    EXPECT_EQ(result.rows[0].url, "https://example.org");
    // The seed travels protected, never as plain text.
    EXPECT_NE(result.rows[0].totp, "JBSWY3DPEHPK3PXP");
    EXPECT_EQ(std::string(MemoryCipher::instance().decrypt(result.rows[0].totp)->c_str()), "JBSWY3DPEHPK3PXP");
    EXPECT_EQ(result.rows[0].att_count, 0);
}

// The sidebar's counts, from one pass over each vault's fields, against the
// sums of every group's own query over two vaults with items of each group.
TEST_F(ItemCommands, SidebarCountsAgreeWithEachGroupsOwnQuery)
{
    auto breaches = AuditTower::getInstance().getBreachChecker();
    auto twoFA = AuditTower::getInstance().getTwoFAChecker();
    ASSERT_TRUE(breaches && twoFA);
    // The breach date 1600000000 falls in September 2020. Item 11, whose password dates from
    // second 1000, is therefore older than the breach.
    ASSERT_TRUE(breaches->update(
        json::array({{{"id", 1}, {"uuid", "b-1"}, {"domain", "breached.example"}, {"breach_date", "1600000000"}}})));
    ASSERT_TRUE(twoFA->update(json::array(
        {{{"domain", "secure.example"}, {"tfa_type", {"totp"}}, {"help_link", "https://secure.example/2fa"}}})));
    // Read once, so that the times written to the fields and the ages asked for later are measured
    // from the same moment.
    const int64_t now = currentTimeSeconds();
    // An expiry is a span in seconds from value_updated_at. Item 5, changed now with 3*86400, has
    // three days left; item 4, with 10 seconds from second 1000, ran out at 1010.
    const std::string day = std::to_string(86400);
    // Per item of the primary vault (n): how its fields differ from a strong, never-changed password.
    const std::vector<std::pair<int, std::string>> primary = {
        {1, "UPDATE itemfield SET strength=0 WHERE item_uuid='@'"},
        {2, "UPDATE itemfield SET strength=-2 WHERE item_uuid='@'; UPDATE item SET wearable=1 WHERE uuid='@'"},
        {3, "UPDATE itemfield SET excluded=1, strength=1 WHERE item_uuid='@'"},
        {4, "UPDATE itemfield SET expiry=10 WHERE item_uuid='@'"},
        {5,
         "UPDATE itemfield SET value_updated_at=" + std::to_string(now) + ", expiry=3*" + day + " WHERE item_uuid='@'"},
        {6, "UPDATE itemfield SET value_updated_at=" + std::to_string(now - 400 * 86400) + " WHERE item_uuid='@'"},
        {7, "INSERT INTO itemfield(item_uuid,item_field_uid,type,value,deleted) VALUES('@',5,'totp','JBSW',0)"},
        {8, "UPDATE item SET trashed=1 WHERE uuid='@'; UPDATE itemfield SET strength=0 WHERE item_uuid='@'"},
        {9, "UPDATE item SET archived=1, wearable=1 WHERE uuid='@'"},
        {10, "INSERT INTO itemfield(item_uuid,item_field_uid,type,value,deleted) VALUES('@',6,'url',"
             "'https://Secure.Example/login',0),('@',7,'ccExpiry','01/2020',0)"},
        {11, "INSERT INTO itemfield(item_uuid,item_field_uid,type,value,deleted) VALUES('@',6,'url',"
             "'https://breached.example',0)"},
    };
    // Items 3, 6 and 9 become notes and the others logins; items 4 and 8 are favorites. All are
    // stored as ordinary items first, and the changes listed above follow by SQL further down.
    for (const auto& [n, change] : primary)
        addItem("primary", n, n % 3 == 0 ? "note" : "login", "Pw-c-" + std::to_string(n) + "!", n % 4 == 0);
    addItem(kSecond, 21, "login", "Pw-c-21!");
    addItem(kSecond, 22, "uncategorized", "Pw-c-22!");
    // Item 21 is made weak and expired, while item 22 has both a one-time code and a two-factor
    // domain. The second vault thus adds to several groups, and a count that read only one vault
    // would fall short.
    for (const auto& [vaultUuid, n, change] : std::vector<std::tuple<std::string, int, std::string>>{
             {kSecond, 21, "UPDATE itemfield SET strength=1, expiry=20 WHERE item_uuid='@'"},
             {kSecond, 22,
              "INSERT INTO itemfield(item_uuid,item_field_uid,type,value,deleted) VALUES('@',5,'totp',"
              "'JBSW',0),('@',6,'url','secure.example',0)"}}) {
        auto v = vault(vaultUuid);
        auto lock = v->lock();
        std::string sql = change;
        // Replaces each '@' with the item's uuid. The search starts from the front every time and
        // still ends, because a uuid contains no '@'.
        for (size_t at = sql.find('@'); at != std::string::npos; at = sql.find('@'))
            sql.replace(at, 1, uuidN(n));
        ASSERT_TRUE(db::exec(v->connection(), sql)) << sql;
    }
    // The changes are written past the vault's own methods, so values such as the strength are
    // exactly what the fixture sets and not what the core would work out.
    for (const auto& [n, change] : primary) {
        auto v = vault("primary");
        auto lock = v->lock();
        std::string sql = change;
        for (size_t at = sql.find('@'); at != std::string::npos; at = sql.find('@'))
            sql.replace(at, 1, uuidN(n));
        ASSERT_TRUE(db::exec(v->connection(), sql)) << sql;
    }

    const std::vector<std::string> oldNames = {"old-3y", "old-1y-3y", "old-6m-12m", "old-3m-6m"};
    const std::vector<std::string> expiringNames = {"expire-tomorrow", "expire-week", "expiring-soon"};
    // The reference: each group's own query, summed over the vaults.
    std::map<std::string, int> expected;
    // The guard is taken anew for each vault and is free again before the commands under test run.
    for (const char* uuid : {"primary", kSecond}) {
        auto v = vault(uuid);
        auto lock = v->lock();
        SecurityInspector& audit = *v->securityInspector();
        ItemManager& items = *v->itemManager();
        // The queries return different container types; this turns each one's size into the int
        // that the sums use.
        const auto size = [](const auto& list) { return static_cast<int>(list.size()); };
        expected["weak"] += audit.getWeakPasswordCount();
        expected["pwned"] += audit.getPwnedPasswordCount();
        expected["excluded"] += size(audit.getExcludedItemUUIDs());
        expected["expired"] += size(audit.getExpiredItemAndCardUUIDs());
        expected["expiring-soon"] += size(audit.getExpiringItemUUIDs("expiring-soon"));
        expected["breached"] += size(audit.getBreachedItemsAndDomains());
        expected["twoFA"] += size(audit.getTwoFASupportedItemUUIDS());
        expected["totp"] += items.getTotpItemsCount();
        expected["uncategorized"] += items.getItemsCountForCategory("uncategorized");
        // The joined name is a category key of the request below, whose count is the sum of its
        // parts.
        expected["login,note"] += items.getItemsCountForCategory("login") + items.getItemsCountForCategory("note");
        for (const auto& name : oldNames)
            expected["bucket " + name] += size(audit.getOldItemUUIDs(name, now));
        // The prefix keeps the names apart: "expiring-soon" is both a group of its own and one of
        // these buckets, and without it both would add to the same sum.
        for (const auto& name : expiringNames)
            expected["bucket " + name] += size(audit.getExpiringItemUUIDs(name));
    }
    // Two zeros would agree without proving anything, so the groups named here must have members.
    // For instance, item 6 was changed 400 days ago, between one and three years, and so fills
    // old-1y-3y.
    for (const char* group : {"weak", "pwned", "excluded", "expired", "expiring-soon", "breached", "twoFA", "totp",
                              "uncategorized", "bucket old-3y", "bucket old-1y-3y", "bucket expire-week"})
        EXPECT_GT(expected[group], 0) << group << " needs members in the fixture";

    const json reply =
        run("all_count",
            {{"categories", {"login,note"}}, {"audit", {{"olderthan", oldNames}, {"expiring", expiringNames}}}}, "all");
    ASSERT_TRUE(reply.value("success", false)) << reply.dump();
    const json& audit = reply["audit"];
    // The audit groups sit in a nested object, whereas totp, uncategorize_count and categories are
    // at the top level of the reply.
    for (const char* group : {"weak", "pwned", "excluded", "expired", "expiring-soon", "breached", "twoFA"})
        EXPECT_EQ(audit[group], expected[group]) << group;
    EXPECT_EQ(reply["totp"], expected["totp"]);
    EXPECT_EQ(reply["uncategorize_count"], expected["uncategorized"]);
    EXPECT_EQ(reply["categories"]["login,note"], expected["login,note"]);
    for (const auto& name : oldNames)
        EXPECT_EQ(audit["olderthan"][name], expected["bucket " + name]) << name;
    for (const auto& name : expiringNames)
        EXPECT_EQ(audit["expiring"][name], expected["bucket " + name]) << name;

    // The same reference is now held against the native list's summary, so the JSON command and
    // the native entry cannot drift apart.
    const auto result =
        native("list_native", {{"SHOULD_COUNT", true}, {"olderthan", oldNames}, {"expiring", expiringNames}}, "all");
    ASSERT_FALSE(result.error) << result.errorMessage;
    const auto& summary = result.summary;
    const std::pair<const char*, int32_t> counted[] = {{"weak", summary.weak},         {"pwned", summary.pwned},
                                                       {"excluded", summary.excluded}, {"expired", summary.expired},
                                                       {"breached", summary.breached}, {"twoFA", summary.twoFA},
                                                       {"totp", summary.totp}};
    for (const auto& [group, count] : counted)
        EXPECT_EQ(count, expected[group]) << group;
    // at() throws if a requested name is missing from the summary, so a left-out bucket fails the
    // test as well.
    for (const auto& name : oldNames)
        EXPECT_EQ(summary.olderthan.at(name), expected["bucket " + name]) << name;
    for (const auto& name : expiringNames)
        EXPECT_EQ(summary.expiring.at(name), expected["bucket " + name]) << name;

    // Trashed, archived and tagged items, one item in two tags, as the listed rows count them.
    {
        auto v = vault("primary");
        auto lock = v->lock();
        std::string rows;
        // Item 1 carries both tags, item 8 is in the trash and item 9 is archived. The comma goes
        // before each row except the first, which keeps the statement valid.
        for (const auto& [tag, n] :
             std::vector<std::pair<const char*, int>>{{"T1", 1}, {"T2", 1}, {"T1", 8}, {"T2", 9}})
            rows += std::string(rows.empty() ? "" : ",") + "('" + tag + "','" + uuidN(n) + "',1,0)";
        ASSERT_TRUE(db::exec(v->connection(),
                             "INSERT INTO folder_items(folder_uuid,item_uuid,updated_at,deleted) VALUES" + rows));
    }
    // The last folder key pairs primary with T1 and primary with T2, so item 1 matches it twice.
    expectCountsOnlySummaryAsListed({{"SHOULD_COUNT", true},
                                     {"folders", {"primary:T1", "primary:T2", "primary,primary:T1,T2"}},
                                     {"olderthan", oldNames},
                                     {"expiring", expiringNames}});
    // The checkers belong to the process-wide AuditTower and not to a vault, so SetUp does not
    // empty them. Their lists are cleared here for the tests that follow.
    ASSERT_TRUE(breaches->update(json::array()));
    ASSERT_TRUE(twoFA->update(json::array()));
}

// The filtered lists against each group's own query: the same rows, each
// with the first URL and one-time code, score and remaining days those
// queries give, over a list of most of the vault and one of a few items.
TEST_F(ItemCommands, FilteredListsHoldWhatEachGroupsQueryGives)
{
    const int64_t now = currentTimeSeconds();
    // Items 3, 6, 9 and 12 are favorites.
    for (int n = 1; n <= 12; ++n)
        addItem("primary", n, "login", "Pw-k-" + std::to_string(n) + "!", n % 3 == 0);
    auto v = vault("primary");
    {
        auto lock = v->lock();
        // The statements run in the order they are appended. The first has no WHERE and makes
        // every password weak, so it has to come before item 5 is raised to 3 and before item 6
        // gets its extra fields.
        std::string sql = "UPDATE itemfield SET strength=1; UPDATE item SET trashed=1 WHERE uuid='" + uuidN(3) +
                          "'; UPDATE item SET archived=1 WHERE uuid='" + uuidN(4) +
                          "'; UPDATE itemfield SET strength=3 WHERE item_uuid='" + uuidN(5) + "';";
        // Item 6: two weak passwords written out of their order, and two expiring ones.
        sql += "INSERT INTO itemfield(item_uuid,item_field_uid,type,value,deleted,strength,excluded,value_updated_at,"
               "expiry) VALUES('" +
               uuidN(6) + "',2,'password','x',0,0,0," + std::to_string(now) + ",86400*5),('" + uuidN(6) +
               "',1,'password','y',0,1,0," + std::to_string(now) + ",86400*3);";
        // Raises item 6's own password out of the weak range, so that its weakness comes from the
        // two inserted fields alone.
        sql += "UPDATE itemfield SET strength=3 WHERE item_uuid='" + uuidN(6) + "' AND item_field_uid=3;";
        // Item 7 has four days left and item 6 has fields with three and five, which puts both
        // inside a week.
        sql += "UPDATE itemfield SET value_updated_at=" + std::to_string(now) + ", expiry=86400*4 WHERE item_uuid='" +
               uuidN(7) + "' AND item_field_uid=3;";
        // URLs in and out of order, a deleted one, and one-time codes.
        for (int n : {1, 6, 7, 9}) {
            // Each of these items gets a url of order 2 stored before one of order 1, so storage
            // order and field order disagree. Item 7 has no order on its second url, and the url
            // marked deleted must not be reported for any of them.
            const std::string u = uuidN(n);
            sql += "INSERT INTO itemfield(item_uuid,item_field_uid,type,value,deleted,orde) VALUES('" + u +
                   "',10,'url','https://b" + std::to_string(n) + ".example',0,2),('" + u + "',11,'url','https://a" +
                   std::to_string(n) + ".example',0," + (n == 7 ? "NULL" : "1") + "),('" + u +
                   "',12,'url','https://gone.example',1,0),('" + u + "',13,'totp','JBSW" + std::to_string(n) +
                   "',0,1);";
        }
        ASSERT_TRUE(db::exec(v->connection(), sql)) << sql;
    }
    using Row = std::tuple<std::string, std::string, std::string, int32_t, int32_t>;
    std::vector<Row> expectedAll;
    // Maps the name of a filter to the uuids that the group's own query returns. The loop further
    // down sends one list request for each entry.
    std::map<std::string, std::vector<std::string>> members;
    {
        // The reference is read under the lock in a block of its own, so the lock is free when the
        // lists are requested.
        auto lock = v->lock();
        ItemManager& items = *v->itemManager();
        SecurityInspector& audit = *v->securityInspector();
        members["favorites"] = items.getFavoriteItemUUIDs(1);
        members["non_favorites"] = items.getFavoriteItemUUIDs(0);
        for (const auto& entry : audit.getWeakItemUUIDs())
            members["weak"].push_back(entry.first);
        // Uses the same span, expire-week, that the request for this filter passes below.
        members["expiring"] = audit.getExpiringItemUUIDs("expire-week");
        const auto urls = items.getUUIDsAndFirstFieldValueOfAllItems("url");
        const auto totps = items.getUUIDsAndFirstFieldValueOfAllItems("totp");
        const auto weak = audit.getWeakItemUUIDs();
        const auto days = audit.getExpiringRemainingDaysOfItems();
        for (int n = 1; n <= 12; ++n) {
            const std::string u = uuidN(n);
            // A uuid missing from the map gives an empty text, which is also what a row without a
            // url or code holds.
            const auto text = [&u](const std::map<std::string, std::string>& map) {
                return map.count(u) ? map.at(u) : std::string();
            };
            // The fallbacks are the values a row has when nothing applies: strength 0 and -1
            // remaining days.
            expectedAll.emplace_back(u, text(urls), text(totps), weak.count(u) ? weak.at(u) : 0,
                                     days.count(u) ? days.at(u) : -1);
        }
    }
    EXPECT_GT(members["weak"].size(), 6u) << "a list of most of the vault";
    // Items 6 and 7. Item 6 has two expiring fields but is listed once.
    EXPECT_EQ(members["expiring"].size(), 2u);
    for (const auto& [filter, uuids] : members) {
        // The score is filled only in the weak list and the remaining days only in the expiring
        // one. Rows of the other lists are expected to hold 0 and -1, even for items that do have
        // such values.
        const bool weak = filter == "weak";
        const bool expiring = filter == "expiring";
        json request = {{"filter", filter}, {"url", true}, {"totp", true}};
        if (expiring)
            request["expiryuuid"] = "expire-week";
        const auto result = native("list_native", request, "primary");
        ASSERT_FALSE(result.error) << result.errorMessage;
        std::vector<Row> listed;
        for (const auto& row : result.rows) {
            // An empty totp means the item has no code, so there is nothing to decrypt.
            const auto seed = row.totp.empty() ? nullptr : MemoryCipher::instance().decrypt(row.totp);
            listed.emplace_back(row.uuid, row.url, seed ? std::string(seed->c_str()) : std::string(), row.strength,
                                row.expiring_in);
        }
        std::vector<Row> expected;
        // Walks the reference in uuid order and keeps the filter's members. As the two vectors are
        // compared element by element, the order of the listed rows is checked too.
        for (const Row& row : expectedAll)
            if (std::find(uuids.begin(), uuids.end(), std::get<0>(row)) != uuids.end())
                expected.emplace_back(std::get<0>(row), std::get<1>(row), std::get<2>(row), weak ? std::get<3>(row) : 0,
                                      expiring ? std::get<4>(row) : -1);
        EXPECT_EQ(listed, expected) << filter;
    }
}

TEST_F(ItemCommands, NativeListRefusesWithTheReasonText)
{
    // Each case holds the action, its data, the vault and the expected text. The first has an
    // action this entry does not know, the second a filter without its uuid, the third a vault
    // that is not open.
    const std::vector<std::tuple<std::string, json, std::string, std::string>> cases = {
        {"search", json::object(), "primary", "Undefined action called!"},
        {"list_native", {{"filter", "category"}}, "primary", "Category UUID not found in data."},
        {"list_native", json::object(), "nosuch", "Vault not opened."},
    };
    for (const auto& c : cases) {
        const auto result = native(std::get<0>(c), std::get<1>(c), std::get<2>(c));
        EXPECT_TRUE(result.error);
        EXPECT_EQ(result.errorMessage, std::get<3>(c));
        EXPECT_TRUE(result.rows.empty());
    }
    // Data that cannot be parsed must come back as an error result and not as an exception. Only
    // the presence of a text is checked, not its wording.
    const auto malformed = CommandProcessor::instance().processNativeList("list_native", "{nope", "primary");
    EXPECT_TRUE(malformed.error);
    EXPECT_FALSE(malformed.errorMessage.empty());
}

TEST_F(ItemCommands, TrashCycleAndPurgeOnlyOfTrashedItems)
{
    addItem("primary", 1, "login", "Pw-c-1!");
    addItem("primary", 2, "login", "Pw-c-2!");
    const json one = {{"item_meta_list", {{{"uuid", uuidN(1)}, {"vault_uuid", "primary"}}}}};
    EXPECT_EQ(run("move_trash", one), json({{"success", true}}));
    auto events = recorder->take();
    // One event for the command; the two calls to addItem before it left none.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "trashed");
    EXPECT_EQ(events[0].type, "item");
    EXPECT_EQ(json::parse(events[0].data)["item_meta_list"][0]["trashed"], 1);
    // A trashed or archived login leaves the autofill cache; the others stay.
    const auto cached = [this] {
        auto v = vault("primary");
        std::vector<std::string> rows;
        // "[]" is the cache's answer for an item without stored password hashes. The loop runs to
        // 3 so that the item added further down is covered by the same check.
        for (int n = 1; n <= 3; ++n)
            if (v->loginCache()->getCacheItemDataByColumn(uuidN(n), "password_hashes") != "[]")
                rows.push_back(uuidN(n));
        return rows;
    };
    EXPECT_EQ(cached(), std::vector<std::string>{uuidN(2)});
    addItem("primary", 3, "login", "Pw-c-3!");
    EXPECT_EQ(run("move_archived", {{"item_meta_list", {{{"uuid", uuidN(3)}, {"vault_uuid", "primary"}}}}}),
              json({{"success", true}}));
    // Item 3 was added as a normal login and then archived, so only item 2 is left in the cache.
    EXPECT_EQ(cached(), std::vector<std::string>{uuidN(2)});
    // Drops the event of the archiving, so that the next count covers the purge alone.
    recorder->take();

    // Item 2 is listed but not in the trash: it stays.
    const json both = {
        {"item_meta_list",
         {{{"uuid", uuidN(1)}, {"vault_uuid", "primary"}}, {{"uuid", uuidN(2)}, {"vault_uuid", "primary"}}}}};
    // The command reports success although one of the two listed items is skipped; what was really
    // deleted shows in the event.
    EXPECT_EQ(run("delete_from_trash", both), json({{"success", true}}));
    events = recorder->take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "item_deleted");
    // Compared as text, so the key order and the compact form count as well. Item 2 must not
    // appear in the list.
    EXPECT_EQ(events[0].data, "{\"item_meta_list\":[{\"uuid\":\"" + uuidN(1) + "\",\"vault_uuid\":\"primary\"}]}");
    auto v = vault("primary");
    auto lock = v->lock();
    EXPECT_FALSE(v->itemManager()->getItemsForUUIDs({uuidN(1)}, false).size());
    EXPECT_EQ(v->itemManager()->getItemsForUUIDs({uuidN(2)}, false).size(), 1u);
}

TEST_F(ItemCommands, MultipleItemsOverManyItemsAndTwoVaults)
{
    json list = json::array();
    {
        auto v = vault("primary");
        auto lock = v->lock();
        std::vector<std::unique_ptr<Item>> many;
        // The items are stored with one addItems call and carry no fields, as this test needs
        // nothing but their favorite flag.
        for (int n = 1; n <= 1200; ++n) {
            many.push_back(std::make_unique<Item>(uuidN(n), "primary", 1, 1, 1, "t", "", makeSecureString(""), Icon(),
                                                  0, 0, 0, 1, "login", "login.default", 0, 0, 0));
            list.push_back({{"uuid", uuidN(n)}, {"vault_uuid", "primary"}});
        }
        ASSERT_TRUE(v->addItems(std::move(many)));
    }
    addItem(kSecond, 5000, "login", "Pw-d-1!");
    // One item of the other vault in the same list makes the command split its work by vault.
    list.push_back({{"uuid", uuidN(5000)}, {"vault_uuid", kSecond}});
    EXPECT_EQ(run("update_fav", {{"item_meta_list", list}, {"favorite", true}}), json({{"success", true}}));
    const auto events = recorder->take();
    // One event for each vault, not one for each item: the primary vault's lists 1200 items and
    // the second vault's lists 1.
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        EXPECT_EQ(e.name, "fav_added");
        const auto metas = json::parse(e.data)["item_meta_list"];
        EXPECT_EQ(metas.size(), e.vault == "primary" ? 1200u : 1u) << e.vault;
    }
    auto v = vault("primary");
    auto lock = v->lock();
    // The events only tell what was announced; this reads back what was stored.
    EXPECT_EQ(v->itemManager()->getFavoriteItemsCount(), 1200);
}

TEST_F(ItemCommands, MultipleItemsRefusalsChangeNothing)
{
    addItem("primary", 1, "login", "Pw-e-1!");
    const json list = {{{"uuid", uuidN(1)}, {"vault_uuid", "primary"}}};
    // A missing key gets a text of its own, while a value of the wrong type mostly gets the
    // general one. The type matters for each action: true is a valid favorite value but is refused
    // for autosubmit. A numeric category uuid is treated as if it were missing.
    const std::vector<std::tuple<std::string, json, std::string>> cases = {
        {"move_trash", json::object(), "Item UUID list not found in data."},
        {"move_trash", {{"item_meta_list", "x"}}, "Unknown error or data malformed."},
        {"update_fav", {{"item_meta_list", list}}, "Favorite value not found in data."},
        {"update_autosubmit", {{"item_meta_list", list}}, "Autosubmit value not found in data."},
        {"update_autosubmit", {{"item_meta_list", list}, {"autosubmit", true}}, "Unknown error or data malformed."},
        {"change_item_category", {{"item_meta_list", list}, {"uuid", 3}}, "Category UUID not found in data."},
    };
    // The whole reply is compared, so an additional key would fail the test as well.
    for (const auto& c : cases)
        EXPECT_EQ(run(std::get<0>(c), std::get<1>(c)),
                  json({{"error", std::get<2>(c)}, {"error_code", -1}, {"success", false}}))
            << std::get<0>(c);
    // An empty list needs none of the keys.
    EXPECT_EQ(run("update_fav", {{"item_meta_list", json::array()}}), json({{"success", true}}));
    // A vault that is not open fails the group instead of reaching a closed database.
    EXPECT_EQ(run("move_trash", {{"item_meta_list", {{{"uuid", uuidN(1)}, {"vault_uuid", "nosuch"}}}}})["success"],
              false);
    // Covers everything above: the refused commands, the empty list and the vault that is not open
    // must all stay silent.
    EXPECT_TRUE(recorder->take().empty());
}

TEST_F(ItemCommands, AuditExclusionLeavesAndRejoinsTheIdenticalIndex)
{
    addItem("primary", 1, "login", "Same-pw-1!");
    addItem("primary", 2, "login", "Same-pw-1!");
    addItem("primary", 3, "login", "Same-pw-1!");
    // Collects the uuids of all groups of identical passwords into one set. The group keys are
    // dropped, so the test does not depend on how a group is named.
    auto reused = [] {
        std::map<std::string, std::vector<std::string>> groups;
        SecureSettings::instance().get_identical_passwords_for_vault(groups, "primary");
        std::set<std::string> uuids;
        for (const auto& group : groups)
            uuids.insert(group.second.begin(), group.second.end());
        return uuids;
    };
    ASSERT_EQ(reused(), (std::set<std::string>{uuidN(1), uuidN(2), uuidN(3)}));

    const json one = {{"item_meta_list", {{{"uuid", uuidN(1)}, {"vault_uuid", "primary"}}}}};
    EXPECT_EQ(run("exclude_item_audit", one), json({{"success", true}}));
    // Two items with the same password are still a group, so items 2 and 3 stay when item 1
    // leaves.
    EXPECT_EQ(reused(), (std::set<std::string>{uuidN(2), uuidN(3)}));
    // at() throws if nothing was announced, and take() empties the log for what follows.
    EXPECT_EQ(recorder->take().at(0).name, "itemchanged");

    EXPECT_EQ(run("include_item_audit", one), json({{"success", true}}));
    EXPECT_EQ(reused(), (std::set<std::string>{uuidN(1), uuidN(2), uuidN(3)}));
}

// Whether one item belongs to an app is an item command like the others.
TEST_F(ItemCommands, AppAssociationOfOneItem)
{
    // The checker is fetched from the shared AuditTower, so the list set here is the one the
    // command consults.
    auto checker =
        AuditTower::getInstance().getChecker<AndAppAssociationChecker>(AndAppAssociationChecker::kRegistryKey);
    ASSERT_TRUE(checker);
    ASSERT_TRUE(checker->update(
        json::array({{{"domain", "example.com"}, {"package_name", "com.example.app"}, {"sha_256", "AB:CD"}}})));
    addItem("primary", 1, "login", "Pw-f-1!");
    {
        auto v = vault("primary");
        auto lock = v->lock();
        // The stored address has a path, while the checker's entry names just the domain.
        ASSERT_TRUE(db::exec(v->connection(),
                             "INSERT INTO itemfield(item_uuid,item_field_uid,label,type,value,deleted,orde) VALUES('" +
                                 uuidN(1) + "',7,'Web','url','https://example.com/login',0,2)"));
    }
    // A wrong key is a normal answer, success with url_found false. Data without the item's uuid
    // is refused with an error.
    const std::vector<std::pair<json, json>> cases = {
        {{{"uuid", uuidN(1)}, {"android_package_name", "com.example.app"}, {"android_package_key", "AB:CD"}},
         {{"success", true}, {"url_found", true}}},
        {{{"uuid", uuidN(1)}, {"android_package_name", "com.example.app"}, {"android_package_key", "EF:01"}},
         {{"success", true}, {"url_found", false}}},
        {{{"android_package_name", "com.example.app"}, {"android_package_key", "AB:CD"}},
         {{"error", "Data needs to contain single vault and single item's uuid"},
          {"error_code", -1},
          {"success", false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run("match_item_pkg_sha", c.first), c.second) << c.first.dump();
    // Empties the shared checker, which would otherwise keep this entry for later tests.
    ASSERT_TRUE(checker->update(json::array()));
}

TEST_F(ItemCommands, SingleItemWebFormTotpAndHistory)
{
    addItem("primary", 1, "login", "Pw-old!");
    const json id = {{"uuid", uuidN(1)}, {"vault_uuid", "primary"}};
    // Returns a copy of the item's two ids with more keys merged in; on an equal key the extra
    // value wins.
    auto with = [&](json extra) {
        json data = id;
        data.update(extra);
        return data;
    };
    EXPECT_EQ(run("get_webform", id),
              json({{"error", "form data not found for given UUID."}, {"error_code", -1}, {"success", false}}));
    EXPECT_EQ(run("update_webform", with({{"form_data", {{"a", 1}}}})), json({{"success", true}}));
    EXPECT_EQ(run("get_webform", id), json({{"success", true}, {"webform", {{"a", 1}}}}));
    auto events = recorder->take();
    // Saving the form gives one event; reading it back and the refused read before it give none.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "itemchanged");

    // The seed is encrypted before it goes into the command, and the value in the reply is
    // encrypted as well, so it has to be decrypted before it can be compared.
    const std::string seed = MemoryCipher::instance().encrypt("JBSWY3DPEHPK3PXP");
    EXPECT_EQ(run("add_or_update_totp_field", with({{"field", {{"value", seed}, {"label", "Code"}}}})),
              json({{"success", true}}));
    const auto code = run("get_first_field_value", with({{"field_type", "totp"}}));
    ASSERT_EQ(code["success"], true);
    EXPECT_EQ(std::string(MemoryCipher::instance().decrypt(code["value"])->c_str()), "JBSWY3DPEHPK3PXP");
    // Given a list of types, the command returns values for those the item has. There is no
    // username field, so one value remains.
    EXPECT_EQ(run("get_first_field_value", with({{"field_type", {"username", "totp"}}}))["values"].size(), 1u);
    // A single type that the item lacks gives a plain failure without an error text.
    EXPECT_EQ(run("get_first_field_value", with({{"field_type", "username"}})), json({{"success", false}}));

    // A changed password keeps the old one in its history; restoring brings it back.
    {
        auto v = vault("primary");
        auto lock = v->lock();
        auto item = v->itemManager()->getItem(uuidN(1));
        ASSERT_TRUE(item);
        // Changes the field with uid 3 in the loaded item only; the updateItem call that follows
        // stores it. The guard ends with this block, so the commands below can take the lock.
        item->updateFieldValue(*makeSecureString("Pw-new!"), 3, currentTimeSeconds());
        ASSERT_TRUE(v->updateItem(std::move(item)));
    }
    const auto history = run("get_item_field_history", with({{"item_field_uid", 3}}));
    ASSERT_EQ(history["history"].size(), 1u);
    EXPECT_EQ(std::string(MemoryCipher::instance().decrypt(history["history"][0]["value"])->c_str()), "Pw-old!");
    // Without a history_index the answer is a plain failure. Index 4 below gets an error text,
    // because the history has a single entry at index 0.
    EXPECT_EQ(run("restore_history_field", with({{"item_field_uid", 3}})), json({{"success", false}}));
    EXPECT_EQ(run("restore_history_field", with({{"item_field_uid", 3}, {"history_index", 4}}))["error"],
              "history not found for given index.");
    EXPECT_EQ(run("restore_history_field", with({{"item_field_uid", 3}, {"history_index", 0}})),
              json({{"success", true}}));
    auto v = vault("primary");
    auto lock = v->lock();
    auto item = v->itemManager()->getItem(uuidN(1));
    EXPECT_STREQ(item->getFieldByUid(3).value->c_str(), "Pw-old!");
    // The value it replaced went to the front of the history.
    ASSERT_GE(item->getFieldByUid(3).history.size(), 2u);
    EXPECT_STREQ(item->getFieldByUid(3).history[0]->value->c_str(), "Pw-new!");
}

TEST_F(ItemCommands, SingleItemRefusals)
{
    addItem("primary", 1, "login", "Pw-f-1!");
    // Each refusal has its own text. The second case shows that the vault named in the envelope
    // does not stand in for a missing vault_uuid in the data: run() sends "primary" there, and the
    // command is still refused.
    const std::vector<std::tuple<std::string, json, std::string>> cases = {
        {"get_totp", {{"vault_uuid", "primary"}}, "Item UUID not found or is not a string."},
        {"get_totp", {{"uuid", uuidN(1)}}, "Item vault_uuid not found or is not a string."},
        {"get_totp", {{"uuid", uuidN(1)}, {"vault_uuid", "nosuch"}}, "Vault not found for given UUID."},
        {"get_totp",
         {{"uuid", uuidN(1)}, {"vault_uuid", "primary"}, {"field_uid", "3"}},
         "Field uid not found or is not a number."},
        {"get_first_field_value", {{"uuid", uuidN(1)}, {"vault_uuid", "primary"}}, "Field type not found ."},
        {"get_first_field_value",
         {{"uuid", uuidN(1)}, {"vault_uuid", "primary"}, {"field_type", 1}},
         "Field type is neither string nor array ."},
        {"add_new_field",
         {{"uuid", uuidN(9)}, {"vault_uuid", "primary"}, {"field", json::object()}},
         "Item not found for given UUID."},
        {"update_wearable", {{"uuid", uuidN(1)}, {"vault_uuid", "primary"}}, "wearable value not found in data."},
        {"update_wearable",
         {{"uuid", uuidN(1)}, {"vault_uuid", "primary"}, {"wearable", 1}},
         "Unknown error or data malformed."},
        {"frobnicate", json::object(), "Unknown action for type 'item'."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(std::get<0>(c), std::get<1>(c)),
                  json({{"error", std::get<2>(c)}, {"error_code", -1}, {"success", false}}))
            << std::get<0>(c) << " " << std::get<1>(c).dump();
}

TEST_F(ItemCommands, WearableSelectionIsAnnouncedWithTheRequest)
{
    addItem("primary", 1, "login", "Pw-g-1!");
    // A value of 0 takes the item off the watch, hence the event name item_removed_watch. The
    // event's data is the request unchanged, including the field list.
    const json data = {{"uuid", uuidN(1)}, {"vault_uuid", "primary"}, {"wearable", 0}, {"fields", {3}}};
    EXPECT_EQ(run("update_wearable", data), json({{"success", true}}));
    const auto events = recorder->take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "item_removed_watch");
    EXPECT_EQ(json::parse(events[0].data), data);
}

TEST_F(ItemCommands, AddedFieldIsWrittenAndAnnounced)
{
    addItem("primary", 1, "login", "Pw-h-1!");
    // The field is sent without a uid or an order, so the core has to choose both. Unlike a
    // one-time code seed, the value goes in as plain text.
    EXPECT_EQ(run("add_new_field", {{"uuid", uuidN(1)},
                                    {"vault_uuid", "primary"},
                                    {"field", {{"type", "email"}, {"label", "Mail"}, {"value", "a@b.example"}}}}),
              json({{"success", true}}));
    EXPECT_EQ(recorder->take().size(), 1u);
    auto v = vault("primary");
    auto lock = v->lock();
    auto item = v->itemManager()->getItem(uuidN(1));
    // Returns a reference even when no such field exists, so isValid() has to be checked before
    // the value is read.
    ItemField& email = item->firstFieldOfType("email");
    ASSERT_TRUE(email.isValid());
    EXPECT_STREQ(email.value->c_str(), "a@b.example");
    // The core picks the uid itself, so the test checks the range 5001 to 9998 and not one number.
    EXPECT_GE(email.uid, 5001);
    EXPECT_LE(email.uid, 9998);
    // The item had just its password field, so the new field comes second.
    EXPECT_EQ(email.order, 2);
}

} // namespace
