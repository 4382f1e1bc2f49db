/*
 * Runs a SecurityInspector over an in-memory vault in which each item stands for one audit
 * situation, and compares its answers with lists of item ids. The fixture creates the item tables,
 * gives the shared AuditTower a small list of breached and two-factor sites, and inserts the rows
 * before each test body runs. The clock is passed in, so results depend on a chosen moment and not
 * on the real time. The tests cover the single queries, the one-pass tally checked against those
 * queries, the reuse of fields already read, and the answers given when a query fails. A row added
 * to the shared vault can enter several expected lists at once, so those lists must be changed
 * together with it.
 */
#include "AuditTestSupport.h"

#include "audit/AuditFacts.h"
#include "audit/AuditSites.h"
#include "audit/AuditTally.h"
#include "audit/AuditTower.h"
#include "audit/BreachChecker.h"
#include "audit/SecurityInspector.h"
#include "audit/TwoFAChecker.h"
#include "db/Statement.h"
#include "records/AuditPasswordField.h"
#include "vault/ItemManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Kelvra;
using nlohmann::json;

namespace {

constexpr int64_t kDay = 86400;
// Because this is a midnight, offsets in whole days fall exactly on day edges: kNow + 2 * kDay is
// the end of tomorrow and kNow + 7 * kDay the end of a seven-day span.
constexpr int64_t kNow = 1704067200; // 2024-01-01 00:00:00 UTC, a midnight
// Default change time, one day old. It is far below the youngest age band, so a password only
// shows up as old when its test row sets another time.
constexpr int64_t kFresh = kNow - kDay;

// One itemfield row. The defaults describe a password that no audit group reports: it has a value,
// a middling strength, a recent change and no expiry. Each test row then changes only what its
// situation needs, so its presence in a list can be traced to that change.
struct Field {
    std::string item;
    int uid = 1;
    std::string type = "password";
    std::string value = "sealed-value";
    // In the expected results 0 and 1 count as weak and -2 as pwned, while 3 is neither.
    int strength = 3;
    int excluded = 0;
    int deleted = 0;
    int64_t changed = kFresh; // value_updated_at
    // Seconds counted from `changed`, not a date of its own. Zero means the password does not
    // expire, which is why the default rows stay out of the expired list even though changed + 0
    // lies in the past.
    int64_t expiry = 0;
    // Left empty together with `initial`, this keeps a default row out of the identical-password
    // index.
    std::string hash;
    std::string initial;
    // Stays 0 so that only a row that sets it is found by the "changed since" query.
    int64_t updated = 0;
};

// One item row. The three flags are all off for an active item; rows with any one of them set are
// there to show that the audits leave such items out.
struct ItemRow {
    std::string uuid;
    int trashed = 0;
    int archived = 0;
    int deleted = 0;
};

// A vault with the real item tables and one item per audit situation; the audit reads
// only emptiness of the (normally encrypted) values, so they are stored as plain text.
class AuditFixture : public ::testing::Test {
protected:
    // Order matters here: the item tables must exist before buildVault inserts rows, and the tower
    // needs its database before createTables and update can store the site lists. If an assertion
    // fails fatally during setup, GoogleTest skips the test body but still calls TearDown.
    void SetUp() override
    {
        vault_ = AuditTest::openMemoryDatabase();
        ItemManager items(vault_.get(), "v-1");
        ASSERT_TRUE(items.createTables());

        settingsDb_ = AuditTest::openMemoryDatabase();
        tower().setDatabase(settingsDb_.get());
        tower().setSettings(std::make_shared<AuditTest::MapSettings>());
        tower().registerChecker<BreachChecker>();
        tower().registerChecker<TwoFAChecker>();
        ASSERT_TRUE(tower().createTables());
        // Builds one breach listing. The date is passed as text holding Unix seconds, so it can be
        // compared with a password's change time.
        auto breach = [](int id, const char* domain, const char* date) {
            return json{{"id", id}, {"uuid", "b-" + std::to_string(id)}, {"domain", domain}, {"breach_date", date}};
        };
        // twice.example is listed with two dates to show that the latest one decides, and
        // shop.example carries a port as part of its domain. example.co.uk appears in both lists,
        // so items with that address take part in the breach and the two-factor results alike.
        ASSERT_TRUE(tower().update({
            {"breached_domains",
             {breach(1, "example.co.uk", "1600000000"), breach(2, "twice.example", "1500000000"),
              breach(3, "twice.example", "1650000000"), breach(4, "shop.example:8443", "1600000000")}},
            {"2fa_domains",
             {{{"domain", "example.co.uk"}, {"tfa_type", {"totp"}}, {"help_link", "https://example.co.uk/2fa"}},
              {{"domain", "secure.example"}, {"tfa_type", {"u2f"}}, {"help_link", "https://secure.example"}}}},
        }));
        buildVault();
    }
    // The tower outlives the fixture, while the database belongs to the fixture and is destroyed
    // after this call. Clearing both pointers keeps the tower from holding a database that no
    // longer exists when the next test begins.
    void TearDown() override
    {
        tower().setDatabase(nullptr);
        tower().setSettings(nullptr);
    }

    static AuditTower& tower() { return AuditTower::getInstance(); }

