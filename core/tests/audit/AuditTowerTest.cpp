/*
 * Tests the reference store behind AuditTower with an in-memory database and map settings. Tests
 * hand JSON documents to update() or a file to loadBundledData(), then look at the outcome through
 * the checkers' queries, through SQL on the same connection and through the stored timestamp. The
 * tower is one instance for the whole process, so SetUp lends it a fresh database and fresh
 * settings and TearDown takes them back. Two tests use threads to show that a read does not land
 * in the middle of an update or of another owner's transaction. The last test examines the shipped
 * data file itself.
 */
#include "AuditTestSupport.h"

#include "audit/AndAppAssociationChecker.h"
#include "audit/AuditTower.h"
#include "audit/BreachChecker.h"
#include "audit/TwoFAChecker.h"
#include "codec/Parser.h"
#include "db/Statement.h"
#include "records/Item.h"
#include "utils/Clock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <unistd.h>

using namespace Kelvra;
using nlohmann::json;

namespace {

// Builds one breach entry with distinct uuid and domain but fixed texts. The date is passed as
// text, which lets a test supply letters in place of digits.
json breach(int id, const std::string& uuid, const std::string& domain, const std::string& date)
{
    return {{"id", id},     {"uuid", uuid},       {"name", "N" + std::to_string(id)}, {"domain", domain},
            {"title", "T"}, {"description", "D"}, {"logo_path", "logo.png"},          {"breach_date", date}};
}

class ReferenceStore : public ::testing::Test {
protected:
    // The database has to be set before createTables(), which creates the tables on that
    // connection. Since each test opens a new database, no rows carry over from the test before.
    void SetUp() override
    {
        db_ = AuditTest::openMemoryDatabase();
        settings_ = std::make_shared<AuditTest::MapSettings>();
        tower().setDatabase(db_.get());
        tower().setSettings(settings_);
        tower().setDataPath("");
        // Registration happens once per process; later calls are refused.
        tower().registerChecker<BreachChecker>();
        tower().registerChecker<TwoFAChecker>();
        tower().registerChecker<AndAppAssociationChecker>();
        ASSERT_TRUE(tower().createTables());
        // The process id in the name keeps test processes that run at the same time out of each
        // other's directory.
        dir_ = std::filesystem::temp_directory_path() / ("kelvra-audit-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        // The tower holds only the raw pointer from db_.get(), so it must let go before the
        // fixture is destroyed and db_ closes the connection.
        tower().setDatabase(nullptr);
        tower().setSettings(nullptr);
        tower().setDataPath("");
        std::filesystem::remove_all(dir_);
    }

    static AuditTower& tower() { return AuditTower::getInstance(); }
    std::shared_ptr<BreachChecker> breaches() { return tower().getBreachChecker(); }
    std::shared_ptr<TwoFAChecker> twoFA() { return tower().getTwoFAChecker(); }
    // Falls back to 0, so a timestamp that was never stored reads as 0.
    int64_t timestamp() { return settings_->int64ForKey(AuditTower::kTimestampKey, 0, "primary"); }
    std::string writeFile(const std::string& name, const json& content)
    {
        const std::string path = (dir_ / name).string();
        // The temporary stream is closed at the end of this statement, so the content is on file
        // before the path is returned. An existing file of that name is overwritten.
        std::ofstream(path) << content.dump();
        return path;
    }
    std::string columnText(const std::string& sql)
    {
        db::Statement s(db_.get(), sql);
        return s.step() == db::Statement::Step::Row ? s.text(0) : "<none>";
    }

    AuditTest::Database db_;
    std::shared_ptr<AuditTest::MapSettings> settings_;
    std::filesystem::path dir_;
};

TEST_F(ReferenceStore, RegistryKnowsEachCheckerOnceAndByType)
{
    // SetUp has already registered this checker, so a second attempt must be refused, in whichever
    // order the tests run.
    EXPECT_FALSE(tower().registerChecker<BreachChecker>());
    EXPECT_TRUE(breaches());
    EXPECT_EQ(breaches(), tower().getChecker<BreachChecker>(BreachChecker::kRegistryKey));
    EXPECT_EQ(twoFA(), tower().getChecker<TwoFAChecker>(TwoFAChecker::kRegistryKey));
    EXPECT_TRUE(twoFA());
    EXPECT_TRUE(tower().getChecker<AndAppAssociationChecker>(AndAppAssociationChecker::kRegistryKey));
    EXPECT_FALSE(tower().getChecker<TwoFAChecker>(BreachChecker::kRegistryKey)); // another type there
    EXPECT_FALSE(tower().getChecker("no_such_checker"));
}

TEST_F(ReferenceStore, UpdatesMoveTheTimestampOnlyWhenEverySectionWasStored)
{
    // One document for update(), with the result it must return.
    struct Case {
        const char* name;
        json document;
        bool succeeds;
    };
    // A document with no known section still counts as a successful update and moves the
    // timestamp. A known section with a bad value or the wrong kind makes the whole update fail.
    const Case cases[] = {
        {"no data keys", json{{"something", 1}}, true},
        {"not an object", json::array({1, 2}), true},
        {"letters for a breach date", json{{"breached_domains", {breach(1, "b-1", "a.com", "16OOOOOOOO")}}}, false},
        {"mistyped id", json{{"breached_domains", {{{"id", "seven"}, {"uuid", "b-2"}}}}}, false},
        {"section of the wrong kind", json{{"2fa_domains", "nope"}}, false},
        {"valid breach", json{{"breached_domains", {breach(1, "b-1", "a.com", "1600000000")}}}, true},
    };
    for (const Case& c : cases) {
        // The old value 42 is put back for each case, so a failed update can be recognised by
        // finding it untouched.
        settings_->setInt64ForKey(AuditTower::kTimestampKey, 42, "primary");
        const int64_t before = currentTimeSeconds();
        EXPECT_EQ(tower().update(c.document), c.succeeds) << c.name;
        if (c.succeeds) {
            // The new timestamp must lie between the clock readings before and after the update,
            // as its exact second cannot be foreseen.
            EXPECT_GE(timestamp(), before) << c.name;
            EXPECT_LE(timestamp(), currentTimeSeconds()) << c.name;
        } else {
            EXPECT_EQ(timestamp(), 42) << c.name;
        }
    }
    // The last case succeeds, so the text is compared with a freshly stored time and not with 42.
    EXPECT_EQ(tower().getLastUpdateTimeText(), std::to_string(timestamp()));
}

TEST_F(ReferenceStore, BreachRowsAreStoredAndReplacedByUuid)
{
    json first = breach(1, "b-1", "example.co.uk", "1600000000");
    first["IsVerified"] = true;
    // One flag is given as a boolean and the other as a number; both must be stored as 1. The
    // third flag, fabricated, is left out and must become 0.
    first["IsSpamList"] = 1;
    first["breach_data"] = json::array({"Email addresses", "Passwords"});
    ASSERT_TRUE(tower().update({{"breached_domains", {first, breach(2, "b-2", "other.org", "1500000000")}}}));
    // In SQL, || joins the three columns as text, giving "110". A single NULL among them would
    // make the whole result NULL, so this also shows that the missing flag was stored as a value.
    EXPECT_EQ(columnText("SELECT verified || isspamlist || fabricated FROM breach_domains WHERE uuid='b-1'"), "110");
    EXPECT_EQ(columnText("SELECT breach_data FROM breach_domains WHERE uuid='b-1'"),
              "[\n\"Email addresses\",\n\"Passwords\"\n]");
    // The second breach came without breach_data, which is stored as an empty array and not as
    // NULL.
    EXPECT_EQ(columnText("SELECT breach_data FROM breach_domains WHERE uuid='b-2'"), "[]");
    EXPECT_EQ(columnText("SELECT logo_url FROM breach_domains WHERE uuid='b-2'"), "logo.png");

    // The same uuid with new data replaces the row.
    ASSERT_TRUE(tower().update({{"breached_domains", {breach(1, "b-1", "example.co.uk", "1700000000")}}}));
    // Three entries were sent in two updates, but b-1 came twice, so two rows remain.
    EXPECT_EQ(AuditTest::countRows(db_.get(), "breach_domains"), 2);
    EXPECT_EQ(columnText("SELECT breached_at FROM breach_domains WHERE uuid='b-1'"), "1700000000");

    const std::vector<BreachedDomain> domains = breaches()->getBreachedDomains();
    ASSERT_EQ(domains.size(), 2u);

    // Only breaches later than `since`, only of the asked domains.
    auto info = breaches()->getBreachInfoForDomains({"example.co.uk", "unknown.net"}, 1699999999);
    // The breach at 1700000000 is one second later than the given 1699999999 and is found; the
    // unknown domain adds nothing.
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].uuid, "b-1");
    EXPECT_EQ(info[0].logo_url, "logo.png");
    EXPECT_EQ(info[0].breached_at, 1700000000);
    // The comparison is strict: a breach at exactly the given second is left out.
    EXPECT_TRUE(breaches()->getBreachInfoForDomains({"example.co.uk"}, 1700000000).empty());
    EXPECT_TRUE(breaches()->getBreachInfoForDomains({}, 0).empty());
}

