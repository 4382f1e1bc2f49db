// Item search: words in titles (mode 0), everywhere but passwords (mode 1),
// and inside the decrypted passwords (mode 2).
#include "../support/NumberedUuid.h"
#include "VaultTestSupport.h"

#include "db/Statement.h"
#include "records/Item.h"
#include "vault/ItemManager.h"
#include "vault/ItemSearchRequest.h"
#include "vault/Vault.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Kelvra;
using namespace VaultTest;

namespace {

using TestSupport::uuidN;

using List = std::vector<std::string>;

class ItemSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        openSecureSettings(dir.path());
        vault = std::make_unique<Vault>(dir.path(), "vault", "primary");
        ASSERT_TRUE(vault->create("Main", "vault/v2", *secure("pw"), "", nullptr, 2, "aes-256-cbc", "pbkdf2"));
        items = vault->itemManager();
        ASSERT_TRUE(items);
    }
    void TearDown() override
    {
        vault.reset();
        closeSecureSettings();
    }
    void exec(const std::string& sql) { ASSERT_TRUE(db::exec(vault->connection(), sql)) << sql; }
    void add(int n, const std::string& title, const std::string& password = "pw", const std::string& note = "a note")
    {
        auto item = makeLogin(uuidN(n), title, "user", password);
        item->setNote(secure(note));
        ASSERT_TRUE(items->addItem(*item));
    }
    List search(const std::string& text, int mode, List uuids = {}, bool all = true)
    {
        ItemSearchRequest request;
        request.text = text;
        request.mode = mode;
        request.itemUuids = std::move(uuids);
        request.searchAll = all;
        return items->searchItems(request);
    }

    TempDir dir;
    std::unique_ptr<Vault> vault;
    ItemManager* items = nullptr;
};

} // namespace