    // Returns void because GoogleTest's fatal assertions need that. A failing ASSERT leaves only
    // this helper, so the caller goes on with its next row while the test is already marked as
    // failed.
    void item(const ItemRow& row)
    {
        db::Statement s(vault_.get(),
                        "INSERT INTO item (uuid, trashed, archived, deleted, updated_at, meta_updated_at) "
                        "VALUES (?, ?, ?, ?, 0, 0)");
        // The && chain binds from left to right and runs the insert only when each bind succeeded,
        // so a failed bind cannot store a half-filled row.
        ASSERT_TRUE(s.bind(1, row.uuid) && s.bind(2, row.trashed) && s.bind(3, row.archived) &&
                    s.bind(4, row.deleted) && s.run());
    }
    void field(const Field& f)
    {
        db::Statement s(vault_.get(),
                        "INSERT INTO itemfield (item_uuid, item_field_uid, type, value, strength, excluded, deleted, "
                        "value_updated_at, expiry, hash, initial, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
        // The numbers follow the column list above, starting at 1. A new column needs its
        // placeholder, its name and its bind in the same position. The struct can only supply real
        // numbers, so tests that need NULL set it afterwards with an UPDATE.
        ASSERT_TRUE(s.bind(1, f.item) && s.bind(2, f.uid) && s.bind(3, f.type) && s.bind(4, f.value) &&
                    s.bind(5, f.strength) && s.bind(6, f.excluded) && s.bind(7, f.deleted) && s.bind(8, f.changed) &&
                    s.bind(9, f.expiry) && s.bind(10, f.hash) && s.bind(11, f.initial) && s.bind(12, f.updated) &&
                    s.run());
    }
    // An active item with one password field shaped by `shape`.
    void passwordItem(const std::string& uuid, const std::function<void(Field&)>& shape)
    {
        item({uuid});
        Field f;
        f.item = uuid;
        // Runs after the item id is set and before the insert, so `shape` can change any column,
        // including uid and type.
        shape(f);
        field(f);
    }
    // Builds a further field but does not insert it, so the caller can still adjust it. Uid 2 sets
    // it beside the password's uid 1; a third field of the same item gets its own uid from the
    // caller. Strength -1 is neither weak nor pwned, so an address or a code never adds its item
    // to those groups.
    Field extra(const std::string& uuid, const std::string& type, const std::string& value)
    {
        Field f;
        f.item = uuid;
        f.uid = 2;
        f.type = type;
        f.value = value;
        f.strength = -1;
        return f;
    }

    // The names tell which situation a row stands for, and rows often come in pairs on either side
    // of a limit. The whole set is in the vault for each query, so a row made for one audit must
    // also be considered for the others: the passwords of the breached sites, for example, are old
    // enough for the "old-3y" list.
    void buildVault()
    {
        // Strength.
        passwordItem("weak0", [](Field& f) { f.strength = 0; });
        passwordItem("weak1", [](Field& f) { f.strength = 1; });
        passwordItem("strong", [](Field&) {});
        passwordItem("pwned", [](Field& f) { f.strength = -2; });
        passwordItem("weak-excluded", [](Field& f) {
            f.strength = 0;
            f.excluded = 1;
        });
        // The lists of weak and pwned items skip a range of uids. These four rows mark its edges:
        // 4000 and 4999 are still reported, 4001 and 4998 are not.
        passwordItem("weak-4000", [](Field& f) {
            f.strength = 0;
            f.uid = 4000;
        });
        passwordItem("weak-4001", [](Field& f) {
            f.strength = 0;
            f.uid = 4001;
        });
        passwordItem("pwned-4998", [](Field& f) {
            f.strength = -2;
            f.uid = 4998;
        });
        passwordItem("pwned-4999", [](Field& f) {
            f.strength = -2;
            f.uid = 4999;
        });
        // A weak score alone is not enough: without a value there is no password to report, so
        // this item is expected in no weak list.
        passwordItem("weak-empty", [](Field& f) {
            f.strength = 0;
            f.value = "";
        });
        passwordItem("weak-deleted-field", [](Field& f) {
            f.strength = 1;
            f.deleted = 1;
        });
        // The transaction password of a card counts as a password for the strength audit, whereas
        // the note below has a weak score and is still ignored because of its type.
        passwordItem("weak-cctxn", [](Field& f) {
            f.strength = 1;
            f.type = "ccTxnpassword";
        });
        passwordItem("weak-note", [](Field& f) {
            f.strength = 0;
            f.type = "note";
        });
        // passwordItem creates active items only, so these three are inserted by hand, each with a
        // weak password and exactly one flag set.
        for (const auto& [uuid, state] :
             std::vector<std::pair<std::string, ItemRow>>{{"weak-trashed", {"weak-trashed", 1, 0, 0}},
                                                          {"weak-archived", {"weak-archived", 0, 1, 0}},
                                                          {"weak-gone", {"weak-gone", 0, 0, 1}}}) {
            item(state);
            Field f;
            f.item = uuid;
            f.strength = 0;
            field(f);
        }

        // Age bands.
        passwordItem("age-1096d", [](Field& f) { f.changed = kNow - 1096 * kDay; });
        passwordItem("age-1095d", [](Field& f) { f.changed = kNow - 1095 * kDay; });
        passwordItem("age-never", [](Field& f) { f.changed = 0; });
        passwordItem("age-2y", [](Field& f) { f.changed = kNow - 730 * kDay; });
        passwordItem("age-365d", [](Field& f) { f.changed = kNow - 365 * kDay; });
        passwordItem("age-200d", [](Field& f) { f.changed = kNow - 200 * kDay; });
        passwordItem("age-180d", [](Field& f) { f.changed = kNow - 180 * kDay; });
        passwordItem("age-100d", [](Field& f) { f.changed = kNow - 100 * kDay; });
        passwordItem("age-89d", [](Field& f) { f.changed = kNow - 89 * kDay; });
        passwordItem("age-excluded", [](Field& f) {
            f.changed = kNow - 2000 * kDay;
            f.excluded = 1;
        });

        // Expiry: the moment is value_updated_at + expiry.
        auto expiresAt = [](int64_t moment) { return [moment](Field& f) { f.expiry = moment - f.changed; }; };
        passwordItem("expired", expiresAt(kNow - 10));
        passwordItem("expired-now", expiresAt(kNow));
        // Expires at the same moment as "expired", ten seconds before kNow, so the exclusion flag
        // is the only reason it is missing from the list.
        passwordItem("expired-excluded", [](Field& f) {
            f.expiry = kDay - 10;
            f.excluded = 1;
        });
        passwordItem("expires-today", expiresAt(kNow + 3600));
        // Exactly on the edge, where both neighbouring spans include it; one second later, in the
        // next row, only the week span does.
        passwordItem("expires-end-of-tomorrow", expiresAt(kNow + 2 * kDay));
        passwordItem("expires-after-tomorrow", expiresAt(kNow + 2 * kDay + 1));
        passwordItem("expires-in-6d", expiresAt(kNow + 6 * kDay));
        passwordItem("expires-end-of-week", expiresAt(kNow + 7 * kDay));
        passwordItem("expires-later", expiresAt(kNow + 7 * kDay + 1));
        // Falls in the same hour as "expires-today" but has a uid inside the skipped range. The
        // expiring lists leave it out, while the per-item question and the list of expired items
        // do see it.
        passwordItem("expires-reserved", [&](Field& f) {
            expiresAt(kNow + 3600)(f);
            f.uid = 4500;
        });

        // Card dates.
        for (const auto& [uuid, dates] :
             std::vector<std::pair<std::string, std::vector<std::string>>>{{"card-expired", {"12/2023"}},
                                                                           {"card-current", {"01/24"}},
                                                                           {"card-twice", {"11/23", " 10/2023 "}},
                                                                           {"card-unreadable", {"Dec 2020"}}}) {
            item({uuid});
            // Numbered anew for each card, so that several dates of one item get different uids.
            int uid = 10;
            for (const std::string& date : dates) {
                Field f = extra(uuid, "ccExpiry", date);
                f.uid = uid++;
                field(f);
            }
        }
        item({"card-trashed", 1});
        field(extra("card-trashed", "ccExpiry", "01/2020"));

        // Breached sites: a password last changed before the site's latest breach.
        passwordItem("breached", [](Field& f) { f.changed = 1599999999; });
        // The subdomain and the capitals must not prevent a match with the listed example.co.uk.
        field(extra("breached", "url", "https://login.EXAMPLE.co.uk/x"));
        passwordItem("breached-same-second", [](Field& f) { f.changed = 1600000000; });
        field(extra("breached-same-second", "url", "https://example.co.uk"));
        // Newer than the listing of 1500000000 but older than that of 1650000000. Comparing with
        // the first listing alone would miss it.
        passwordItem("breached-latest-listing", [](Field& f) { f.changed = 1600000000; });
        field(extra("breached-latest-listing", "url", "twice.example"));
        passwordItem("breached-port", [](Field& f) { f.changed = 1500000000; });
        field(extra("breached-port", "url", "https://shop.example:8443/cart"));
        // Has an old date and a breached address but no password value, so there is nothing to
        // warn about. The address still counts for the two-factor lists.
        passwordItem("breached-empty-password", [](Field& f) {
            f.changed = 1000;
            f.value = "";
        });
        field(extra("breached-empty-password", "url", "https://example.co.uk"));
        passwordItem("breached-no-url", [](Field& f) {
            f.changed = 1000;
            f.uid = 3;
        });

        // Two-factor sites.
        item({"tfa-site"});
        field(extra("tfa-site", "url", "https://www.example.co.uk/login"));
        item({"tfa-with-totp"});
        field(extra("tfa-with-totp", "url", "https://secure.example"));
        Field totp = extra("tfa-with-totp", "totp", "JBSWY3DPEHPK3PXP");
        totp.uid = 3;
        field(totp);
        item({"tfa-deleted-totp"});
        field(extra("tfa-deleted-totp", "url", "secure.example"));
        // The item remains in the list of two-factor sites but is not expected among those to set
        // up; the same goes for the other active items at secure.example.
        Field deletedTotp = extra("tfa-deleted-totp", "totp", "JBSWY3DPEHPK3PXP");
        deletedTotp.uid = 3;
        deletedTotp.deleted = 1;
        field(deletedTotp);
        item({"tfa-marked"});
        field(extra("tfa-marked", "url", "secure.example"));
        Field marker = extra("tfa-marked", ".twoFA", "");
        marker.uid = 3;
        field(marker);
        item({"tfa-trashed", 1});
        field(extra("tfa-trashed", "url", "https://secure.example"));

        // Identical-password index: only fields with hash and initial take part.
        passwordItem("dup-a", [](Field& f) {
            f.hash = "h1";
            f.initial = "pa";
        });
        passwordItem("dup-b", [](Field& f) {
            f.hash = "h1";
            f.initial = "pa";
        });
        passwordItem("dup-cc", [](Field& f) {
            f.hash = "h2";
            f.initial = "12";
            f.type = "ccTxnpassword";
        });
        // This row and the next carry the same hash as "dup-a" and are left out for one reason
        // each, the exclusion flag and the uid.
        passwordItem("dup-excluded", [](Field& f) {
            f.hash = "h1";
            f.initial = "pa";
            f.excluded = 1;
        });
        passwordItem("dup-reserved", [](Field& f) {
            f.hash = "h1";
            f.initial = "pa";
            f.uid = 4001;
        });
        passwordItem("dup-no-initial", [](Field& f) { f.hash = "h1"; });

        // Changed since the last index refresh.
        passwordItem("changed-field", [](Field& f) { f.updated = kNow; });
    }

    // Uses a clock that stands still at kNow. Tests that need time to move build their own
    // inspector with a clock reading a local variable.
    SecurityInspector inspector()
    {
        return SecurityInspector(vault_.get(), [] { return kNow; });
    }

    // A member, so it stays open for the whole test: the inspectors and statements work on its raw
    // pointer.
    AuditTest::Database vault_;
    AuditTest::Database settingsDb_;
};

using Texts = std::vector<std::string>;

// Takes the list by value and sorts the copy, which lets the tests compare results whose order is
// not part of the check. Repeated entries are kept.
Texts sorted(Texts list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Works for maps with different value types, since only the keys are used. Sorting makes the
// result independent of the order in which the map is walked.
template <typename Map>
Texts keys(const Map& map)
{
    Texts out;
    for (const auto& entry : map)
        out.push_back(entry.first);
    return sorted(out);
}

// Flattens a map of sets into one "item text" line per pair, so an item with two matching sites
// gives two lines.
Texts pairs(const SecurityInspector::TextSetMap& map)
{
    Texts out;
    for (const auto& [item, texts] : map) {
        for (const std::string& t : texts)
            out.push_back(item + " " + t);
    }
    return sorted(out);
}

// A table of queries with their full expected lists. Since whole lists are compared, an item that
// wrongly appears fails the test just as a missing one does.
TEST_F(AuditFixture, EveryAuditQueryAnswersFromTheVault)
{
    SecurityInspector audit = inspector();
    // The lambdas hold `audit` by reference and run only in the loop at the end, while the
    // inspector is still alive. `query` names the failing case in the output.
    struct Case {
        const char* query;
        std::function<Texts()> run;
        Texts expected;
    };
    // The breached rows belong here because of their change times: 1600000000 lies about 1204 days
    // before kNow, beyond the limit of 1095. "breached-empty-password" is older still but has no
    // value.
    const Texts oldest = {
        "age-1095d",       "age-1096d",     "age-never",           "breached", "breached-latest-listing",
        "breached-no-url", "breached-port", "breached-same-second"};
    const Case cases[] = {
        {"weak", [&] { return keys(audit.getWeakItemUUIDs()); }, {"weak-4000", "weak-cctxn", "weak0", "weak1"}},
        {"weak scores",
         [&] {
             Texts out;
             for (const auto& [uuid, score] : audit.getWeakItemUUIDs())
                 out.push_back(uuid + "=" + std::to_string(score));
             return sorted(out);
         },
         {"weak-4000=0", "weak-cctxn=1", "weak0=0", "weak1=1"}},
        {"weak count", [&] { return Texts{std::to_string(audit.getWeakPasswordCount())}; }, {"4"}},
        {"pwned", [&] { return sorted(audit.getPwnedItemUUIDs()); }, {"pwned", "pwned-4999"}},
        {"pwned count", [&] { return Texts{std::to_string(audit.getPwnedPasswordCount())}; }, {"2"}},
        {"excluded",
         [&] { return sorted(audit.getExcludedItemUUIDs()); },
         {"age-excluded", "dup-excluded", "expired-excluded", "weak-excluded"}},
        {"expired", [&] { return sorted(audit.getExpiredItemUUIDs()); }, {"expired", "expired-now"}},
        {"expired cards",
         [&] { return sorted(audit.getExpiredCreditCardItemUUIDs()); },
         {"card-expired", "card-twice", "card-twice"}},
        {"expire-tomorrow",
         [&] { return sorted(audit.getExpiringItemUUIDs("expire-tomorrow")); },
         {"expired-now", "expires-end-of-tomorrow", "expires-today"}},
        {"expire-week",
         [&] { return sorted(audit.getExpiringItemUUIDs("expire-week")); },
         {"expires-after-tomorrow", "expires-end-of-tomorrow", "expires-end-of-week", "expires-in-6d"}},
        {"expiring-soon",
         [&] { return sorted(audit.getExpiringItemUUIDs("expiring-soon")); },
         {"expired-now", "expires-after-tomorrow", "expires-end-of-tomorrow", "expires-end-of-week", "expires-in-6d",
          "expires-today"}},
        {"expiring, unknown filter", [&] { return sorted(audit.getExpiringItemUUIDs("expired")); }, {"expired-now"}},
        {"old-3y", [&] { return sorted(audit.getOldItemUUIDs("old-3y", kNow)); }, oldest},
        {"old-1y-3y", [&] { return sorted(audit.getOldItemUUIDs("old-1y-3y", kNow)); }, {"age-2y", "age-365d"}},
        {"old-6m-12m", [&] { return sorted(audit.getOldItemUUIDs("old-6m-12m", kNow)); }, {"age-180d", "age-200d"}},
        {"old-3m-6m", [&] { return sorted(audit.getOldItemUUIDs("old-3m-6m", kNow)); }, {"age-100d"}},
        {"old, unknown filter", [&] { return audit.getOldItemUUIDs("old-10y", kNow); }, {}},
        {"changed since", [&] { return audit.getNewerPasswordsItemUUIDs(kNow - 1); }, {"changed-field"}},
        {"identical",
         [&] {
             // Fields are written out in full, so the vault id given to the call and the stored
             // uid, hash and initial are checked as well. The empty item list means no
             // restriction.
             Texts out;
             for (const AuditPasswordField& f : audit.getDuplicatePasswordFields("v-1", {}))
                 out.push_back(f.vaultUuid + " " + f.itemUuid + " " + std::to_string(f.fieldUid) + " " + f.hash + " " +
                               f.initial);
             return sorted(out);
         },
         {"v-1 dup-a 1 h1 pa", "v-1 dup-b 1 h1 pa", "v-1 dup-cc 1 h2 12"}},
        {"identical, listed items",
         [&] {
             // With a list, only the named items are searched. The unknown id "x" adds nothing and
             // causes no failure.
             Texts out;
             for (const AuditPasswordField& f : audit.getDuplicatePasswordFields("v-1", {"dup-b", "dup-cc", "x"}))
                 out.push_back(f.itemUuid);
             return sorted(out);
         },
         {"dup-b", "dup-cc"}},
        {"urls",
         [&] { return pairs(audit.getURLListForAudit()); },
         {"breached https://login.example.co.uk/x", "breached-empty-password https://example.co.uk",
          "breached-latest-listing twice.example", "breached-port https://shop.example:8443/cart",
          "breached-same-second https://example.co.uk", "tfa-deleted-totp secure.example", "tfa-marked secure.example",
          "tfa-site https://www.example.co.uk/login", "tfa-with-totp https://secure.example"}},
        {"breached",
         [&] { return pairs(audit.getBreachedItemsAndDomains()); },
         {"breached example.co.uk", "breached-latest-listing twice.example", "breached-port shop.example:8443"}},
        {"two-factor sites",
         [&] { return keys(audit.getTwoFAItemsAndDomains()); },
         {"breached", "breached-empty-password", "breached-same-second", "tfa-deleted-totp", "tfa-marked", "tfa-site",
          "tfa-with-totp"}},
        {"two-factor to set up",
         [&] { return sorted(audit.getTwoFASupportedItemUUIDS()); },
         {"breached", "breached-empty-password", "breached-same-second", "tfa-site"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.query;
}

// The one-pass tally against each group's own query, the slower reference.
TEST_F(AuditFixture, TheTallyHoldsWhatEachGroupsQueryFinds)
{
    // Values the queries compare as NULL, and one-time codes in each state.
    item({"totp-set"});
    field(extra("totp-set", "totp", "JBSWY3DPEHPK3PXP"));
    item({"totp-empty"});
    field(extra("totp-empty", "totp", ""));
    item({"totp-trashed", 1});
    field(extra("totp-trashed", "totp", "JBSWY3DPEHPK3PXP"));
    passwordItem("null-times", [](Field& f) { f.strength = 0; });
    // Set after the insert, because the helper always binds numbers. In SQL a comparison with NULL
    // is not true, so code that reads NULL as 0 and then compares could put these items in groups
    // the queries leave out.
    AuditTest::exec(vault_.get(), "UPDATE itemfield SET value_updated_at = NULL, expiry = NULL, strength = NULL "
                                  "WHERE item_uuid = 'null-times'");
    passwordItem("null-dated", [](Field& f) { f.changed = 1000; });
    field(extra("null-dated", "url", "https://example.co.uk"));
    AuditTest::exec(vault_.get(), "UPDATE itemfield SET value_updated_at = NULL WHERE item_uuid = 'null-dated' "
                                  "AND type = 'password'");

    // Read without any filter, so trashed, archived and deleted items are asked about too. The
    // tally must deny them, not just count the right number.
    Texts everyItem;
    db::Statement all(vault_.get(), "SELECT uuid FROM item");
    while (all.step() == db::Statement::Step::Row)
        everyItem.push_back(all.text(0));

    SecurityInspector audit = inspector();
    const Texts oldNames = {"old-3y", "old-1y-3y", "old-6m-12m", "old-3m-6m", "old-10y"};
    const Texts expiringNames = {"expire-tomorrow", "expire-week", "expiring-soon", "expired"};
    // The position in this list is the only link between a band and its name: the old bands come
    // first, then the expiring ones. Index 5 is therefore "expire-tomorrow" and index 6
    // "expire-week".
    std::vector<AuditBand> bands;
    for (const std::string& name : oldNames)
        bands.push_back(SecurityInspector::oldBand(name, kNow));
    for (const std::string& name : expiringNames)
        bands.push_back(audit.expiringBand(name));
    const AuditTally tally = audit.tally(bands);

    // Turns the tally's yes-or-no answers back into a sorted list, so that a difference shows the
    // item ids concerned.
    auto members = [&](const std::function<bool(const std::string&)>& in) {
        Texts out;
        for (const std::string& uuid : everyItem)
            if (in(uuid))
                out.push_back(uuid);
        return sorted(out);
    };
    // A query may return an item once per matching field, as "card-twice" shows, while the tally
    // holds each item once. Repeats are removed before lists and counts are compared.
    auto unique = [](Texts list) {
        list = sorted(list);
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return list;
    };
    ItemManager items(vault_.get(), "v-1");
    const std::pair<AuditTally::Group, Texts> groups[] = {
        {AuditTally::Weak, keys(audit.getWeakItemUUIDs())},
        {AuditTally::Pwned, sorted(audit.getPwnedItemUUIDs())},
        {AuditTally::Excluded, sorted(audit.getExcludedItemUUIDs())},
        {AuditTally::Expired, audit.getExpiredItemAndCardUUIDs()},
        {AuditTally::Totp, sorted(items.getTotpItemUUIDs())},
        {AuditTally::TwoFA, sorted(audit.getTwoFASupportedItemUUIDS())},
        {AuditTally::Breached, keys(audit.getBreachedItemsAndDomains())},
    };
    for (const auto& [group, expected] : groups) {
        // Two empty lists would be equal and prove nothing, so each group must have at least one
        // member in the fixture.
        EXPECT_FALSE(expected.empty()) << "group " << group << " needs members in the fixture";
        EXPECT_EQ(members([&](const std::string& u) { return tally.in(u, group); }), unique(expected))
            << "group " << group;
        EXPECT_EQ(tally.count(group), static_cast<int32_t>(unique(expected).size())) << "group " << group;
    }
    // No item here has more than one weak password, pwned password or one-time code, so counting
    // fields and counting items gives the same number.
    EXPECT_EQ(tally.count(AuditTally::Weak), audit.getWeakPasswordCount());
    EXPECT_EQ(tally.count(AuditTally::Pwned), audit.getPwnedPasswordCount());
    EXPECT_EQ(tally.count(AuditTally::Totp), items.getTotpItemsCount());
    for (size_t i = 0; i < bands.size(); ++i) {
        const bool old = i < oldNames.size();
        const std::string& name = old ? oldNames[i] : expiringNames[i - oldNames.size()];
        const Texts expected = unique(old ? audit.getOldItemUUIDs(name, kNow) : audit.getExpiringItemUUIDs(name));
        EXPECT_EQ(members([&](const std::string& u) { return tally.inBand(u, i); }), expected) << name;
        EXPECT_EQ(tally.bandCount(i), static_cast<int32_t>(expected.size())) << name;
    }
}

// The lists read from the tally's fields against the queries they replace in
// the item lists: the same items, scores and remaining days.
TEST_F(AuditFixture, TheListsFromTheTallyHoldWhatTheQueriesFind)
{
    // Two weak passwords of different scores, written out of their order.
    passwordItem("weak-twice", [](Field& f) {
        f.uid = 2;
        f.strength = 0;
    });
    Field first = extra("weak-twice", "password", "other");
    first.uid = 1;
    first.strength = 1;
    field(first);
    // Expiring passwords beside others of the same item, one not audited.
    passwordItem("expires-twice", [](Field& f) { f.expiry = kNow + 3 * kDay - f.changed; });
    Field sooner = extra("expires-twice", "password", "sooner");
    sooner.uid = 2;
    sooner.expiry = kNow + kDay - sooner.changed;
    field(sooner);
    Field reserved = extra("expires-twice", "password", "reserved");
    reserved.uid = 4100;
    reserved.expiry = kNow - sooner.changed;
    field(reserved);
    item({"expires-trashed", 1});
    Field trashed = extra("expires-trashed", "password", "gone");
    trashed.expiry = kDay;
    field(trashed);
    // No change time: the remaining days count from the expiry alone.
    passwordItem("expiry-without-change", [](Field& f) { f.expiry = kNow + 5 * kDay; });
    passwordItem("null-times", [](Field& f) { f.expiry = kDay; });
    AuditTest::exec(vault_.get(), "UPDATE itemfield SET value_updated_at = NULL WHERE item_uuid IN "
                                  "('expiry-without-change', 'null-times')");
    AuditTest::exec(vault_.get(), "UPDATE itemfield SET expiry = NULL WHERE item_uuid = 'null-times'");

    SecurityInspector audit = inspector();
    Texts scores;
    for (const auto& [uuid, score] : audit.getWeakItemUUIDs())
        scores.push_back(uuid + "=" + std::to_string(score));
    Texts tallied;
    for (const auto& [uuid, score] : audit.weakItemsOfTally())
        tallied.push_back(uuid + "=" + std::to_string(score));
    // Only the query's list is sorted here. The tally's list is compared as it comes and must
    // therefore already be in order.
    EXPECT_EQ(tallied, sorted(scores)) << "in uuid order";
    EXPECT_NE(std::find(tallied.begin(), tallied.end(), "weak-twice=0"), tallied.end()) << "the later field's score";

    for (const char* band : {"expire-tomorrow", "expire-week", "expiring-soon", "expired"})
        EXPECT_EQ(audit.expiringItemsOfTally(band), sorted(audit.getExpiringItemUUIDs(band))) << band;

    // Leaves out the trashed item so that both maps can be compared on the rest. The last check of
    // this test then requires that the tally's own map does not contain it.
    auto daysOf = [](const SecurityInspector::DaysMap& map) {
        Texts out;
        for (const auto& [uuid, days] : map)
            if (uuid != "expires-trashed")
                out.push_back(uuid + "=" + std::to_string(days));
        return sorted(out);
    };
    const Texts days = daysOf(audit.expiringRemainingDaysOfTally());
    EXPECT_EQ(days, daysOf(audit.getExpiringRemainingDaysOfItems()));
    // The 0 of "expires-twice" comes from the field with uid 4100, which expires at kNow; the
    // other two would give 1 and 3. Remaining days thus take the skipped uids into account, unlike
    // the expiring lists.
    for (const char* expected : {"expires-twice=0", "expiry-without-change=5", "expires-today=0", "expires-in-6d=6"})
        EXPECT_NE(std::find(days.begin(), days.end(), expected), days.end()) << expected;
    EXPECT_EQ(audit.expiringRemainingDaysOfTally().count("expires-trashed"), 0u) << "active items only";
}

// Callback for sqlite3_trace_v2. For a statement event SQLite passes the context pointer first and
// then the prepared statement. sqlite3_sql gives the text with its placeholders, which is enough
// to see the tables it names, and the vector stores a copy of it.
int recordStatement(unsigned, void* texts, void* statement, void*)
{
    static_cast<std::vector<std::string>*>(texts)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
}

// The breach check reads what the tally reads of the fields: an item is dated
// by its oldest "password" field with a value, matched on each of its live
// addresses; and the tally after it reads nothing again.
TEST_F(AuditFixture, BreachesComeFromTheTallysFields)
{
    // The newer password was changed after the breach of 1600000000 and the older one before it.
    // Dating the item by its newest password would leave it out.
    passwordItem("oldest-of-two", [](Field& f) { f.changed = 1700000000; });
    Field older = extra("oldest-of-two", "password", "older");
    older.uid = 3;
    older.changed = 1500000000;
    field(older);
    field(extra("oldest-of-two", "url", "https://example.co.uk"));
    passwordItem("other-password-type", [](Field& f) {
        f.type = "ccTxnpassword";
        f.changed = 1000;
    });
    field(extra("other-password-type", "url", "https://example.co.uk"));
    passwordItem("deleted-password", [](Field& f) {
        f.deleted = 1;
        f.changed = 1000;
    });
    field(extra("deleted-password", "url", "https://example.co.uk"));
    // Neither a change time of 0 nor a missing one counts as older than the breach, so this item
    // and "null-dated" are not expected.
    passwordItem("changed-at-zero", [](Field& f) { f.changed = 0; });
    field(extra("changed-at-zero", "url", "https://example.co.uk"));
    passwordItem("null-dated", [](Field&) {});
    field(extra("null-dated", "url", "https://example.co.uk"));
    AuditTest::exec(vault_.get(), "UPDATE itemfield SET value_updated_at = NULL WHERE item_uuid = 'null-dated'");
    // Both live addresses must be reported separately, and the deleted third one not at all,
    // although this password is older than each of the breaches.
    passwordItem("two-sites", [](Field& f) { f.changed = 1000; });
    field(extra("two-sites", "url", "https://EXAMPLE.co.uk/a"));
    Field shop = extra("two-sites", "url", "https://shop.example:8443/");
    shop.uid = 3;
    field(shop);
    Field gone = extra("two-sites", "url", "twice.example");
    gone.uid = 4;
    gone.deleted = 1;
    field(gone);
    item({"trashed-breached", 1});
    Field trashed = extra("trashed-breached", "password", "p");
    trashed.uid = 1;
    trashed.changed = 1000;
    field(trashed);
    field(extra("trashed-breached", "url", "https://example.co.uk"));

    const Texts expected = {"breached example.co.uk",          "breached-latest-listing twice.example",
                            "breached-port shop.example:8443", "oldest-of-two example.co.uk",
                            "two-sites example.co.uk",         "two-sites shop.example:8443"};
    SecurityInspector audit = inspector();
    // This call reads the fields for the first time, so what follows can check that they are
    // reused.
    EXPECT_EQ(pairs(audit.getBreachedItemsAndDomains()), expected);
    // As the breach alert matches them, without the vault's lock.
    const std::shared_ptr<const AuditFacts> facts = audit.sharedAuditFacts();
    ASSERT_TRUE(facts);
    AuditSites sites(true, false);
    EXPECT_EQ(pairs(SecurityInspector::matchBreaches(sites, *facts)), expected);

    Texts statements;
    // Tracing starts after the fields were read and ends before `statements` goes out of scope,
    // since SQLite keeps the pointer to it. Other tables may still be read; only statements naming
    // itemfield fail the check.
    sqlite3_trace_v2(vault_.get(), SQLITE_TRACE_STMT, recordStatement, &statements);
    const AuditTally tally = audit.tally({});
    sqlite3_trace_v2(vault_.get(), 0, nullptr, nullptr);
    for (const std::string& sql : statements)
        EXPECT_EQ(sql.find("itemfield"), std::string::npos) << sql;
    // Six pairs but five items, because "two-sites" matches two domains.
    EXPECT_EQ(tally.count(AuditTally::Breached), 5);
    EXPECT_EQ(audit.sharedAuditFacts(), facts);
    AuditTest::exec(vault_.get(), "UPDATE item SET trashed = 1 WHERE uuid = 'two-sites'");
    // Compares pointers: the same object means nothing was read again. As `facts` still holds the
    // old object, a new one cannot have the same address.
    EXPECT_NE(audit.sharedAuditFacts(), facts); // read again after the change
    EXPECT_EQ(audit.getBreachedItemsAndDomains().count("two-sites"), 0u);
}

// These questions take one item id and do not follow the same rule on uids as the lists, so the
// two must not be swapped for one another. Excluded, trashed and empty passwords are ignored in
// both.
TEST_F(AuditFixture, PerItemQuestions)
{
    SecurityInspector audit = inspector();
    struct Case {
        const char* item;
        bool weak;
        bool pwned;
        // Whole days left, rounded down: 3600 seconds give 0 and 172800 give 2. The value -1
        // stands for an expired password, one without expiry and an unknown item alike.
        int32_t remainingDays;
    };
    const Case cases[] = {
        {"weak0", true, false, -1},
        {"weak-4001", true, false, -1}, // the per-item questions look at every uid
        {"weak-excluded", false, false, -1},
        {"weak-trashed", false, false, -1},
        {"weak-empty", false, false, -1},
        {"pwned", false, true, -1},
        {"pwned-4998", false, true, -1},
        {"strong", false, false, -1},
        {"expires-today", false, false, 0},
        {"expires-end-of-tomorrow", false, false, 2},
        {"expires-in-6d", false, false, 6},
        {"expired", false, false, -1},
        {"expires-reserved", false, false, 0},
        {"no-such-item", false, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(audit.isItemWeak(c.item), c.weak) << c.item;
        EXPECT_EQ(audit.isItemPwned(c.item), c.pwned) << c.item;
        EXPECT_EQ(audit.getExpiringRemainingDays(c.item), c.remainingDays) << c.item;
    }
}

TEST_F(AuditFixture, AnswersFollowTheClock)
{
    int64_t now = kNow;
    // The clock captures `now` by reference, so an assignment to the variable moves the time for
    // the inspector that already exists.
    SecurityInspector audit(vault_.get(), [&now] { return now; });
    // 12/2023 ends at 2023-12-31 23:59:59: one second earlier the card is still valid.
    now = kNow - 1;
    EXPECT_EQ(sorted(audit.getExpiredCreditCardItemUUIDs()), (Texts{"card-twice", "card-twice"}));
    now = kNow + 2 * kDay;
    // The moment is kNow + 6 days and the clock stands at kNow + 2 days, which leaves four.
    EXPECT_EQ(audit.getExpiringRemainingDays("expires-in-6d"), 4);
    EXPECT_EQ(audit.getExpiringRemainingDays("expires-today"), -1); // expired the day before
    // A password whose moment equals the present already counts as expired, as
    // "expires-end-of-tomorrow" shows; the one a second later is absent. The uid of
    // "expires-reserved" does not keep it out of this list.
    EXPECT_EQ(sorted(audit.getExpiredItemUUIDs()),
              (Texts{"expired", "expired-now", "expires-end-of-tomorrow", "expires-reserved", "expires-today"}));
}

// The tally keeps what it read of the fields: the clock moves its answers
// without a new read, a change of the database brings one.
TEST_F(AuditFixture, TheTallyFollowsTheClockAndEveryChange)
{
    int64_t now = kNow - 1;
    SecurityInspector audit(vault_.get(), [&now] { return now; });
    const std::vector<AuditBand> none;
    // One second before midnight 12/2023 is still valid, and the next check shows that older cards
    // are already reported. After the step to kNow the same inspector must give a new answer
    // although the database has not changed.
    EXPECT_FALSE(audit.tally(none).in("card-expired", AuditTally::Expired));
    EXPECT_TRUE(audit.tally(none).in("card-twice", AuditTally::Expired));
    now = kNow;
    EXPECT_TRUE(audit.tally(none).in("card-expired", AuditTally::Expired));
    // Taken as a starting point, so the test does not depend on how many weak items the fixture
    // holds.
    const int32_t weak = audit.tally(none).count(AuditTally::Weak);
    EXPECT_FALSE(audit.tally(none).in("strong", AuditTally::Weak));

    AuditTest::exec(vault_.get(), "UPDATE itemfield SET strength = 1 WHERE item_uuid = 'strong'");
    EXPECT_TRUE(audit.tally(none).in("strong", AuditTally::Weak));
    EXPECT_EQ(audit.tally(none).count(AuditTally::Weak), weak + 1);
    // This change touches only the item table, so watching the fields alone would not be enough to
    // keep the tally right.
    AuditTest::exec(vault_.get(), "UPDATE item SET trashed = 1 WHERE uuid = 'strong'");
    EXPECT_FALSE(audit.tally(none).in("strong", AuditTally::Weak));
    EXPECT_EQ(audit.tally(none).count(AuditTally::Weak), weak);
}

TEST_F(AuditFixture, FailuresGiveEmptyAnswers)
{
    // The item table stays, so the audits fail at the fields and not at the start. Each answer
    // must then be the empty one of its type, without an exception; for remaining days that is -1,
    // the same as for a password that does not expire.
    AuditTest::exec(vault_.get(), "DROP TABLE itemfield");
    SecurityInspector audit = inspector();
    EXPECT_TRUE(audit.getWeakItemUUIDs().empty());
    EXPECT_EQ(audit.getWeakPasswordCount(), 0);
    EXPECT_FALSE(audit.isItemWeak("weak0"));
    EXPECT_EQ(audit.getExpiringRemainingDays("expires-today"), -1);
    EXPECT_TRUE(audit.getBreachedItemsAndDomains().empty());
    EXPECT_TRUE(audit.getTwoFASupportedItemUUIDS().empty());
    EXPECT_TRUE(audit.getDuplicatePasswordFields("v-1", {"dup-a"}).empty());
    // A requested band must keep its index even when nothing could be read, so that asking for
    // band 0 gives a count of 0.
    const AuditTally tally = audit.tally({SecurityInspector::oldBand("old-3y", kNow)});
    EXPECT_EQ(tally.count(AuditTally::Weak), 0);
    EXPECT_EQ(tally.bandCount(0), 0);
}

TEST_F(AuditFixture, ManyListedItemsAreBoundInChunks)
{
    // SQLite limits how many values one statement can bind, so a long list has to be split. The
    // only existing id comes last, after 2500 unknown ones: it is found only if the final chunk is
    // searched too, and exactly one result shows that no chunk repeats it.
    Texts many;
    for (int i = 0; i < 2500; ++i)
        many.push_back("missing-" + std::to_string(i));
    many.push_back("dup-a");
    EXPECT_EQ(inspector().getDuplicatePasswordFields("v-1", many).size(), 1u);
}

} // namespace
