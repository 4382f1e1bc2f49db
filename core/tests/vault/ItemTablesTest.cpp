/*
 * Runs an ItemManager against in-memory SQLite databases and reads the results back with raw SQL,
 * so that table creation, upgrades and one-time conversions are checked independently of the
 * manager's own getters. Upgrade tests first execute a script holding older tables and only then
 * call createTables(), which brings them up to date. Conversions and repairs leave a number in the
 * versions table, and that number decides whether they run again. Several tests therefore plant
 * data after a recorded run and check that it stays untouched. The last test needs the repair that
 * happens while opening, so it uses whole vaults on disk.
 */
#include "VaultTestSupport.h"

#include "db/Connection.h"
#include "db/Statement.h"
#include "records/Item.h"
#include "utils/SqlRegexp.h"
#include "vault/ItemManager.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace Kelvra;
using namespace VaultTest;

namespace {

// These ids and the key must stay in step with the rows in older-item-tables.sql, which the
// upgrade and repair tests look up by them.
const std::string kBank = "11111111-1111-4111-8111-111111111111";
const std::string kShop = "22222222-2222-4222-8222-222222222222";
const std::string kMail = "33333333-3333-4333-8333-333333333333";
const std::string kBankKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b";

// Without the environment variable the path is relative, so the file is found only from a working
// directory that contains "data". A missing or empty file records a failure but still returns an
// empty string to the caller.
std::string dataFile(const std::string& name)
{
    const char* data = std::getenv("KELVRA_TEST_DATA");
    std::ifstream in(std::string(data ? data : "data") + "/vault/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_FALSE(ss.str().empty()) << "missing test data " << name;
    return ss.str();
}

class ItemTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = db::openConnection(":memory:");
        ASSERT_TRUE(connection);
        // SQLite has no built-in regexp function, and one registered by the program belongs to a
        // single connection. These tests open the connection themselves, so they must register it
        // too.
        registerRegexpFunction(connection.get());
    }
    // Returns the first row only, as text, with columns joined by "|": "select 1,2" gives "1|2".
    // The marker "<no row>" keeps an empty result apart from a row holding empty text.
    std::string one(const std::string& sql)
    {
        db::Statement s(connection.get(), sql);
        // A non-fatal check, because a fatal gtest assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(s.ok()) << sql << " " << s.errorText();
        if (s.step() != db::Statement::Step::Row)
            return "<no row>";
        std::string out;
        for (int c = 0; c < s.columnCount(); ++c)
            out += (c ? "|" : "") + s.text(c);
        return out;
    }
    int columnsOfItem()
    {
        db::Statement s(connection.get(), "PRAGMA table_info('item')");
        int n = 0;
        while (s.step() == db::Statement::Step::Row)
            ++n;
        return n;
    }
    // Item managers in the tests are locals that hold the raw pointer, so they are gone before the
    // fixture closes this connection.
    db::ConnectionPtr connection;
};

} // namespace

