/*
 * Checks how items are stored, read, updated and removed, with the sealing of passwords at the
 * centre. Items go in through the item manager, and the rows are then inspected by SQL, or opened
 * and sealed by a separate peer program, so that the format is not just confirmed by the code that
 * wrote it. Other cases damage the stored data or let triggers refuse a write, and then look at
 * what is returned or left behind. A field is sealed under the key in its item's row, so erasing
 * that key makes the passwords unreadable while the plain fields stay readable.
 */
#include "VaultTestSupport.h"

#include "db/Statement.h"
#include "records/Item.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace Kelvra;
using namespace VaultTest;

namespace {

const std::string kItem = "5e4f3a2b-1c0d-4e9f-8a7b-6c5d4e3f2a1b";
const std::string kOther = "6e4f3a2b-1c0d-4e9f-8a7b-6c5d4e3f2a1c";
// The text names the field's type, so it fits fields of type "password" and not others that are
// sealed as well.
constexpr const char* kCannotDecrypt = "field value of type password can not be decrypted.";

using ItemStore = VaultFixture;

} // namespace

TEST_F(ItemStore, StoredPasswordIsSealedUnderTheItemKeyAndOpensIndependently)
{
    auto item = makeLogin(kItem, "Example", "alice", "abc");
    ASSERT_TRUE(items->addItem(*item));

    // The item's key is a blob of 44 bytes, the length the peer is given below as 88 hex digits.
    // The subtitle is filled from the user name.
    EXPECT_EQ(one("select length(key),subtitle from item where uuid='" + kItem + "'"), "44|alice");
    // The sealed value is hex: three bytes of "abc" make 6 digits and the tag another 32, together
    // 38. The first two characters are kept readable as the initial, and the digest is the SHA-1
    // of the password.
    EXPECT_EQ(one("select length(value),initial,hash,strength>=0,algo_version from itemfield where type='password'"),
              "38|ab|a9993e364706816aba3e25717850c26c9cd0d89d|1|1");
    // A field that is no password is stored as it is. It gets a digest too, but no initial, and
    // its strength is -1, meaning not rated.
    EXPECT_EQ(one("select value,initial,hash,strength,algo_version from itemfield where type='username'"),
              "alice||522b276a356bdf39013dfabea2cd43e141ecc9e8|-1|1");

    const std::string sealed = one("select value from itemfield where type='password'");
    // The peer needs the item's uuid besides the key, so a sealed value belongs to its item. It
    // prints the plain text in hex: 61, 62, 63 for "abc".
    auto opened = peer("open " + sealed + " " + itemKeyHex(kItem) + " " + kItem);
    ASSERT_EQ(opened.status, 0) << opened.out;
    EXPECT_EQ(trimmed(opened.out), "616263");

    auto loaded = items->getItem(kItem);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded->getFieldByUid(3).value, "abc");
    EXPECT_EQ(*loaded->getNote(), "a note");
    EXPECT_EQ(loaded->vaultUuid, "primary");

    // Adding the item also enters its password in the settings store. The one row holds the same
    // digest and initial as the field, and the user name and url are not listed.
    EXPECT_EQ(settingsRows("select vault_uuid,item_uuid,item_field_uid,hash,initial from identical_passwords;"),
              "primary|" + kItem + "|3|a9993e364706816aba3e25717850c26c9cd0d89d|ab");
}

