// Counts, summaries, changes since a time and the audit queues of the item store.
#include "../support/NumberedUuid.h"
#include "VaultTestSupport.h"

#include "audit/AuditUtils.h"
#include "audit/PwnedCheckEntry.h"
#include "db/Statement.h"
#include "records/Item.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Kelvra;
using namespace VaultTest;

namespace {

using TestSupport::uuidN;

// Takes the list by value, so the caller's vector keeps its order. Tests sort both sides where the
// store's row order is not part of what is being checked.
std::vector<std::string> sorted(std::vector<std::string> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Every test starts with a newly created vault in its own temporary folder, so counts and update
// times begin from nothing.
class ItemSummary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are opened before the vault exists, and TearDown closes them only after the
        // vault has been destroyed. Keep that order when adding to either method.
        openSecureSettings(dir.path());
        vault = std::make_unique<Vault>(dir.path(), "vault", "primary");
        ASSERT_TRUE(vault->create("Main", "vault/v2", *secure("pw"), "", nullptr, 2, "aes-256-cbc", "pbkdf2"));
        // A plain pointer obtained from the vault: the fixture never deletes it, and it must not
        // be used once TearDown has reset the vault.
        items = vault->itemManager();
        ASSERT_TRUE(items);
    }
    void TearDown() override
    {
        vault.reset();
        closeSecureSettings();
    }
    // A fatal assertion in a void helper returns from the helper only. The failure is recorded,
    // but the calling test carries on with its next line.
    void exec(const std::string& sql) { ASSERT_TRUE(db::exec(vault->connection(), sql)) << sql; }
    // A login item (username uid 1, url uid 2, password uid 3), then `sql` run on its row.
    void add(int n, const std::string& title, const std::string& itemSql = "")
    {
        // The number gives each item its own credentials: add(4, ...) stores "user4" and "pass4",
        // and the Argon test relies on that to recompute hashes.
        ASSERT_TRUE(
            items->addItem(*makeLogin(uuidN(n), title, "user" + std::to_string(n), "pass" + std::to_string(n))));
        // The assignments run after addItem, so they override whatever it stored, including
        // columns such as created_at and updated_at. Text is pasted in unescaped, so a quote
        // inside a value must be doubled by the caller.
        if (!itemSql.empty())
            exec("update item set " + itemSql + " where uuid='" + uuidN(n) + "'");
    }
    // Addresses the field by its current uid. An update that matches no row still succeeds, so a
    // wrong number or uid changes nothing and raises no failure here.
    void setField(int n, int uid, const std::string& assignments)
    {
        exec("update itemfield set " + assignments + " where item_uuid='" + uuidN(n) +
             "' and item_field_uid=" + std::to_string(uid));
    }

    // Declared before the vault so that it is destroyed after it: members go in reverse order.
    TempDir dir;
    std::unique_ptr<Vault> vault;
    ItemManager* items = nullptr;
};

} // namespace