TEST_F(ReferenceStore, TwoFactorSitesSkipEntriesWithoutMethodsAndAnswerInTheAskedOrder)
{
    // Two of the four sites can be stored. One of the others has a null tfa_type and the last has
    // none at all, and neither may make the update fail.
    const json sites = json::array({
        {{"domain", "mail.example"}, {"tfa_type", {"totp", "sms"}}, {"help_link", "https://mail.example/2fa"}},
        {{"domain", "null.example"}, {"tfa_type", nullptr}, {"help_link", "https://null.example"}},
        {{"domain", "none.example"}, {"help_link", "https://none.example"}},
        {{"domain", "bank.example"}, {"tfa_type", {"u2f"}}, {"help_link", "https://bank.example/help"}},
    });
    ASSERT_TRUE(tower().update({{"2fa_domains", sites}}));
    EXPECT_EQ(twoFA()->getAllTwoFADomains(), (std::unordered_set<std::string>{"mail.example", "bank.example"}));

    // The answer follows the question, not the table: four names are asked, the unknown one is
    // skipped and the repeated one is answered twice, which gives three results.
    const auto info = twoFA()->getTwoFAInfoForDomains({"bank.example", "nowhere", "mail.example", "bank.example"});
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[0].domain, "bank.example");
    EXPECT_EQ(info[1].domain, "mail.example");
    // The methods come back as compact JSON text, not as a list.
    EXPECT_EQ(info[1].tfa_type, "[\"totp\",\"sms\"]");
    EXPECT_EQ(info[1].help_link, "https://mail.example/2fa");
    EXPECT_EQ(info[2].domain, "bank.example");
    EXPECT_TRUE(twoFA()->getTwoFAInfoForDomains({}).empty());

    // An object section counts its member values; a later entry for a domain replaces it.
    ASSERT_TRUE(tower().update(
        {{"2fa_domains", {{"x", {{"domain", "bank.example"}, {"tfa_type", {"totp"}}, {"help_link", "h"}}}}}}));
    // The first update stored u2f for this domain, so seeing totp alone proves that the entry was
    // replaced and not merged.
    EXPECT_EQ(twoFA()->getTwoFAInfoForDomains({"bank.example"}).at(0).tfa_type, "[\"totp\"]");
}