TEST_F(ItemStore, ValueSealedByThePeerIsReadByTheCode)
{
    // The key is fixed and written into the row directly below, so this direction works without
    // addItem: the peer seals, SQL stores and the manager only reads.
    const std::string key = "7f6e5d4c3b2a19080706050403020100f0e0d0c0b0a090807060504030201000aabbccddeeff001122334455";
    auto sealed = peer("seal " + quote("p\xC3\xA4ss word") + " " + key + " " + kItem);
    ASSERT_EQ(sealed.status, 0) << sealed.out;
    ASSERT_TRUE(exec("insert into item(uuid,title,key,template) values('" + kItem + "','Peer',X'" + key + "','x')"));
    // The type merely ends in "password", and the value is still expected to be opened, so such
    // types count as passwords too.
    ASSERT_TRUE(exec("insert into itemfield(item_uuid,item_field_uid,type,value,deleted,orde) values('" + kItem +
                     "',1,'ccTxnpassword','" + trimmed(sealed.out) + "',0,1)"));
    auto loaded = items->getItem(kItem);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded->fields.at(0)->value, "p\xC3\xA4ss word");
}

TEST_F(ItemStore, PasswordThatDoesNotOpenIsAnErrorNotAnEmptyValue)
{
    struct Case {
        const char* name;
        // Each statement damages one thing. Where a digit is replaced, the case expression picks 1
        // for a 0 and 0 for anything else, so the new digit differs from the old one whatever the
        // random key produced.
        std::string sql;
    } cases[] = {
        {"one digit of the ciphertext changed",
         "update itemfield set value=(case substr(value,1,1) when '0' then '1' else '0' end)||substr(value,2) "
         "where item_field_uid=3"},
        {"one digit of the tag changed",
         "update itemfield set value=substr(value,1,length(value)-1)||(case substr(value,-1) when '0' then '1' "
         "else '0' end) where item_field_uid=3"},
        {"cut to the tag", "update itemfield set value=substr(value,-32) where item_field_uid=3"},
        {"another item's key", "update item set key=randomblob(44)"},
        {"the key erased", "update item set key=X''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same uuid, so the rows of the previous one, with their damage, have to
        // go first.
        ASSERT_TRUE(exec("delete from item; delete from itemfield;"));
        auto item = makeLogin(kItem, "Example", "alice", "s3cret!");
        ASSERT_TRUE(items->addItem(*item));
        ASSERT_TRUE(exec(c.sql));
        // One field that does not open makes the whole read fail. Returning the item with an empty
        // password would invite a later save to overwrite the stored one.
        EXPECT_EQ(items->getItem(kItem), nullptr);
        EXPECT_EQ(items->lastError(), kCannotDecrypt);
        EXPECT_EQ(items->getItemForAutofill(kItem), nullptr);
        EXPECT_EQ(items->getFirstFieldOfTypeInItem("password", kItem), nullptr);
        EXPECT_EQ(items->getArgonHashOfPasswordFieldOfItem(kItem, 3), nullptr);
        // The read over several items gives an empty list here and not a null pointer as the
        // single reads do.
        EXPECT_EQ(items->getFirstFieldOfTypeInItems("password", {kItem}).size(), 0u);
        // A list read returns what came before the field that does not open.
        auto fields = items->getSelectedItemFields(kItem, {1, 2, 3});
        // The fields arrive in order, so the user name and the url are already in the list when
        // field 3 fails.
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(*fields[0]->value, "alice");
        // Plain fields never need the key.
        auto url = items->getFirstFieldOfTypeInItem("url", kItem);
        ASSERT_TRUE(url);
        EXPECT_EQ(*url->value, "https://example.com/login");
    }
}

TEST_F(ItemStore, EmptyPasswordNeedsNoKeyAndIsNotIndexed)
{
    auto item = makeLogin(kItem, "Example", "alice", "");
    ASSERT_TRUE(items->addItem(*item));
    // An empty password is stored as an empty text, not as a sealed one, and has neither initial
    // nor digest. Strength -1 is the same mark that plain fields carry.
    EXPECT_EQ(one("select value,initial,hash,strength from itemfield where type='password'"), "|||-1");
    // Erasing the key here does no harm, whereas in the damage cases it made the read fail: with
    // an empty value there is nothing to open.
    ASSERT_TRUE(exec("update item set key=X''"));
    auto loaded = items->getItem(kItem);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded->getFieldByUid(3).value, "");
    EXPECT_EQ(items->getArgonHashOfPasswordFieldOfItem(kItem, 3), nullptr);
    EXPECT_EQ(settingsRows("select count(*) from identical_passwords;"), "0");
}