// Each item carries a different state or mix of states, so a count that ignores one flag, or tests
// it wrongly, comes out with a different number.
TEST_F(ItemSummary, CountsFollowTheItemStates)
{
    add(1, "active");
    add(2, "favourite", "favorite=1");
    add(3, "archived", "archived=1");
    add(4, "trashed", "trashed=1");
    add(5, "trashed and archived", "trashed=1, archived=1");
    add(6, "deleted", "deleted=1");
    // The doubled quote is SQL escaping; the stored category is "it's mine", which the count
    // further down must find when given the plain text.
    add(7, "wearable", "wearable=1, category='it''s mine'");
    add(8, "untitled totp", "title=NULL");
    auto totp = makeLogin(uuidN(9), "with totp", "u", "p");
    addField(*totp, 4, "totp", "JBSWY3DPEHPK3PXP", 4);
    ASSERT_TRUE(items->addItem(*totp));
    // Item 8 was already stored by add(), so its totp field is inserted directly. It gives the
    // totp count an item that has no title.
    exec("insert into itemfield(item_uuid,item_field_uid,type,value,deleted) values('" + uuidN(8) +
         "',4,'totp','JBSWY3DPEHPK3PXP',0)");

    // All the counts are taken while this table is being built, before the first comparison. For
    // "login" the answer is items 1, 2 and 9: the others are archived, trashed, deleted, moved to
    // another category or, like item 8, untitled.
    struct Case {
        const char* name;
        int32_t count;
        int32_t expected;
    } cases[] = {
        {"archived", items->getArchivedItemsCount(), 1},
        {"favourites", items->getFavoriteItemsCount(), 1},
        {"not deleted", items->getItemsCount(), 7},  // 1,2,3,4,5,7,9; the untitled one is not counted by title
        {"active", items->getActiveItemsCount(), 4}, // 1,2,7,9
        {"totp", items->getTotpItemsCount(), 2},     // counted by uuid: the untitled item too
        {"trash", items->getTrashedItemsCount(), 2}, // the trashed and archived one is trash, not archive
        {"wearable", items->getWearableItemsCount(), 1},
        {"category with a quote", items->getItemsCountForCategory("it's mine"), 1},
        {"category login", items->getItemsCountForCategory("login"), 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.count, c.expected) << c.name;

    // The uuid lists do not look at the title, so item 8 appears here although the title-based
    // counts pass over it. Archived item 3 is included; trashed items 4 and 5 and deleted item 6
    // are not.
    EXPECT_EQ(sorted(items->getAllItemUUIDs()), sorted({uuidN(1), uuidN(2), uuidN(3), uuidN(7), uuidN(8), uuidN(9)}));
    EXPECT_EQ(items->getArchivedItemUUIDs(), std::vector<std::string>{uuidN(3)});
    EXPECT_EQ(items->getFavoriteItemUUIDs(1), std::vector<std::string>{uuidN(2)});
    // Zero asks for the items that are not favourites, and again leaves out the archived, trashed
    // and deleted ones.
    EXPECT_EQ(sorted(items->getFavoriteItemUUIDs(0)), sorted({uuidN(1), uuidN(7), uuidN(8), uuidN(9)}));
}

TEST_F(ItemSummary, NotYetCheckedPasswordsCountByFieldAndReservedRange)
{
    // The login's own password field, uid 3, is the first of the fields counted below. The
    // inserted rows then each vary one thing: uid, type spelling, strength, exclusion, an empty
    // value or an earlier lookup time.
    add(1, "a");
    // Fields of the reserved audit range 4001-4998 never count; its edges do.
    exec("insert into itemfield(item_uuid,item_field_uid,type,value,deleted,excluded,strength,pwned_check_time) values"
         "('" +
         uuidN(1) +
         "',4000,'password','x',0,0,1,0),"
         "('" +
         uuidN(1) +
         "',4001,'password','x',0,0,1,0),"
         "('" +
         uuidN(1) +
         "',4998,'password','x',0,0,1,0),"
         "('" +
         uuidN(1) +
         "',4999,'ccTxnpassword','x',0,0,1,0),"
         "('" +
         uuidN(1) +
         "',10,'Password','x',0,0,1,0),"
         "('" +
         uuidN(1) +
         "',11,'password','x',0,0,-2,0),"
         "('" +
         uuidN(1) +
         "',12,'password','x',0,1,1,0),"
         "('" +
         uuidN(1) +
         "',13,'password','',0,0,1,0),"
         "('" +
         uuidN(1) + "',14,'password','x',0,0,1,1700000000)");
    // uid 3 (the login's password), 4000, 4999, 10 ("Password")
    EXPECT_EQ(items->getCountOfNotPwnedItems(false), 4);
    // ...and the one already looked up
    EXPECT_EQ(items->getCountOfNotPwnedItems(true), 5);
    // No field changes here, only the item's state, so the drop from 5 to 0 shows that fields of
    // trashed items are left out.
    exec("update item set trashed=1");
    EXPECT_EQ(items->getCountOfNotPwnedItems(true), 0);
}

// The limit applies to distinct creation times, not to rows. Times 1001 to 1010 are the ten
// oldest, and 1001 is shared by items 1 and 13, so eleven uuids come back. Items 11 and 12 fall
// outside.
TEST_F(ItemSummary, OldestItemsAreTheTenOldestMomentsWhateverTheirState)
{
    for (int n = 1; n <= 12; ++n)
        add(n, "item", "created_at=" + std::to_string(1000 + n));
    // Item 1 stays in the expected list: being deleted does not remove an item from this query.
    exec("update item set deleted=1 where uuid='" + uuidN(1) + "'");
    add(13, "same second as the first", "created_at=1001");

    const auto all = sorted(items->getOldestItemUUIDs(0));
    std::vector<std::string> expected = {uuidN(13)};
    for (int n = 1; n <= 10; ++n)
        expected.push_back(uuidN(n));
    EXPECT_EQ(all, sorted(expected));

    // Bounded by the creation time of the fifth-oldest: the four before it.
    EXPECT_EQ(sorted(items->getOldestItemUUIDs(1005)), sorted({uuidN(1), uuidN(2), uuidN(3), uuidN(4), uuidN(13)}));
}

TEST_F(ItemSummary, AttachmentNamesMatchLiterallyWithoutRegardToCase)
{
    add(1, "one");
    add(2, "two");
    add(3, "trashed", "trashed=1");
    // Item 2 holds one live and one deleted attachment, and item 3 is itself trashed, so the
    // attachment's state and the item's state are tested separately.
    exec("insert into attachment(uuid,item_uuid,name,deleted) values"
         "('a1','" +
         uuidN(1) +
         "','Scan 100%.PDF',0),"
         "('a2','" +
         uuidN(2) +
         "','scan.pdf',0),"
         "('a3','" +
         uuidN(2) +
         "','old.pdf',1),"
         "('a4','" +
         uuidN(3) + "','scan.pdf',0)");
    EXPECT_EQ(sorted(items->getItemUUIDsByAttachmentName("SCAN", 0, 0)), sorted({uuidN(1), uuidN(2)}));
    EXPECT_EQ(items->getItemUUIDsByAttachmentName("100%", 0, 0), std::vector<std::string>{uuidN(1)});
    // As a regular expression "s.n" could match within longer names; here the dot is an ordinary
    // character and finds nothing.
    EXPECT_EQ(items->getItemUUIDsByAttachmentName("s.n", 0, 0), std::vector<std::string>{});
    // Item 2 is live, but the attachment of that name is marked deleted.
    EXPECT_EQ(items->getItemUUIDsByAttachmentName("old", 0, 0), std::vector<std::string>{});
    // With 1 as the second argument only the trashed item is returned, not the live ones with a
    // matching name.
    EXPECT_EQ(items->getItemUUIDsByAttachmentName("scan", 1, 0), std::vector<std::string>{uuidN(3)});
}

TEST_F(ItemSummary, DomainsFaviconsAndPasswordHashes)
{
    auto item = makeLogin(uuidN(1), "mail", "u", "same");
    // fields[1] is the login's url field. Its host and that of the url added next differ only in
    // the subdomain.
    item->fields[1]->setValue("https://mail.example.com/inbox");
    addField(*item, 4, "url", "https://login.example.com", 4);
    addField(*item, 5, "password", "same", 5);
    Icon icon;
    icon.fav = "example.com";
    item->icon = icon;
    ASSERT_TRUE(items->addItem(*item));
    add(2, "no favicon");
    add(3, "trashed", "trashed=1");

    // Both hosts reduce to "example.com", and the list keeps one entry per url field instead of
    // merging equal domains.
    EXPECT_EQ(items->getDomainsForUUID(uuidN(1)), (std::vector<std::string>{"example.com", "example.com"}));
    EXPECT_TRUE(items->getDomainsForUUID(uuidN(3)).empty());
    // Item 2 has no icon and adds no entry, not even an empty string.
    EXPECT_EQ(items->getAllFavIconDomains(0), std::vector<std::string>{"example.com"});
    EXPECT_EQ(items->getFavIconURLsforItems({uuidN(1), uuidN(2)}), std::vector<std::string>{"example.com"});
    EXPECT_TRUE(items->getFavIconURLsforItems({}).empty());
    // Two password fields holding one password give one hash.
    EXPECT_EQ(items->getAllPWHashforItem(uuidN(1)).size(), 1u);
}

TEST_F(ItemSummary, ChangedItemsSummaryNeverCarriesAPassword)
{
    auto card = makeLogin(uuidN(1), "card", "alice", "secret");
    // Retyped before the item is stored. The summary must treat this type as a password too: it
    // may report that one exists, but not its value.
    card->fields[2]->type = "ccTxnpassword";
    addField(*card, 4, "email", "alice@example.com", 0);
    addField(*card, 5, "phone", "555", 5);
    addField(*card, 6, "username", "", 6);
    ASSERT_TRUE(items->addItem(*card));
    // A field typed "Password" is stored in plain: its value must not leak either.
    exec("insert into itemfield(item_uuid,item_field_uid,type,value,deleted,orde) values('" + uuidN(1) +
         "',7,'Password','plain secret',0,7)");
    add(2, "deleted later", "deleted=1");
    add(3, "unchanged");
    // Runs after all the inserts so that every row shares the baseline 500. The next statement
    // then moves only items 1 and 2 to 900, leaving item 3 as the unchanged one.
    exec("update item set meta_updated_at=500, field_updated_at=500, updated_at=500");
    exec("update item set updated_at=900 where uuid in ('" + uuidN(1) + "','" + uuidN(2) + "')");

    const nlohmann::json changed = items->getChangedItemsSince(500);
    ASSERT_EQ(changed.size(), 2u);
    // The order of the two entries is not assumed; the size assertion above makes both indexes
    // valid.
    const auto& first = changed[0]["uuid"] == uuidN(1) ? changed[0] : changed[1];
    const auto& gone = changed[0]["uuid"] == uuidN(1) ? changed[1] : changed[0];
    EXPECT_TRUE(first["isPasswordExists"].get<bool>());
    EXPECT_EQ(first["vault_uuid"], "primary");
    std::vector<std::string> types;
    for (const auto& f : first["fields"])
        types.push_back(f["type"]);
    // Email comes first because it was added with order 0. The phone field, the empty second
    // username and both password-type fields are absent.
    EXPECT_EQ(types, (std::vector<std::string>{"email", "username", "url"}));
    // One search covers both values, since "plain secret" contains "secret".
    EXPECT_EQ(first.dump().find("secret"), std::string::npos);
    EXPECT_EQ(gone["deleted"], 1);
    EXPECT_FALSE(gone["isPasswordExists"].get<bool>());
    // A deleted item is still reported, so that the receiver learns of the deletion, but without
    // any field data.
    EXPECT_FALSE(gone.contains("fields"));

    // The comparison is strict: asking with the newest time, 900, returns nothing, just as item 3
    // at 500 was not returned for 500.
    EXPECT_TRUE(items->getChangedItemsSince(900).empty());
    EXPECT_EQ(sorted(items->getItemUUIDsUpdatedAfter(500)), sorted({uuidN(1), uuidN(2)}));
    EXPECT_EQ(items->getLastItemUpdateTime(), 900);
}

TEST_F(ItemSummary, LastChangeTimesAndWearableChanges)
{
    // With no rows yet, both calls answer 0.
    EXPECT_EQ(items->getLastItemUpdateTime(), 0);
    EXPECT_EQ(items->getLastFieldUpdateTime(""), 0);
    add(1, "a", "wearable=1, meta_updated_at=10, field_updated_at=10, updated_at=10");
    add(2, "b", "wearable=0, meta_updated_at=20, field_updated_at=20, updated_at=20");
    // Gives username, url and password the times 100, 200 and 300 in both items.
    exec("update itemfield set updated_at=item_field_uid*100");
    setField(1, 3, "deleted=1, updated_at=9999");
    // The empty type covers all types. Item 1's deleted password at 9999 is ignored, so item 2's
    // password at 300 is the latest.
    EXPECT_EQ(items->getLastFieldUpdateTime(""), 300);
    EXPECT_EQ(items->getLastFieldUpdateTime("url"), 200);
    // Item 2 changed later, at 20, but is not wearable. The next check shows that a change at
    // exactly the given time is not returned.
    EXPECT_EQ(items->getWearableItemUUIDsUpdatedAfter(5), std::vector<std::string>{uuidN(1)});
    EXPECT_TRUE(items->getWearableItemUUIDsUpdatedAfter(10).empty());
}

TEST_F(ItemSummary, AuditCountsAndHashQueue)
{
    add(1, "weak");
    add(2, "breached");
    add(3, "excluded");
    add(4, "archived", "archived=1");
    add(5, "reserved");
    setField(2, 3, "strength=-2, pwned_check_time=10");
    setField(3, 3, "excluded=1, pwned_check_time=20");
    // Moves item 5's password into the reserved audit range. From here on its uid is 4001, so
    // setField(5, 3, ...) would match no row.
    setField(5, 3, "item_field_uid=4001");

    EXPECT_EQ(items->getNumOfAuditFields(), 2); // items 1 and 2
    EXPECT_EQ(items->getNumOfPwnedFields(), 1);
    // The excluded field's lookup time counts here.
    EXPECT_TRUE(items->isCheckPwnedRunOnce());

    auto queue = items->getUUIDandHashNotPwnedItems(false);
    ASSERT_EQ(queue.size(), 1u);
    // Only item 1 is left: the others are breached, excluded, archived or reserved.
    EXPECT_EQ(queue[0].itemUuid, uuidN(1));
    EXPECT_EQ(queue[0].fieldUid, "3");
    EXPECT_EQ(queue[0].vaultUuid, "primary");
    EXPECT_EQ(queue[0].hash->size(), 40u);
    // A breached field is never queued again, even when looked-up fields are wanted.
    EXPECT_EQ(items->getUUIDandHashNotPwnedItems(true).size(), 1u);

    // Clears the time of every field, the excluded one included, so no lookup is on record any
    // more.
    exec("update itemfield set pwned_check_time=0");
    EXPECT_FALSE(items->isCheckPwnedRunOnce());
}

TEST_F(ItemSummary, ArgonScanSkipsRowsItCannotDecryptAndGoesOn)
{
    add(1, "first");
    add(2, "no key");
    add(3, "tampered");
    add(4, "last");
    // An empty key blob leaves nothing to decrypt item 2's password with.
    exec("update item set key=x'' where uuid='" + uuidN(2) + "'");
    // One changed digit: the tag no longer verifies.
    exec("update itemfield set value=(case substr(value,1,1) when '0' then '1' else '0' end)||substr(value,2) "
         "where item_uuid='" +
         uuidN(3) + "' and type='password'");

    const auto queue = items->getUUIDandArgonHashForNotPwnedItems(false);
    std::vector<std::string> queued;
    for (const auto& entry : queue)
        queued.push_back(entry.itemUuid);
    EXPECT_EQ(sorted(queued), sorted({uuidN(1), uuidN(4)}));
    // The bad rows do not make the call fail as a whole; usable entries are returned and the
    // problem is visible only through lastError().
    EXPECT_EQ(items->lastError(), "field value of type password can not be decrypted.");
    for (const auto& entry : queue) {
        const std::string password = entry.itemUuid == uuidN(1) ? "pass1" : "pass4";
        // The expected hash is computed from the plain password, so a match shows that the scan
        // decrypted the right value. This relies on equal passwords giving equal hashes.
        auto expected = AuditUtils::getArgonHashForPassword(secure(password));
        ASSERT_TRUE(expected);
        EXPECT_EQ(*entry.hash, *expected);
    }
}