TEST_F(ItemSearch, TitleWordsMustAllMatchInAnyCaseAndOrder)
{
    add(3, "Bank of Foo");
    add(1, "foo bar");
    add(2, "Baz");
    add(4, "ÄRGER und Öl");

    struct Case {
        const char* text;
        List expected;
    } cases[] = {
        {"FOO", {uuidN(1), uuidN(3)}}, // sorted ascending, not in title order
        {"foo bar", {uuidN(1)}},
        {"bar foo", {uuidN(1)}},
        {"foo  bar", {uuidN(1)}}, // an empty word restricts nothing
        {" baz", {uuidN(2)}},
        {"zz foo", {}},           // the first word finds nothing
        {"baz foo bar", {}},      // the first two share no item
        {"ärger öl", {uuidN(4)}}, // letters beyond ASCII ignore case too
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(search(c.text, 0), c.expected) << "'" << c.text << "'";
}

TEST_F(ItemSearch, SpecialCharactersMatchLiterally)
{
    add(1, "100% sure");
    add(2, "under_score");
    add(3, "star*(paren)");
    add(4, "back\\slash");
    add(5, "it's quoted");
    add(6, "plain title");

    struct Case {
        const char* text;
        List expected;
    } cases[] = {
        {"%", {uuidN(1)}}, {"_", {uuidN(2)}},  {"*", {uuidN(3)}}, {"(", {uuidN(3)}},
        {".*", {}},        {"\\", {uuidN(4)}}, {"'", {uuidN(5)}}, {"' OR 1=1 --", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search(c.text, 0), c.expected) << "'" << c.text << "'";
        EXPECT_EQ(search(c.text, 1), c.expected) << "mode 1 '" << c.text << "'";
    }
}

TEST_F(ItemSearch, EverythingModeLooksEverywhereButPasswords)
{
    add(1, "by note", "pw", "remember the lighthouse");
    add(2, "by label");
    add(3, "by value");
    add(4, "by attachment");
    add(5, "by password", "lighthouse99");
    add(6, "reserved field");
    exec("update itemfield set label='Lighthouse code' where item_uuid='" + uuidN(2) + "' and item_field_uid=1");
    exec("update itemfield set value='lighthouse-admin' where item_uuid='" + uuidN(3) + "' and item_field_uid=1");
    exec("insert into attachment(uuid,item_uuid,name,deleted) values('att','" + uuidN(4) +
         "','Lighthouse plan.pdf',0)");
    exec("insert into itemfield(item_uuid,item_field_uid,label,type,value,deleted) values('" + uuidN(6) +
         "',4500,'x','text','lighthouse',0)");

    EXPECT_EQ(search("lighthouse", 1), (List{uuidN(1), uuidN(2), uuidN(3), uuidN(4), uuidN(6)}));
    ItemSearchRequest withoutReserved;
    withoutReserved.text = "lighthouse";
    withoutReserved.mode = 1;
    withoutReserved.searchAll = true;
    withoutReserved.reservedFields = false;
    EXPECT_EQ(items->searchItems(withoutReserved), (List{uuidN(1), uuidN(2), uuidN(3), uuidN(4)}));
    // The attachment name is matched against the whole text, as one piece.
    EXPECT_EQ(search("lighthouse plan", 1), (List{uuidN(4)}));
    EXPECT_EQ(search("lighthouse", 0), List{});

    // A later word is looked for among what the earlier ones found, in the same places.
    exec("update itemfield set deleted=1 where item_uuid='" + uuidN(6) + "' and item_field_uid=1");
    const struct {
        const char* text;
        List found;
    } laterWords[] = {
        {"lighthouse ADMIN", {uuidN(3)}},
        {"lighthouse code", {uuidN(2)}},
        {"lighthouse remember", {uuidN(1)}},
        {"lighthouse field", {uuidN(6)}},
        {"by lighthouse", {uuidN(1), uuidN(2), uuidN(3)}},
        {"password 99", {}},    // only in the password
        {"reserved alice", {}}, // only in a deleted field
    };
    exec("update itemfield set value='alice' where item_uuid='" + uuidN(6) + "' and item_field_uid=1");
    for (const auto& c : laterWords)
        EXPECT_EQ(search(c.text, 1), c.found) << c.text;
}

TEST_F(ItemSearch, PasswordModeIsCaseSensitiveAndListsEachItemOnce)
{
    add(1, "one", "Correct-Horse");
    add(2, "two", "battery");
    auto twice = makeLogin(uuidN(3), "three", "u", "horse-one");
    addField(*twice, 4, "password", "horse-two", 4);
    ASSERT_TRUE(items->addItem(*twice));
    add(4, "broken", "horse-broken");
    exec("update item set key=x'' where uuid='" + uuidN(4) + "'");

    EXPECT_EQ(search("ct-Hor", 2), List{uuidN(1)});
    EXPECT_EQ(search("ct-hor", 2), List{});
    EXPECT_EQ(search("horse", 2), List{uuidN(3)});
    // The item without a key is passed over and noted; the scan goes on.
    EXPECT_EQ(items->lastError(), "field value of type password can not be decrypted.");
    EXPECT_EQ(search("battery", 3), List{});
}

TEST_F(ItemSearch, StateValuesAndCandidateLists)
{
    add(1, "alpha one");
    add(2, "alpha two");
    add(3, "alpha trashed");
    add(4, "alpha deleted");
    exec("update item set trashed=1 where uuid='" + uuidN(3) + "'");
    exec("update item set deleted=1 where uuid='" + uuidN(4) + "'");

    EXPECT_EQ(search("alpha", 0), (List{uuidN(1), uuidN(2)}));
    ItemSearchRequest trash;
    trash.text = "alpha";
    trash.trashed = 1;
    trash.searchAll = true;
    EXPECT_EQ(items->searchItems(trash), List{uuidN(3)});
    EXPECT_EQ(search("alpha", 0, {uuidN(2), uuidN(4)}), List{uuidN(2)});
    EXPECT_EQ(search("alpha", 0, {}, false), List{});
}

TEST_F(ItemSearch, CandidateListsLongerThanTheParameterLimit)
{
    // 1,200 candidates do not fit one statement's 999 parameters.
    exec("BEGIN");
    for (int n = 1; n <= 1200; ++n)
        exec("insert into item(uuid,title,deleted,trashed,archived,key) values('" + uuidN(n) + "','" +
             (n % 2 ? "odd" : "even") + " item',0,0,0,x'')");
    exec("COMMIT");
    List candidates;
    for (int n = 1; n <= 1200; ++n)
        candidates.push_back(uuidN(n));
    EXPECT_EQ(search("odd", 0, candidates).size(), 600u);
    EXPECT_EQ(search("even item", 1, candidates).size(), 600u);
    const List found = search("item", 0, candidates);
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
    EXPECT_EQ(found.size(), 1200u);
}