TEST_F(ItemStore, FieldRowsFollowTheirFlags)
{
    auto item = makeLogin(kItem, "Example", "alice", "hunter2");
    // The five extra passwords cover one reason each for being left out of the index or kept in
    // it: deleted, reserved, the two edges of the reserved range, and excluded.
    addField(*item, 4, "password", "gone", 4);
    item->fields.back()->deleted = 1;
    addField(*item, 4500, "password", "reserved", 5);
    addField(*item, 4000, "password", "edge low", 6);
    addField(*item, 4999, "password", "edge high", 7);
    addField(*item, 8, "password", "excluded", 8);
    item->fields.back()->excluded = 1;
    ASSERT_TRUE(items->addItem(*item));

    // A deleted field keeps the digest of its value but nothing else.
    EXPECT_EQ(one("select value,initial,hash!='',strength from itemfield where item_field_uid=4"), "||1|-1");
    // Field 4500 is left out while 4000 and 4999 are listed, so for this index the edges do not
    // belong to the reserved range. Fields 4 and 8 are missing because one is deleted and the
    // other excluded.
    EXPECT_EQ(settingsRows("select group_concat(item_field_uid) from (select item_field_uid from identical_passwords "
                           "order by item_field_uid);"),
              "3,4000,4999");

    auto loaded = items->getItem(kItem);
    ASSERT_TRUE(loaded);
    // The three fields of the login and the five added ones all come back, the deleted one
    // included.
    ASSERT_EQ(loaded->fields.size(), 8u);
    EXPECT_EQ(loaded->fields[3]->uid, 4);
    EXPECT_EQ(loaded->fields[3]->deleted, 1) << "deleted fields are read with their flag, in order";
    for (size_t i = 1; i < loaded->fields.size(); ++i)
        EXPECT_LE(loaded->fields[i - 1]->order, loaded->fields[i]->order);
}

TEST_F(ItemStore, UpdateWritesTheRowAndOnlyChangedFields)
{
    auto item = makeLogin(kItem, "Example", "alice", "first");
    ASSERT_TRUE(items->addItem(*item));
    // These values serve as markers. A field that gets rewritten loses its 77 or its label, and an
    // item row that is written moves on from time 1.
    ASSERT_TRUE(exec("update itemfield set pwned_check_time=77, label='untouched' ; update item set updated_at=1"));
    // The row's ID is noted to show that the update changes the row in place instead of deleting
    // and inserting it.
    const std::string passwordId = one("select ID from itemfield where item_field_uid=3");

    auto loaded = items->getItem(kItem);
    ASSERT_TRUE(loaded);
    loaded->title = "Renamed";
    // The third argument is the time of the change and is expected unaltered in value_updated_at.
    loaded->updateFieldValue(*secure("second"), 3, 4242);
    ASSERT_TRUE(items->updateItem(*loaded));

    EXPECT_EQ(one("select title,updated_at>1 from item"), "Renamed|1");
    // The new value has not been checked for breaches, so the check time falls back from 77 to 0.
    EXPECT_EQ(one("select ID,pwned_check_time,value_updated_at from itemfield where item_field_uid=3"),
              passwordId + "|0|4242");
    EXPECT_EQ(one("select label,pwned_check_time from itemfield where item_field_uid=1"), "untouched|77")
        << "a field whose changed flag is clear is not written";

    auto again = items->getItem(kItem);
    ASSERT_TRUE(again);
    ItemField& password = again->getFieldByUid(3);
    EXPECT_EQ(*password.value, "second");
    ASSERT_EQ(password.history.size(), 1u);
    EXPECT_EQ(*password.history[0]->value, "first");
    // The history is JSON in one column, and the old passwords inside it are sealed one by one
    // under the same item key. The peer opens the entry to the hex of "first".
    const auto history = nlohmann::json::parse(one("select history from itemfield where item_field_uid=3"));
    auto opened = peer("open " + history[0].at("value").get<std::string>() + " " + itemKeyHex(kItem) + " " + kItem);
    EXPECT_EQ(trimmed(opened.out), "6669727374") << "the history entry opens independently as \"first\"";

    auto ghost = makeLogin(kOther, "Never added", "x", "y");
    // An item that was never added is refused, and its fields must not be written either, as they
    // would belong to no row.
    EXPECT_FALSE(items->updateItem(*ghost));
    EXPECT_EQ(one("select count(*) from itemfield where item_uuid='" + kOther + "'"), "0");
}

