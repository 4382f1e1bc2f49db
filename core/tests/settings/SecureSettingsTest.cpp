/*
 * Drives the one shared settings store through its whole life: closed, opened with a passphrase,
 * written, closed again, replaced by a new file. Values are addressed by key and vault together,
 * and favicon addresses live in a table of their own. Because the store is a singleton, its open
 * or closed state outlives a test, so the fixture closes it before and after each one and gives
 * each its own path. Several checks go round the store through its raw connection, or through a
 * second SQLite connection, to see what is really on disk.
 */
#include "settings/SecureSettings.h"
#include "db/Statement.h"

#include "../cmd/CmdTestSupport.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

using namespace Kelvra;
using Status = SecureSettings::OpenStatus;

namespace {

// Any 64 characters will do for these tests. The length matches the passphrases that create()
// hands out.
const SecureString kPassphrase(64, 'b');

class SecureSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An already open store answers Opened without looking at path or passphrase, so a
        // connection left over from elsewhere would make openFresh() succeed on the wrong file.
        // The result is ignored because closing a closed store returns false.
        settings.close();
        path = dir / "kelvrasettings.db";
    }
    // TearDown runs before the fixture's members are destroyed, so the connection is gone before
    // the temporary folder object is.
    void TearDown() override { settings.close(); }

    // Returns void because a googletest ASSERT may only stand in a function without a return
    // value.
    void openFresh() { ASSERT_EQ(settings.openDatabase(path, kPassphrase), Status::Opened); }

    // Rows of the preference table for (key, vault), read behind the object's back.
    int rowsOf(const std::string& key, const std::string& vault)
    {
        // Stays -1 when the connection is refused or the statement fails, so a broken query can't
        // pass for "no rows".
        int rows = -1;
        settings.withConnection([&](sqlite3* db) {
            // Bound parameters count from 1, result columns from 0.
            db::Statement s(db, "select count(*) from preferences where key=? and vault=?");
            if (s && s.bind(1, key) && s.bind(2, vault) && s.step() == db::Statement::Step::Row)
                rows = s.integer(0);
            return true;
        });
        return rows;
    }

    CmdTest::TempDir dir;
    std::string path;
    SecureSettings& settings = SecureSettings::instance();
};

} // namespace

TEST_F(SecureSettingsTest, ClosedDatabaseAnswersEmptyDefaultsAndRefusesWrites)
{
    ASSERT_FALSE(settings.isOpen());
    // String getters answer empty even when a default is passed, while the number getters below
    // return the fallback they are given.
    EXPECT_EQ(settings.stringForKey("k", "primary", "default"), "");
    // Dereferenced without a check: a missing value is an empty string behind a valid pointer, not
    // a null pointer.
    EXPECT_EQ(*settings.secureStringForKey("k", "primary"), SecureString());
    EXPECT_EQ(settings.intForKey("k", 9, "primary"), 9);
    EXPECT_EQ(settings.int64ForKey("k", 9, "primary"), 9);
    EXPECT_EQ(settings.countWlanSyncedVaults(), 0);
    EXPECT_EQ(settings.getFavUrlForDomain("example.com"), "");
    EXPECT_TRUE(settings.getDomainsWithFavStatus(1).empty());
    EXPECT_FALSE(settings.setStringForKey("k", std::string("v"), "primary"));
    EXPECT_FALSE(settings.setIntForKey("k", 1, "primary"));
    EXPECT_FALSE(settings.deleteKey("k", "primary"));
    EXPECT_FALSE(settings.addOrUpdateFavUrls({{"example.com", "https://example.com/i.png", 1}}));
    EXPECT_FALSE(settings.removeAllFavs());
    // The empty list is refused here only because the store is closed. On an open store the same
    // call succeeds, as the favicon test shows.
    EXPECT_FALSE(settings.removeFavForDomains({}));
    EXPECT_FALSE(settings.setVaultUserInfo(SecureString("{}"), "v"));
    bool called = false;
    // The callback would return true, so a false result can come only from withConnection itself.
    EXPECT_FALSE(settings.withConnection([&](sqlite3*) { return called = true; }));
    EXPECT_FALSE(called); // no closed handle is ever handed out
    EXPECT_FALSE(settings.close());
    EXPECT_TRUE(CmdTest::readText(path).empty()); // nothing was created
}