TEST_F(ItemTables, NewDatabaseGetsTheTablesExactlyAsDeclared)
{
    ItemManager items(connection.get(), "primary");
    ASSERT_TRUE(items.createTables());
    // SQLite keeps the text of the CREATE statement, so the comparison covers column order,
    // defaults and spacing, not just the set of columns.
    EXPECT_EQ(one("select sql from sqlite_master where name='item'"),
              "CREATE TABLE item(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT UNIQUE NOT NULL,created_at INTEGER,"
              "meta_updated_at INTEGER,field_updated_at INTEGER,title TEXT,subtitle TEXT,note TEXT,icon TEXT,"
              "favorite INTEGER DEFAULT 0,trashed INTEGER DEFAULT 0,archived INTEGER DEFAULT 0,deleted INTEGER "
              "DEFAULT 0,auto_submit INTEGER DEFAULT 1,form_data TEXT DEFAULT '',category TEXT,template TEXT,"
              "wearable INTEGER DEFAULT 0,usage_count INTEGER DEFAULT 0,last_used INTEGER,key BLOB,extra TEXT "
              "DEFAULT '',updated_at INTEGER DEFAULT 0)");
    EXPECT_EQ(one("select sql from sqlite_master where name='itemfield'"),
              "CREATE TABLE itemfield(ID INTEGER PRIMARY KEY AUTOINCREMENT,item_uuid TEXT,item_field_uid INTEGER,"
              "label TEXT,value TEXT,deleted INTEGER,sensitive INTEGER,historical INTEGER,type TEXT,form_id TEXT,"
              "updated_at INTEGER,value_updated_at INTEGER,orde INTEGER,wearable INTEGER,history TEXT,initial TEXT,"
              "hash TEXT,strength INTEGER DEFAULT -1,algo_version INTEGER DEFAULT 0,expiry INTEGER DEFAULT 0,"
              "excluded INTEGER DEFAULT 0,pwned_check_time INTEGER DEFAULT 0,extra TEXT DEFAULT '',"
              "UNIQUE(item_uuid,item_field_uid) ON CONFLICT REPLACE)");
    // verison_key and verison_value are the names stored in the database; every query on this
    // table has to spell them the same way.
    EXPECT_EQ(one("select sql from sqlite_master where name='versions'"),
              "CREATE TABLE versions(ID INTEGER PRIMARY KEY AUTOINCREMENT,verison_key TEXT UNIQUE NOT NULL,"
              "verison_value INTEGER,UNIQUE(verison_key) ON CONFLICT REPLACE)");
    EXPECT_TRUE(items.checkIfUpdatetimeColumnsExists());
    // A new database has no old history to convert and is recorded at version 2 straight away.
    EXPECT_EQ(items.getVersionForKey("itemfield-history"), 2);
    EXPECT_TRUE(items.createTables()) << "a second creation is harmless";
    EXPECT_EQ(columnsOfItem(), 23);
}

TEST_F(ItemTables, OlderTablesAreUpgradedOnceAndRecorded)
{
    ASSERT_TRUE(db::exec(connection.get(), dataFile("older-item-tables.sql")));
    ItemManager items(connection.get(), "primary");
    // Checked before createTables() to show that the script really lacks the columns; otherwise
    // the upgrade below would prove nothing.
    EXPECT_FALSE(items.checkIfUpdatetimeColumnsExists());
    ASSERT_TRUE(items.createTables());

    // The update-time column exists and carries each row's meta update time.
    EXPECT_TRUE(items.checkIfUpdatetimeColumnsExists());
    // The ordered subquery fixes the sequence in which group_concat meets the rows, so each number
    // can be matched to its item.
    EXPECT_EQ(one("select group_concat(updated_at) from (select updated_at from item order by ID)"), "1500,2600,3700");

    // Plain history entries are sealed under the item key; sealed ones stay as they were.
    const auto bank = nlohmann::json::parse(one("select history from itemfield where item_uuid='" + kBank + "'"));
    ASSERT_EQ(bank.size(), 2u);
    // The formerly plain entry is now marked as encrypted and keeps its own time, 1300. The second
    // entry was already sealed, and its value must not be sealed twice.
    EXPECT_EQ(bank[0].at("encrypted"), true);
    EXPECT_EQ(bank[0].at("updated_at"), 1300);
    EXPECT_EQ(bank[1].at("value"), "c0ffee");
    // A separate program opens the sealed value from the value, the key and the item uuid. A
    // mistake shared by the library's own sealing and opening code would otherwise go unnoticed.
    auto opened = peer("open " + bank[0].at("value").get<std::string>() + " " + kBankKey + " " + kBank);
    ASSERT_EQ(opened.status, 0) << opened.out;
    EXPECT_EQ(trimmed(opened.out), "6f5b78d7e531c9146bc4") << "\"old secret\", opened independently";

    // An item without a key keeps its plain history; the conversion is still recorded as done.
    EXPECT_EQ(one("select history from itemfield where item_uuid='" + kShop + "'"),
              R"([{"value":"kept plain","updated_at":2400}])");
    EXPECT_EQ(items.getVersionForKey("itemfield-history"), 2);
    EXPECT_EQ(one("select verison_value from versions where verison_key='itemfield-history'"), "2");

    // Once recorded, the conversion does not run again.
    ASSERT_TRUE(db::exec(connection.get(), "update itemfield set history='[{\"value\":\"later\",\"updated_at\":9}]' "
                                           "where item_uuid='" +
                                               kBank + "'"));
    ASSERT_TRUE(items.createTables());
    EXPECT_EQ(one("select history from itemfield where item_uuid='" + kBank + "'"),
              R"([{"value":"later","updated_at":9}])");
    EXPECT_EQ(columnsOfItem(), 23);
}