TEST_F(ReferenceStore, AnItemNamesEachTwoFactorSiteOnce)
{
    ASSERT_TRUE(tower().update(
        {{"2fa_domains",
          json::array({{{"domain", "bank.example"}, {"tfa_type", {"totp"}}, {"help_link", "https://bank.example/2fa"}},
                       {{"domain", "mail.example"}, {"tfa_type", {"sms"}}, {"help_link", "https://mail.example"}}})}}));
    Item item("0f8fad5b-d9cb-469f-a165-70867728950e", "primary", 10, 20, 30, "Bank", "", makeSecureString(""), Icon(),
              1, 0, 0, 1, "", "login.default", 0, 4, 50);
    int32_t uid = 10;
    // The three addresses name two hosts. The bank appears once as a full link and once in
    // capitals without a scheme, so the match has to reduce both to the same host.
    for (const char* url : {"https://bank.example/login", "BANK.example", "https://mail.example/inbox"})
        item.fields.push_back(std::make_unique<ItemField>(item.uuid, ++uid, "L", "url", makeSecureString(url), 0, 0, 1,
                                                          5, 5, uid, 0, 0, 0));
    const json twoFA = Parser::twoFAToJSON(item);
    // Three url fields must give two sites, in the order in which the fields first name them.
    ASSERT_EQ(twoFA.size(), 2u) << twoFA.dump();
    EXPECT_EQ(twoFA[0]["domain"], "bank.example");
    EXPECT_EQ(twoFA[1]["domain"], "mail.example");
}