TEST_F(SecureSettingsTest, NumbersReadTheLeadingDecimalValue)
{
    openFresh();
    // The 32-bit and 64-bit getters differ on bad text, so each case carries both answers. The
    // fallback is 5, which none of the stored texts contains as a value.
    struct Case {
        const char* stored; // nullptr: absent
        int32_t asInt;
        int64_t asInt64;
    };
    // Absent and empty values give the fallback in both widths. "abc" has no leading number: the
    // 32-bit getter gives 0, the 64-bit one the fallback 5. 2147483648 is one above the 32-bit
    // maximum, so it reads as 0 there but whole in 64 bits. Twenty nines exceed the 64-bit maximum
    // as well, which gives 0 and 5 again.
    const Case cases[] = {
        {nullptr, 5, 5},
        {"", 5, 5},
        {"abc", 0, 5},
        {"12abc", 12, 12},
        {" 7", 7, 7},
        {"-42", -42, -42},
        {"+3", 3, 3},
        {"2147483648", 0, 2147483648LL},
        {"99999999999999999999", 0, 5},
    };
    for (const auto& c : cases) {
        // Clears the value of the previous case, otherwise the nullptr case would not be an absent
        // key. Deleting a key that isn't there is fine, so the first round needs no special
        // handling.
        settings.deleteKey("n", "primary");
        if (c.stored) {
            ASSERT_TRUE(settings.setStringForKey("n", std::string(c.stored), "primary"));
        }
        EXPECT_EQ(settings.intForKey("n", 5, "primary"), c.asInt) << (c.stored ? c.stored : "(absent)");
        EXPECT_EQ(settings.int64ForKey("n", 5, "primary"), c.asInt64) << (c.stored ? c.stored : "(absent)");
    }
    // Too large for 32 bits, so it proves the full width survives storage. The same key under
    // another vault still reads as its fallback.
    ASSERT_TRUE(settings.setInt64ForKey("t", 1700000000123LL, "v-1"));
    EXPECT_EQ(settings.int64ForKey("t", 0, "v-1"), 1700000000123LL);
    EXPECT_EQ(settings.int64ForKey("t", 0, "primary"), 0);
}

TEST_F(SecureSettingsTest, OneRowPerKeyAndVault)
{
    openFresh();
    EXPECT_EQ(settings.stringForKey("k", "primary", "ignored default"), "");
    ASSERT_TRUE(settings.setStringForKey("k", std::string("one"), "primary"));
    ASSERT_TRUE(settings.setStringForKey("k", std::string("two"), "primary"));
    ASSERT_TRUE(settings.setStringForKey("k", std::string("other"), "v-1"));
    // Reading back "two" alone would not reveal a stale second row for the same key and vault, so
    // the rows are counted directly.
    EXPECT_EQ(rowsOf("k", "primary"), 1);
    EXPECT_EQ(rowsOf("k", "v-1"), 1);
    EXPECT_EQ(settings.stringForKeyForward("k", "primary"), "two");
    EXPECT_EQ(settings.stringForKey("k", "v-1"), "other");

    ASSERT_TRUE(settings.deleteKey("k", "primary"));
    EXPECT_TRUE(settings.deleteKey("k", "primary")); // nothing left to delete is no failure
    EXPECT_EQ(settings.stringForKey("k", "primary"), "");
    EXPECT_EQ(settings.stringForKey("k", "v-1"), "other");

    ASSERT_TRUE(settings.setVaultUserInfo(SecureString(R"({"token":"t"})"), "v-1"));
    EXPECT_EQ(*settings.getVaultUserInfo("v-1"), SecureString(R"({"token":"t"})"));
    ASSERT_TRUE(settings.removeVaultUserInfo("v-1"));
    EXPECT_EQ(*settings.getVaultUserInfo("v-1"), SecureString());

    // Vaults a and c get "10" and b gets "3". The count is 2, so having a row is not enough: the
    // stored value decides.
    for (const char* vault : {"a", "b", "c"})
        settings.setStringForKey("sync_enabled", std::string(std::string(vault) == "b" ? "3" : "10"), vault);
    EXPECT_EQ(settings.countWlanSyncedVaults(), 2);
}