// A swapped row holds the exclusion flag in expiry and the expiry time in excluded. For example,
// expiry 0 with excluded 1728000000 becomes 1728000000 and 0, and expiry 1 with excluded 0 becomes
// 0 and 1.
TEST_F(ItemTables, SwappedExpiryAndExclusionAreRepaired)
{
    ASSERT_TRUE(db::exec(connection.get(), dataFile("older-item-tables.sql")));
    ItemManager items(connection.get(), "primary");
    ASSERT_TRUE(items.createTables());
    // Calls the repair itself, with no regard to whether a run is pending; the next test covers
    // the guarded call.
    items.fixSyncSwappedFields();
    const std::string rows = one("select group_concat(item_field_uid||':'||expiry||':'||excluded, ' ') from (select * "
                                 "from itemfield where item_uuid='" +
                                 kMail + "' order by item_field_uid)");
    EXPECT_EQ(rows, "1:0:1 2:1728000000:0 3:0:1 4:1728000123:0");
    // A repaired row must no longer look swapped, or every further run would exchange the two
    // values again.
    items.fixSyncSwappedFields();
    EXPECT_EQ(one("select group_concat(item_field_uid||':'||expiry||':'||excluded, ' ') from (select * from itemfield "
                  "where item_uuid='" +
                  kMail + "' order by item_field_uid)"),
              rows)
        << "repaired rows are not found again";
}

TEST_F(ItemTables, SwapRepairRunsOnceAndAgainOnlyAfterAnImportOrMerge)
{
    ASSERT_TRUE(db::exec(connection.get(), dataFile("older-item-tables.sql")));
    ItemManager items(connection.get(), "primary");
    ASSERT_TRUE(items.createTables());
    const std::string query = "select group_concat(item_field_uid||':'||expiry||':'||excluded, ' ') from (select * "
                              "from itemfield where item_uuid='" +
                              kMail + "' order by item_field_uid)";
    const std::string repaired = "1:0:1 2:1728000000:0 3:0:1 4:1728000123:0";
    // A vault that never recorded a run is repaired at once.
    items.fixSyncSwappedFieldsIfPending();
    EXPECT_EQ(one(query), repaired);

    // Breaks only field 2 again, so that a scan, or the lack of one, shows up as a single changed
    // entry in the result.
    const std::string swapAgain =
        "update itemfield set expiry=0, excluded=1728000000 where item_field_uid=2 and item_uuid='" + kMail + "'";
    ASSERT_TRUE(db::exec(connection.get(), swapAgain));
    items.fixSyncSwappedFieldsIfPending();
    EXPECT_EQ(one(query), "1:0:1 2:0:1728000000 3:0:1 4:1728000123:0") << "no import since: not scanned again";

    // Stands in for an import or merge: it lets the next guarded call scan once more, after which
    // the recorded number is 1 again.
    items.markSwapRepairPending();
    items.fixSyncSwappedFieldsIfPending();
    EXPECT_EQ(one(query), repaired);
    EXPECT_EQ(items.getVersionForKey("itemfield_swap_checked"), 1);
}