TEST_F(ReferenceStore, AppAssociationsAreDistinctAndSorted)
{
    // The second and third entries are identical, and the domains are not in alphabetical order.
    // The last entry differs in its hash.
    const json apps = json::array({
        {{"domain", "b.example"}, {"package_name", "com.app"}, {"sha_256", "AA:BB"}},
        {{"domain", "a.example"}, {"package_name", "com.app"}, {"sha_256", "AA:BB"}},
        {{"domain", "a.example"}, {"package_name", "com.app"}, {"sha_256", "AA:BB"}},
        {{"domain", "c.example"}, {"package_name", "com.app"}, {"sha_256", "CC:DD"}},
    });
    ASSERT_TRUE(tower().update({{"and_app_association", apps}}));
    auto checker = tower().getChecker<AndAppAssociationChecker>(AndAppAssociationChecker::kRegistryKey);
    // Both the package name and the hash must match, which leaves out c.example. The result is
    // sorted although b.example was stored first.
    EXPECT_EQ(checker->getAppAssociationDomains("com.app", "AA:BB"),
              (std::vector<std::string>{"a.example", "b.example"}));
    // A hash containing quotes and SQL words is compared as plain text, so it finds no domain and
    // the row count below is unchanged.
    EXPECT_TRUE(checker->getAppAssociationDomains("com.app", "'; DROP TABLE x; --").empty());
    // Four entries were sent and one was an exact repeat, so three rows are stored.
    EXPECT_EQ(AuditTest::countRows(db_.get(), "android_app_association_data"), 3);
}

TEST_F(ReferenceStore, ShippedFileLoadsOnceAndItsDataTimeBecomesTheTimestamp)
{
    // The two data times differ on purpose, and both are text. The smaller one, 5, must become the
    // timestamp.
    const json shipped = {
        {"breached_domains", {breach(1, "b-1", "example.co.uk", "1600000000")}},
        {"2fa_domains", {{{"domain", "example.co.uk"}, {"tfa_type", {"totp"}}, {"help_link", "https://x"}}}},
        {"and_app_association", json::array()},
        {"breach_timestamp", "7"},
        {"two_factor_auth_timestamp", "5"},
    };
    tower().setDataPath(writeFile("shipped.json", shipped));
    tower().loadBundledData();
    EXPECT_EQ(timestamp(), 5);
    EXPECT_EQ(AuditTest::countRows(db_.get(), "breach_domains"), 1);

    // With a timestamp set, a changed file is not read again.
    json changed = shipped;
    // The file of the same name now holds two breaches. If it were read again, the count below
    // would be 2.
    changed["breached_domains"].push_back(breach(2, "b-2", "late.example", "1600000001"));
    tower().setDataPath(writeFile("shipped.json", changed));
    tower().loadBundledData();
    EXPECT_EQ(AuditTest::countRows(db_.get(), "breach_domains"), 1);
    EXPECT_EQ(timestamp(), 5);
}