TEST_F(SecureSettingsTest, OpenReportsWhyItFailed)
{
    openFresh();
    ASSERT_TRUE(settings.setStringForKey("k", std::string("kept"), "primary"));
    // Already open: no second look at the passphrase.
    EXPECT_EQ(settings.openDatabase(path, SecureString(64, 'c')), Status::Opened);
    // Needed before the wrong passphrase can be noticed at all, since an open store skips the
    // check.
    ASSERT_TRUE(settings.close());

    EXPECT_EQ(settings.openDatabase(path, SecureString(64, 'c')), Status::WrongKey);
    EXPECT_FALSE(settings.isOpen());
    EXPECT_EQ(settings.openDatabase(path, SecureString()), Status::WrongKey);
    // The parent folder does not exist and opening doesn't create it. That is Failed, not
    // WrongKey, because it has nothing to do with the passphrase.
    EXPECT_EQ(settings.openDatabase(dir / "missing-folder/kelvrasettings.db", kPassphrase), Status::Failed);

    {
        // Another connection holds the file locked: that says nothing about the
        // passphrase, and the caller must not replace the file.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        // SQLCipher wants the key before the first statement that touches the file, so this
        // precedes BEGIN.
        ASSERT_EQ(sqlite3_key(other, kPassphrase.data(), static_cast<int>(kPassphrase.size())), SQLITE_OK);
        // EXCLUSIVE takes the lock at once. A plain BEGIN would wait for the first read or write,
        // and the store could then open the file undisturbed.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(settings.openDatabase(path, kPassphrase), Status::Failed);
        // The lock must be released before the store opens the file again below.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    ASSERT_TRUE(settings.open(path, kPassphrase));
    // The old value is still there, so none of the failed attempts replaced or emptied the file.
    EXPECT_EQ(settings.stringForKey("k", "primary"), "kept");
}

TEST_F(SecureSettingsTest, CreateReplacesTheFileUnderANewPassphrase)
{
    openFresh();
    ASSERT_TRUE(settings.setStringForKey("k", std::string("old"), "primary"));
    // Called while the store is open on the same path: it swaps the file and leaves the store open
    // on the new one. The returned passphrase is what the caller must keep in order to open that
    // file later.
    const auto passphrase = settings.create(path);
    ASSERT_TRUE(passphrase);
    // regex_match has to cover the whole string, so this means exactly 64 lowercase hex digits.
    EXPECT_TRUE(std::regex_match(std::string(passphrase->c_str()), std::regex("[0-9a-f]{64}")));
    EXPECT_TRUE(settings.isOpen());
    EXPECT_EQ(settings.stringForKey("k", "primary"), "");
    ASSERT_TRUE(settings.setStringForKey("k", std::string("new"), "primary"));
    ASSERT_TRUE(settings.close());

    EXPECT_EQ(settings.openDatabase(path, kPassphrase), Status::WrongKey);
    ASSERT_TRUE(settings.open(path, *passphrase));
    EXPECT_EQ(settings.stringForKey("k", "primary"), "new");
    // A second call for the same path yields another passphrase, so it can't be derived from the
    // path.
    const auto another = settings.create(path);
    ASSERT_TRUE(another);
    EXPECT_NE(*another, *passphrase);
}

TEST_F(SecureSettingsTest, FaviconAddressesAreReplacedAndWrittenAllOrNothing)
{
    openFresh();
    EXPECT_EQ(settings.getFavUrlForDomain(""), "");
    EXPECT_TRUE(settings.removeFavForDomains({}));
    ASSERT_TRUE(
        settings.addOrUpdateFavUrls({{"a.com", "https://a.com/1.png", 1}, {"b.com", "https://b.com/1.png", 2}}));
    ASSERT_TRUE(settings.addOrUpdateFavUrls({{"a.com", "https://a.com/2.png", 2}}));
    EXPECT_EQ(settings.getFavUrlForDomain("a.com"), "https://a.com/2.png");
    // a.com was added first but replaced later, and the list puts it after b.com: a replaced entry
    // takes its place as the newest.
    EXPECT_EQ(settings.getDomainsWithFavStatus(2), (std::vector<std::string>{"b.com", "a.com"}));
    EXPECT_TRUE(settings.getDomainsWithFavStatus(1).empty());

    // A failing entry in the middle of a list leaves the table as it was.
    ASSERT_TRUE(settings.withConnection([](sqlite3* db) {
        // RAISE(ABORT) undoes only the statement that fired the trigger and leaves earlier
        // statements of the transaction in place. If c.com is gone afterwards, the store itself
        // must have rolled back.
        return sqlite3_exec(db,
                            "CREATE TRIGGER refuse BEFORE INSERT ON favicon_urls WHEN NEW.domain = 'bad.com' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    }));
    // The refused entry stands in the middle on purpose: c.com shows that earlier writes are
    // undone, d.com that nothing is written after the failure.
    EXPECT_FALSE(settings.addOrUpdateFavUrls(
        {{"c.com", "https://c.com/1.png", 1}, {"bad.com", "x", 1}, {"d.com", "https://d.com/1.png", 1}}));
    EXPECT_EQ(settings.getFavUrlForDomain("c.com"), "");
    EXPECT_EQ(settings.getFavUrlForDomain("d.com"), "");

    // An unknown domain in the list is no failure.
    ASSERT_TRUE(settings.removeFavForDomains({"a.com", "nowhere.com"}));
    EXPECT_EQ(settings.getFavUrlForDomain("a.com"), "");
    EXPECT_EQ(settings.getFavUrlForDomain("b.com"), "https://b.com/1.png");
    ASSERT_TRUE(settings.removeAllFavs());
    EXPECT_EQ(settings.getFavUrlForDomain("b.com"), "");
}

TEST_F(SecureSettingsTest, ThreadsNeverLandInsideAnotherThreadsTransaction)
{
    openFresh();
    // Worker threads only count failures. The assertions run on the main thread after the join.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // t is captured by value because the loop changes it while the threads are already
        // running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 60; ++i) {
                const std::string domain = "d" + std::to_string(t) + "-" + std::to_string(i) + ".com";
                // Two rows per call, so each call is a list that must be written as a whole.
                // SQLite refuses a BEGIN inside an open transaction, so calls overlapping on the
                // shared connection would show up as failures.
                if (!settings.addOrUpdateFavUrls({{domain, "u1", 1}, {domain + ".x", "u2", 1}}))
                    ++failures;
                if (!settings.setIntForKey("counter" + std::to_string(t), i, "primary"))
                    ++failures;
                if (!settings.identical_fill_passwords({{"v" + std::to_string(t), "item", i, "hash", "in"}}))
                    ++failures;
                // Each thread has its own counter key, so the value read must be the one it just
                // wrote, whatever the others do.
                if (settings.intForKey("counter" + std::to_string(t), -1, "primary") != i)
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // 3 threads times 60 rounds times 2 domains: 360 distinct rows, none lost.
    EXPECT_EQ(settings.getDomainsWithFavStatus(1).size(), 3u * 60u * 2u);
}