TEST_F(ItemStore, FailedMultiStatementWritesRollBack)
{
    // The triggers stand in for a write that fails halfway. Two refuse a field labelled "boom", on
    // insert and on update, and the third refuses to change the deleted flag of any field of
    // kOther.
    ASSERT_TRUE(exec("CREATE TRIGGER refuse_boom BEFORE INSERT ON itemfield WHEN NEW.label='boom' "
                     "BEGIN SELECT RAISE(ABORT,'refused'); END;"
                     "CREATE TRIGGER refuse_boom_update BEFORE UPDATE ON itemfield WHEN NEW.label='boom' "
                     "BEGIN SELECT RAISE(ABORT,'refused'); END;"
                     "CREATE TRIGGER refuse_delete BEFORE UPDATE OF deleted ON itemfield WHEN NEW.item_uuid='" +
                     kOther + "' BEGIN SELECT RAISE(ABORT,'refused'); END;"));

    auto broken = makeLogin(kItem, "Broken", "alice", "pw");
    // The label is put on the last field, yet the item row and the other fields must be gone as
    // well.
    broken->fields.back()->label = "boom";
    EXPECT_FALSE(items->addItem(*broken));
    EXPECT_EQ(one("select count(*) from item") + "/" + one("select count(*) from itemfield"), "0/0");

    std::vector<std::unique_ptr<Item>> batch;
    batch.push_back(makeLogin(kItem, "One", "a", "1"));
    batch.push_back(makeLogin(kOther, "Two", "b", "2"));
    // The third item repeats the uuid of the first, so the batch fails on its last entry and takes
    // back the two good ones. Without that entry the same batch goes through, with 2 items and 6
    // fields.
    batch.push_back(makeLogin(kItem, "Duplicate uuid", "c", "3"));
    EXPECT_FALSE(items->addItems(batch));
    EXPECT_EQ(one("select count(*) from item") + "/" + one("select count(*) from itemfield"), "0/0");
    batch.pop_back();
    ASSERT_TRUE(items->addItems(batch));
    EXPECT_EQ(one("select count(*) from item") + "/" + one("select count(*) from itemfield"), "2/6");

    auto loaded = items->getItem(kItem);
    loaded->title = "Should not stay";
    ItemField& user = loaded->getFieldByUid(1);
    user.label = "boom";
    // An update writes only fields marked as changed. Without this flag the trigger would not fire
    // and the update would succeed.
    user.changed = true;
    EXPECT_FALSE(items->updateItem(*loaded));
    EXPECT_EQ(one("select title from item where uuid='" + kItem + "'"), "One");

    // The trigger concerns kOther alone, but kItem stands in the same call and so must not stay
    // deleted.
    EXPECT_FALSE(items->deleteItems({kItem, kOther}));
    EXPECT_EQ(one("select group_concat(deleted) from item"), "0,0") << "no item half deleted";
    EXPECT_EQ(one("select count(*) from itemfield where deleted=1"), "0");

    // The earlier trigger watches the deleted column only. This one refuses any update of kOther's
    // fields, whichever columns the purge sets first.
    ASSERT_TRUE(exec("CREATE TRIGGER refuse_purge BEFORE UPDATE ON itemfield WHEN OLD.item_uuid='" + kOther +
                     "' BEGIN SELECT RAISE(ABORT,'refused'); END;"));
    EXPECT_FALSE(items->purgeItem(kOther));
    EXPECT_EQ(one("select deleted from item where uuid='" + kOther + "'"), "0") << "the row stays with its fields";
    // The same call works for kItem, whose fields no trigger protects, so the refusal above came
    // from the trigger and not from the purge itself.
    EXPECT_TRUE(items->purgeItem(kItem));
    // A purge leaves a blanked tombstone that sync carries to the other devices.
    EXPECT_EQ(one("select deleted||title||note from item where uuid='" + kItem + "'"), "1");
    EXPECT_EQ(one("select count(*) from itemfield where item_uuid='" + kItem + "' and (deleted=0 or value!='')"), "0");

    // SQLite refuses BEGIN while a transaction is open, so this succeeds only if every failed
    // write above has ended its own.
    EXPECT_TRUE(exec("BEGIN; COMMIT;")) << "no transaction is left open";
}