TEST_F(ItemTables, CountsAndFirstValuesReadTheirIndexesAndGiveWhatTheyAlwaysGave)
{
    ItemManager items(connection.get(), "primary");
    ASSERT_TRUE(items.createTables());
    // uuid, title, deleted, trashed, archived
    const char* rows[] = {
        "('a','A',0,0,0)", "('b','B',0,0,0)",    "('c',NULL,0,0,0)",   "('d','D',1,0,0)",
        "('e','E',0,1,0)", "('f','F',0,0,1)",    "('g','G',0,1,1)",    "('h',NULL,1,1,1)",
        "('i','',0,0,0)",  "('j','J',NULL,0,0)", "('k','K',0,NULL,0)",
    };
    for (const char* row : rows)
        ASSERT_TRUE(db::exec(connection.get(),
                             std::string("insert into item(uuid,title,deleted,trashed,archived) values") + row));
    // The plain count(title) query serves as the reference, so a change to the manager's faster
    // query must give the same number even for NULL titles and flags.
    EXPECT_EQ(items.getActiveItemsCount(), std::stoi(one("select count(title) from item where deleted=0 and "
                                                         "trashed=0 and archived=0")));
    EXPECT_EQ(items.getActiveItemsCount(), 3);
    EXPECT_EQ(items.getItemsCount(), std::stoi(one("select count(title) from item where deleted=0")));
    EXPECT_EQ(items.getItemsCount(), 7);

    const std::string activePlan =
        one("explain query plan select COUNT(*) from item where deleted=0 AND title IS NOT NULL and trashed=0 and "
            "archived=0");
    // "COVERING INDEX" in a plan means that SQLite answers from the index alone and never reads
    // the table rows.
    EXPECT_NE(activePlan.find("COVERING INDEX item_counts"), std::string::npos) << activePlan;
    const std::string listPlan = one("explain query plan select uuid from item where deleted=0 and trashed=0 and "
                                     "archived=0");
    // A query without ORDER BY may return rows in the order of the index it uses, so a new index
    // taking over this one could reorder lists.
    EXPECT_EQ(listPlan.find("item_counts"), std::string::npos) << "other queries keep their plans: " << listPlan;

    const std::string firstValuePlan =
        one("explain query plan select item_uuid,value,orde,item_field_uid from itemfield where type='url' and "
            "value!='' and deleted=0 and deleted=0 AND value!='' AND type IN ('url','totp')");
    EXPECT_NE(firstValuePlan.find("COVERING INDEX itemfield_first_values"), std::string::npos) << firstValuePlan;
    const std::string totpCountPlan =
        one("explain query plan select count(*) from itemfield where deleted=0 and type='totp' and value!=''");
    // The index meant for first values must not be picked for this count either.
    EXPECT_EQ(totpCountPlan.find("itemfield_first_values"), std::string::npos) << totpCountPlan;

    // The sync copy keeps the schema it came with.
    db::ConnectionPtr sync = db::openConnection(":memory:");
    // The connection is declared before the manager and the statement that use it, so it is closed
    // after both. The name "sync" is what makes createTables() leave out the two indexes.
    ItemManager syncItems(sync.get(), "sync");
    ASSERT_TRUE(syncItems.createTables());
    db::Statement index(sync.get(), "select count(*) from sqlite_master where type='index' and name in "
                                    "('item_counts','itemfield_first_values')");
    ASSERT_EQ(index.step(), db::Statement::Step::Row);
    EXPECT_EQ(index.integer(0), 0);
}

TEST_F(ItemTables, VersionFlagsAndFieldRowsReplaceTheirOlderSelves)
{
    ItemManager items(connection.get(), "primary");
    ASSERT_TRUE(items.createTables());
    // A key that was never set reads as -1, which keeps it distinct from a stored 0.
    EXPECT_EQ(items.getVersionForKey("never-set"), -1);
    EXPECT_TRUE(items.setVersionForKey("fav_force_update", 0));
    EXPECT_EQ(items.getVersionForKey("fav_force_update"), 0);
    EXPECT_TRUE(items.setVersionForKey("fav_force_update", 1));
    EXPECT_EQ(items.getVersionForKey("fav_force_update"), 1);
    // The unique key with ON CONFLICT REPLACE leaves one row per flag, however often it is set.
    EXPECT_EQ(one("select count(*) from versions where verison_key='fav_force_update'"), "1");

    ASSERT_TRUE(db::exec(connection.get(), "insert into itemfield(item_uuid,item_field_uid,label) values('a',1,'x')"));
    const std::string firstId = one("select ID from itemfield");
    ASSERT_TRUE(db::exec(connection.get(), "insert into itemfield(item_uuid,item_field_uid,label) values('a',1,'y')"));
    EXPECT_EQ(one("select count(*)||'|'||label from itemfield"), "1|y");
    // REPLACE deletes the old row and inserts a new one, and AUTOINCREMENT does not reuse the old
    // number. A field's ID therefore must not be kept across a write, and columns missing from the
    // second insert fall back to their defaults.
    EXPECT_NE(one("select ID from itemfield"), firstId);
}