TEST_F(ReferenceStore, ShippedFileWithoutBothDataTimesOrUnreadableLeavesTheTimestampAtZero)
{
    // The time for the two-factor data is missing here. The breach is still stored, but without
    // both times the timestamp stays at 0.
    json missingTime = {{"breached_domains", {breach(1, "b-1", "a.example", "1")}}, {"breach_timestamp", "9"}};
    tower().setDataPath(writeFile("partial.json", missingTime));
    tower().loadBundledData();
    EXPECT_EQ(timestamp(), 0);
    EXPECT_EQ(AuditTest::countRows(db_.get(), "breach_domains"), 1);

    // No file of this name was written, so loading must leave the timestamp alone and must not
    // throw.
    tower().setDataPath((dir_ / "missing.json").string());
    tower().loadBundledData();
    EXPECT_EQ(timestamp(), 0);
}

TEST_F(ReferenceStore, ConcurrentReadersAndUpdatersNeverSeeAnEmptyOrFailedResult)
{
    // Every update in this test writes the same 200 breaches and one site. Any other count seen by
    // a reader therefore means that it read a half-finished update or that its query failed.
    std::vector<json> rows;
    for (int i = 1; i <= 200; ++i)
        rows.push_back(breach(i, "b-" + std::to_string(i), "site" + std::to_string(i) + ".example", "1600000000"));
    const json doc = {{"breached_domains", rows},
                      {"2fa_domains", {{{"domain", "a.example"}, {"tfa_type", {"totp"}}, {"help_link", ""}}}}};
    ASSERT_TRUE(tower().update(doc));

    // The threads only count failures in atomics; the expectations run on the main thread after
    // all of them have been joined.
    std::atomic<int> shortReads{0};
    std::atomic<int> failedUpdates{0};
    std::vector<std::thread> threads;
    // Each round starts one reader and one updater, so four of each work on the same connection at
    // once.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (breaches()->getBreachedDomains().size() != 200)
                    ++shortReads;
                if (twoFA()->getAllTwoFADomains().size() != 1)
                    ++shortReads;
            }
        });
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                if (!tower().update(doc))
                    ++failedUpdates;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shortReads.load(), 0);
    EXPECT_EQ(failedUpdates.load(), 0);
    EXPECT_EQ(breaches()->getBreachedDomains().size(), 200u);
}