TEST_F(ItemStore, ReadVariantsChooseTheirFields)
{
    auto item = makeLogin(kItem, "Example", "alice", "pw");
    addField(*item, 4, "totp", "otpauth://totp/x", 4);
    addField(*item, 5, "text", "memo", 5);
    // Order 0 puts this url ahead of the login's own fields although its number is the highest. It
    // is also the one field marked for wearables.
    addField(*item, 6, "url", "https://second.example", 0);
    item->fields.back()->wearable = 1;
    ASSERT_TRUE(items->addItem(*item));

    auto typesOf = [](const Item& i) {
        std::string out;
        for (const auto& f : i.fields)
            out += (out.empty() ? "" : ",") + f->type;
        return out;
    };
    EXPECT_EQ(typesOf(*items->getItem(kItem)), "url,username,url,password,totp,text");
    // The autofill read includes the one-time code but leaves out the plain text field.
    EXPECT_EQ(typesOf(*items->getItemForAutofill(kItem)), "url,username,url,password,totp");
    EXPECT_EQ(typesOf(*items->getItemForWearable(kItem)), "url");
    auto first = items->getFirstFieldOfTypeInItem("url", kItem);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first->value, "https://second.example") << "the lowest order wins";
    EXPECT_EQ(items->getFieldValuesForNonPasswordTypeInItem("url", kItem).size(), 2u);
    EXPECT_EQ(items->getSelectedItemFields(kItem, {}).size(), 0u);
    // Field 99 does not exist and is skipped without failing the call, which leaves two.
    EXPECT_EQ(items->getSelectedItemFields(kItem, {5, 3, 99}).size(), 2u);
    EXPECT_EQ(*items->getHashOfPasswordFieldOfItem(kItem, 3), "1a17b95f4d0cd672e749a782899ee7c3a61ec4c7");
    // An unknown field gives null, so a caller can tell it from an empty digest.
    EXPECT_EQ(items->getHashOfPasswordFieldOfItem(kItem, 42), nullptr);
    auto argon = items->getArgonHashOfPasswordFieldOfItem(kItem, 3);
    ASSERT_TRUE(argon);
    EXPECT_GE(argon->size(), 128u);

    EXPECT_EQ(items->getItem(""), nullptr);
    EXPECT_EQ(items->lastError(), "UUID can not be empty.");
    ASSERT_TRUE(items->deleteItems({kItem}));
    EXPECT_EQ(items->getItem(kItem), nullptr);
    auto meta = items->getItemByUuid(kItem);
    ASSERT_TRUE(meta) << "the row of a deleted item is still read";
    EXPECT_EQ(meta->deleted, 1);
    // For a deleted item the form data is an empty text, while getItem gives null.
    EXPECT_EQ(items->getItemFormData(kItem), "");
}