TEST_F(ItemTables, VaultPasswordFieldsAreMarkedOncePerVault)
{
    TempDir dir;
    openSecureSettings(dir.path());
    ItemManager items(connection.get(), "primary");
    ASSERT_TRUE(items.createTables());
    auto withPassword = makeLogin("aaaaaaaa-0000-4000-8000-000000000001", "Second vault", "me", "vault pw");
    auto withoutPassword = makeLogin("aaaaaaaa-0000-4000-8000-000000000002", "No password", "me", "");
    ASSERT_TRUE(items.addItem(*withPassword));
    ASSERT_TRUE(items.addItem(*withoutPassword));
    // 5 is a recognisable old time: a different value afterwards shows that the item row was
    // written again.
    ASSERT_TRUE(db::exec(connection.get(), "update item set updated_at=5"));

    // The unknown uuid is there to show that it neither stops the others from being marked nor
    // prevents the run from being recorded.
    items.markVaultPasswordFields({withPassword->uuid, withoutPassword->uuid, "missing"});
    EXPECT_EQ(items.getVersionForKey("itemfield_extra_version"), 1);
    EXPECT_EQ(one("select extra from itemfield where item_uuid='" + withPassword->uuid + "' and type='password'"),
              R"({"is_vault_password":true})");
    EXPECT_EQ(one("select extra from itemfield where item_uuid='" + withPassword->uuid + "' and type='username'"), "");
    EXPECT_NE(one("select updated_at from item where uuid='" + withoutPassword->uuid + "'"), "5")
        << "the row of an item without a password is still rewritten";
    // Loading through the manager shows that the JSON in extra comes back as the flag on the
    // password field, uid 3.
    auto loaded = items.getItem(withPassword->uuid);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->getFieldByUid(3).vaultPassword);

    // Clears the mark so that a second run would be visible: it would write extra again for the
    // very item passed in.
    ASSERT_TRUE(db::exec(connection.get(), "update itemfield set extra='' ; update item set updated_at=5"));
    items.markVaultPasswordFields({withPassword->uuid});
    EXPECT_EQ(one("select count(*) from itemfield where extra!=''"), "0") << "the second call does nothing";
    closeSecureSettings();
}

// Each vault is created, given one swapped row, closed and opened again, because the repair under
// test takes place during open().
TEST(VaultOpen, TheSyncCopyIsNeverRepaired)
{
    TempDir dir;
    openSecureSettings(dir.path());
    for (const std::string uuid : {"primary", "sync"}) {
        SCOPED_TRACE(uuid);
        const std::string folder = dir.path() + uuid + "/";
        ASSERT_EQ(system(("mkdir -p " + quote(folder)).c_str()), 0);
        // Declared outside the inner block because the key returned by create() is needed to open
        // the vault after the first Vault object has gone.
        std::unique_ptr<SecureMemory::ByteArray> rawKey;
        {
            Vault vault(folder, "vault", uuid);
            rawKey = vault.create("V", "vault/v2", *secure("pw"), "", nullptr, 2, "aes-256-cbc", "pbkdf2");
            ASSERT_TRUE(rawKey);
            // Inserted after create(), so nothing before the reopening has had a chance to repair
            // it.
            ASSERT_TRUE(db::exec(vault.connection(), "insert into itemfield(item_uuid,item_field_uid,expiry,excluded) "
                                                     "values('x',1,1,0)"));
        }
        Vault vault(folder, "vault", uuid);
        // The inner block has already destroyed the first Vault, so only this object uses the
        // folder and its database.
        ASSERT_EQ(vault.open(*rawKey), OpenResult::Ready);
        db::Statement s(vault.connection(), "select expiry||':'||excluded from itemfield");
        ASSERT_EQ(s.step(), db::Statement::Step::Row);
        // The primary vault turns 1:0 into 0:1; the sync copy keeps the row exactly as it was
        // stored.
        EXPECT_EQ(s.text(0), uuid == "sync" ? "1:0" : "0:1");
    }
    closeSecureSettings();
}