// A SQLite transaction belongs to the connection and not to a thread. Two users of one connection
// must therefore share a lock, or one would issue BEGIN inside the other's transaction and fail.
TEST_F(ReferenceStore, TheConnectionOwnersTransactionsAndTheStoresNeverInterleave)
{
    std::vector<json> rows;
    for (int i = 1; i <= 50; ++i)
        rows.push_back(breach(i, "b-" + std::to_string(i), "site" + std::to_string(i) + ".example", "1600000000"));
    ASSERT_TRUE(tower().update({{"breached_domains", rows}}));
    AuditTest::exec(db_.get(), "CREATE TABLE owner_rows (n INTEGER)");

    // The owner (the secure settings) runs its own transactions under its own lock.
    std::recursive_mutex ownerMutex;
    // From here on the tower is given the same mutex that the owner thread holds around its
    // transactions.
    tower().setDatabase(db_.get(), &ownerMutex);
    std::atomic<bool> done{false};
    std::atomic<int> ownerFailures{0};
    std::thread owner([&] {
        while (!done) {
            // The lock is taken anew in each round, which lets the reading thread in between two
            // transactions.
            std::lock_guard<std::recursive_mutex> lock(ownerMutex);
            const bool ok = sqlite3_exec(db_.get(), "BEGIN; INSERT INTO owner_rows VALUES (1); COMMIT;", nullptr,
                                         nullptr, nullptr) == SQLITE_OK;
            if (!ok) {
                ++ownerFailures;
                // A failure may leave the transaction open; without this rollback, later rounds
                // would fail at BEGIN as well and inflate the count.
                sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
    });
    // A plain int is enough, since only this thread changes it.
    int shortReads = 0;
    for (int i = 0; i < 300; ++i) {
        if (breaches()->getBreachedDomains().size() != 50)
            ++shortReads;
    }
    done = true;
    // The owner thread uses the mutex and the connection by reference, so it must have ended
    // before either goes away.
    owner.join();
    tower().setDatabase(db_.get()); // before the owner's lock goes away
    EXPECT_EQ(shortReads, 0);
    EXPECT_EQ(ownerFailures.load(), 0);
}

TEST_F(ReferenceStore, ShippedDataIsValidAndLoadsCompletely)
{
    // The path of the shipped file is built from this variable, so the test fails when the
    // environment does not set it.
    const char* dataDir = std::getenv("KELVRA_TEST_DATA");
    ASSERT_TRUE(dataDir);
    const std::string path = std::string(dataDir) + "/../../../resources/auditTowerData.json";
    std::ifstream in(path);
    ASSERT_TRUE(in.good());
    const json data = json::parse(in);

    ASSERT_TRUE(data["breach_timestamp"].is_string());
    ASSERT_TRUE(data["two_factor_auth_timestamp"].is_string());
    // Accepts lower-case names of at least two labels, where no label starts or ends with a
    // hyphen: "a-b.com" matches, "localhost" and "-a.com" do not.
    const std::regex domain("^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)+$");

    const json& breaches = data["breached_domains"];
    ASSERT_GE(breaches.size(), 100u);
    std::set<std::string> uuids;
    std::set<int> ids;
    for (const json& b : breaches) {
        EXPECT_TRUE(std::regex_match(b["domain"].get<std::string>(), domain)) << b["domain"];
        // The insert reports false for a value already in the set, so a repeated uuid fails here.
        EXPECT_TRUE(uuids.insert(b["uuid"].get<std::string>()).second) << b["uuid"];
        EXPECT_TRUE(ids.insert(b["id"].get<int>()).second) << b["id"];
        const long long when = std::stoll(b["breach_date"].get<std::string>());
        EXPECT_GT(when, 946684800) << b["domain"]; // after 2000
        // No breach may be dated at or after the time the breach data claims to represent.
        EXPECT_LT(when, std::stoll(data["breach_timestamp"].get<std::string>())) << b["domain"];
        EXPECT_FALSE(b["title"].get<std::string>().empty());
        EXPECT_FALSE(b["description"].get<std::string>().empty());
    }
    const json& sites = data["2fa_domains"];
    ASSERT_GE(sites.size(), 100u);
    std::set<std::string> siteDomains;
    for (const json& s : sites) {
        EXPECT_TRUE(std::regex_match(s["domain"].get<std::string>(), domain)) << s["domain"];
        EXPECT_TRUE(siteDomains.insert(s["domain"].get<std::string>()).second) << s["domain"];
        EXPECT_TRUE(s["tfa_type"].is_array() && !s["tfa_type"].empty()) << s["domain"];
        // Searching backwards from position 0 can only match at the start, so this checks the
        // prefix of the link.
        EXPECT_EQ(s["help_link"].get<std::string>().rfind("https://", 0), 0u) << s["domain"];
    }
    EXPECT_TRUE(data["and_app_association"].is_array());

    tower().setDataPath(path);
    tower().loadBundledData();
    // The uuids and domains were shown to be unique above, so no entry replaces another and the
    // row counts must equal the array sizes.
    EXPECT_EQ(AuditTest::countRows(db_.get(), "breach_domains"), static_cast<int64_t>(breaches.size()));
    EXPECT_EQ(AuditTest::countRows(db_.get(), "twoFA_data"), static_cast<int64_t>(sites.size()));
    // As with the small file, the older of the two data times becomes the timestamp.
    EXPECT_EQ(timestamp(), std::min(std::stoll(data["breach_timestamp"].get<std::string>()),
                                    std::stoll(data["two_factor_auth_timestamp"].get<std::string>())));
}

} // namespace
