// Item search: words in titles (mode 0), everywhere but passwords (mode 1),
// and inside the decrypted passwords (mode 2).
#include "../support/NumberedUuid.h"
#include "VaultTestSupport.h"

#include "db/Connection.h"
#include "db/KeyedConnection.h"
#include "db/Statement.h"
#include "records/Item.h"
#include "utils/StringUtils.h"
#include "vault/ItemManager.h"
#include "vault/ItemSearchRequest.h"
#include "vault/Vault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace Kelvra;
using namespace VaultTest;

namespace {

using TestSupport::uuidN;

using List = std::vector<std::string>;

// The fixture gives each test its own directory, settings store and vault, so the uuids 1, 2, 3
// can be used again from test to test. The raw key that create hands back is kept because a second
// connection to the same file has to be keyed with it.
class ItemSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings store is opened before the vault is created, and TearDown goes the other
        // way round: the vault is dropped first and the store closed after it. Keep both orders
        // matched when adding something here.
        openSecureSettings(dir.path());
        vault = std::make_unique<Vault>(dir.path(), "vault", "primary");
        rawKey = vault->create("Main", "vault/v2", *secure("pw"), "", nullptr, 2, "aes-256-cbc", "pbkdf2");
        ASSERT_TRUE(rawKey);
        // The item manager is reached through a plain pointer that the fixture never deletes. It
        // must not be used once the vault has been reset.
        items = vault->itemManager();
        ASSERT_TRUE(items);
    }
    void TearDown() override
    {
        vault.reset();
        closeSecureSettings();
    }
    // The statement runs on the vault's own connection, behind the item manager's back, so a
    // search after it has to notice a change that no manager call announced. A failed ASSERT
    // leaves just this helper; the test that called it runs on.
    void exec(const std::string& sql) { ASSERT_TRUE(db::exec(vault->connection(), sql)) << sql; }
    // As another program or connection writes the same file.
    void execElsewhere(const std::string& sql)
    {
        // This second connection is keyed with the raw key before its first statement and closes
        // at the end of the helper. A write made here does not pass through the vault's connection
        // at all, which is what the last keystroke step relies on when it renames item 2 to Zebra.
        db::ConnectionPtr other = db::openConnection(vault->getDatabasePath(), nullptr, false);
        ASSERT_TRUE(other && keyVaultConnection(other.get(), *rawKey));
        ASSERT_TRUE(db::exec(other.get(), sql)) << sql;
    }
    // A login made here has field 1 for the user name, 2 for the url and 3 for the password; the
    // raw updates below address the user name as item_field_uid=1. Every item gets the note "a
    // note" unless told otherwise, so a search word contained in that text would match them all in
    // mode 1.
    void add(int n, const std::string& title, const std::string& password = "pw", const std::string& note = "a note")
    {
        auto item = makeLogin(uuidN(n), title, "user", password);
        item->setNote(secure(note));
        ASSERT_TRUE(items->addItem(*item));
    }
    // An empty uuid list means the whole vault only because the last argument defaults to true.
    // With a list given, the results are still held to that list although the flag stays true.
    List search(const std::string& text, int mode, List uuids = {}, bool all = true)
    {
        ItemSearchRequest request;
        request.text = text;
        request.mode = mode;
        request.itemUuids = std::move(uuids);
        request.searchAll = all;
        return items->searchItems(request);
    }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the vault
    // whose file lies in it even if TearDown did not run to its end.
    TempDir dir;
    std::unique_ptr<SecureMemory::ByteArray> rawKey;
    std::unique_ptr<Vault> vault;
    ItemManager* items = nullptr;
};

} // namespace

TEST_F(ItemSearch, TitleWordsMustAllMatchInAnyCaseAndOrder)
{
    // Item 3 goes in before item 1, so the ascending result for "FOO" cannot come from the order
    // of insertion.
    add(3, "Bank of Foo");
    add(1, "foo bar");
    add(2, "Baz");
    add(4, "ÄRGER und Öl");

    // Words are split at blanks and each must be found somewhere in the title. For "baz foo bar",
    // "baz" leaves item 2 and "foo" leaves 1 and 3, so nothing is left before "bar" is looked at.
    // An empty text finds nothing, although an empty word between two others is harmless.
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
    // Each of the first five titles holds a character that means something in LIKE, in a regular
    // expression or in an SQL string. Were "%" or ".*" read as a pattern, it would match the plain
    // title too and the short expected lists would fail.
    add(1, "100% sure");
    add(2, "under_score");
    add(3, "star*(paren)");
    add(4, "back\\slash");
    add(5, "it's quoted");
    add(6, "plain title");

    // The text "' OR 1=1 --" is split into four words. The quote finds item 5, but "OR" is not in
    // "it's quoted", so the result is empty as it is for any other words that share no item.
    struct Case {
        const char* text;
        List expected;
    } cases[] = {
        {"%", {uuidN(1)}}, {"_", {uuidN(2)}},  {"*", {uuidN(3)}}, {"(", {uuidN(3)}},
        {".*", {}},        {"\\", {uuidN(4)}}, {"'", {uuidN(5)}}, {"' OR 1=1 --", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search(c.text, 0), c.expected) << "'" << c.text << "'";
        // Mode 1 also reads notes, field values and labels, and still gives the same lists,
        // because none of these characters stands in the other texts of the items. Keep that in
        // mind when changing the defaults of add.
        EXPECT_EQ(search(c.text, 1), c.expected) << "mode 1 '" << c.text << "'";
    }
}

TEST_F(ItemSearch, EverythingModeLooksEverywhereButPasswords)
{
    // Each of the six items holds the search word in exactly one place, and its title says which.
    // A missing or surplus uuid in the result therefore points at the place that was skipped or
    // wrongly read.
    add(1, "by note", "pw", "remember the lighthouse");
    add(2, "by label");
    add(3, "by value");
    add(4, "by attachment");
    add(5, "by password", "lighthouse99");
    add(6, "reserved field");
    // The word is put into a label, a plain value, an attachment name and a field numbered 4500 by
    // SQL, since add offers just title, password and note.
    exec("update itemfield set label='Lighthouse code' where item_uuid='" + uuidN(2) + "' and item_field_uid=1");
    exec("update itemfield set value='lighthouse-admin' where item_uuid='" + uuidN(3) + "' and item_field_uid=1");
    exec("insert into attachment(uuid,item_uuid,name,deleted) values('att','" + uuidN(4) +
         "','Lighthouse plan.pdf',0)");
    exec("insert into itemfield(item_uuid,item_field_uid,label,type,value,deleted) values('" + uuidN(6) +
         "',4500,'x','text','lighthouse',0)");

    // Item 5 is absent because the word stands only in its password. Item 6 is found through field
    // 4500, which lies in the range 4000 to 4999 that reservedFields=false leaves out; the next
    // request shows it dropping away.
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
    // For "by lighthouse", items 1, 2 and 3 have "by" in the title and the other word elsewhere.
    // Item 4 has "by" too, but its attachment name is compared with the whole text "by
    // lighthouse", which it does not contain, so it is not in the list.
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
    // The value goes into the field of item 6 that was marked deleted just before. "reserved"
    // still matches the title, but "alice" must find nothing, since a deleted field is not
    // searched.
    exec("update itemfield set value='alice' where item_uuid='" + uuidN(6) + "' and item_field_uid=1");
    for (const auto& c : laterWords)
        EXPECT_EQ(search(c.text, 1), c.found) << c.text;
}

TEST_F(ItemSearch, PasswordModeIsCaseSensitiveAndListsEachItemOnce)
{
    add(1, "one", "Correct-Horse");
    add(2, "two", "battery");
    // This item has two password fields containing "horse", fields 3 and 4. A scan that reports
    // fields instead of items would return its uuid twice.
    auto twice = makeLogin(uuidN(3), "three", "u", "horse-one");
    addField(*twice, 4, "password", "horse-two", 4);
    ASSERT_TRUE(items->addItem(*twice));
    add(4, "broken", "horse-broken");
    // With its key emptied, the stored password of item 4 can no longer be opened, although the
    // row and its fields are otherwise intact.
    exec("update item set key=x'' where uuid='" + uuidN(4) + "'");

    EXPECT_EQ(search("ct-Hor", 2), List{uuidN(1)});
    EXPECT_EQ(search("ct-hor", 2), List{});
    // Item 1 is missing because "Correct-Horse" has a capital H and this mode compares case. Item
    // 4 holds "horse-broken" but cannot be opened, which leaves item 3.
    EXPECT_EQ(search("horse", 2), List{uuidN(3)});
    // The item without a key is passed over and noted; the scan goes on.
    EXPECT_EQ(items->lastError(), "field value of type password can not be decrypted.");
    // Mode 3 is none of the modes 0 to 2. It gives an empty list even though "battery" is the
    // password of item 2, so an unknown mode does not fall back to another one.
    EXPECT_EQ(search("battery", 3), List{});
}

TEST_F(ItemSearch, StateValuesAndCandidateLists)
{
    add(1, "alpha one");
    add(2, "alpha two");
    add(3, "alpha trashed");
    add(4, "alpha deleted");
    // All four titles match "alpha", so from here on the state flags and the candidate list alone
    // decide which items are returned.
    exec("update item set trashed=1 where uuid='" + uuidN(3) + "'");
    exec("update item set deleted=1 where uuid='" + uuidN(4) + "'");

    EXPECT_EQ(search("alpha", 0), (List{uuidN(1), uuidN(2)}));
    ItemSearchRequest trash;
    trash.text = "alpha";
    // The flag selects a state instead of widening the search: with trashed=1 the trashed item is
    // returned and the two ordinary ones are not.
    trash.trashed = 1;
    trash.searchAll = true;
    EXPECT_EQ(items->searchItems(trash), List{uuidN(3)});
    // A candidate list narrows the search but does not override the state. Item 4 is named in it
    // and still left out, being deleted.
    EXPECT_EQ(search("alpha", 0, {uuidN(2), uuidN(4)}), List{uuidN(2)});
    // An empty list without searchAll means that there are no candidates, not that there is no
    // restriction. Treating the two alike would turn a search within an empty selection into one
    // over the whole vault.
    EXPECT_EQ(search("alpha", 0, {}, false), List{});
}

TEST_F(ItemSearch, CandidateListsLongerThanTheParameterLimit)
{
    // 1,200 candidates do not fit one statement's 999 parameters.
    exec("BEGIN");
    // The rows are written directly, without fields and with an empty key, since the searches
    // below need only titles and the lookup by uuid. Odd and even numbers get different words, 600
    // of each.
    for (int n = 1; n <= 1200; ++n)
        exec("insert into item(uuid,title,deleted,trashed,archived,key) values('" + uuidN(n) + "','" +
             (n % 2 ? "odd" : "even") + " item',0,0,0,x'')");
    exec("COMMIT");
    List candidates;
    for (int n = 1; n <= 1200; ++n)
        candidates.push_back(uuidN(n));
    // Counting to 600 shows that no part of the list is lost or searched twice when it is longer
    // than one statement can take.
    EXPECT_EQ(search("odd", 0, candidates).size(), 600u);
    EXPECT_EQ(search("even item", 1, candidates).size(), 600u);
    const List found = search("item", 0, candidates);
    // The order must hold over the whole result and not just within one portion of the candidates.
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
    EXPECT_EQ(found.size(), 1200u);
}

namespace {

// The word search as one statement per word over the tables, with the SQL
// function regexp: what the search answered before it kept its texts.
List searchedByStatements(sqlite3* db, const ItemSearchRequest& r)
{
    // These are the same two early answers as the search gives: no text, or no candidates and no
    // leave to search everything. Without them an empty text would still go through the statements
    // below.
    if (r.text.empty() || (r.itemUuids.empty() && !r.searchAll))
        return {};
    const std::string state =
        "deleted=0 and trashed=" + std::to_string(r.trashed) + " and archived=" + std::to_string(r.archived);
    // The word is bound once as ?1 and used wherever the statement names ?1, so its characters
    // never become SQL. Collecting into a set drops repeated uuids, such as those of an item with
    // two matching attachments, and keeps them ascending.
    auto uuidsOf = [&](const std::string& sql, const std::string& word) {
        db::Statement s(db, sql);
        EXPECT_TRUE(s && s.bind(1, word)) << sql;
        std::set<std::string> found;
        while (s.step() == db::Statement::Step::Row)
            found.insert(s.text(0));
        return found;
    };
    // Attachment names are compared once, with the unsplit text. In title mode the set stays
    // empty, so adding it to the words' results below changes nothing there.
    std::set<std::string> byName;
    if (r.mode == ItemSearchRequest::Everything)
        byName = uuidsOf("select a.item_uuid from attachment a join item on a.item_uuid=item.uuid where a.deleted=0 "
                         "and a.name REGEXP ?1 and item.deleted=0 and item.trashed=" +
                             std::to_string(r.trashed) + " and item.archived=" + std::to_string(r.archived),
                         r.text);
    // LIKE ignores ASCII case in SQLite, so the values of types such as "NewPassword" are left out
    // along with those of "password". Labels are searched for every type, password fields
    // included.
    const std::string fields = std::string("f.deleted=0") +
                               (r.reservedFields ? "" : " and f.item_field_uid not between 4000 and 4999") +
                               " and ((f.type not like '%password' and f.value REGEXP ?1) or f.label REGEXP ?1)";
    const std::string sql =
        r.mode == ItemSearchRequest::Titles
            ? "select uuid from item where title REGEXP ?1 and " + state
            : "select uuid from item where " + state +
                  " and (title REGEXP ?1 or note REGEXP ?1 or uuid in (select f.item_uuid from itemfield f where " +
                  fields + "))";
    // The set holds the items that have passed all words so far. It cannot itself tell "no word
    // yet" from "nothing found", hence the separate flag: for "zz foo" it is empty after "zz", and
    // without the flag "foo" would begin a new result.
    std::set<std::string> running;
    bool first = true;
    for (const std::string& word : StringUtils::split(r.text, ' ', -1)) {
        std::set<std::string> found = uuidsOf(sql, word);
        // Items found by attachment name join the result of every word, so they pass each
        // intersection. In "alice ph", item 2 has the phrase only in "Alice photo.jpg"; joined for
        // the first word alone, it could be dropped at the second.
        found.insert(byName.begin(), byName.end());
        std::set<std::string> both;
        for (const std::string& uuid : found)
            if (first || running.count(uuid))
                both.insert(uuid);
        running = std::move(both);
        first = false;
    }
    // Candidates are applied last and in memory, so the length of the list does not matter here.
    // Erasing returns the next valid iterator, which is why the loop header does not advance.
    if (!r.itemUuids.empty()) {
        const std::set<std::string> allowed(r.itemUuids.begin(), r.itemUuids.end());
        for (auto it = running.begin(); it != running.end();)
            it = allowed.count(*it) ? std::next(it) : running.erase(it);
    }
    return List(running.begin(), running.end());
}

} // namespace

// Keystrokes of a search, each answered from the kept texts: longer, shorter
// and other words, with the items changed between them in every way the
// tables can change.
TEST_F(ItemSearch, KeystrokesFollowTheItemsAsTheyChange)
{
    add(1, "Bank of Foo", "secretword");
    add(2, "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65", "pw", "dessert recipe");
    add(3, "STRASSE Wien");
    add(4, "\xC3\x84rger Kontakt", "pw", "Tel 5\xE2\x84\xAA");
    add(5, "Mail");
    // A \x escape takes in all hex digits that follow it, so a plain e after \x9F would be read as
    // part of the number. The letter is therefore written as its own escape, \x65, here and in the
    // texts below.
    add(6, "Stra\xC3\x9F\x65 5");
    exec("update itemfield set value='alice' where item_uuid in ('" + uuidN(1) + "','" + uuidN(5) +
         "') and item_field_uid=1");

    // A step is a change followed by one search. An empty change means that the user merely typed
    // on, and an empty candidate list means the whole vault.
    struct Step {
        std::function<void()> change;
        const char* text;
        int mode;
        List expected;
        List among = {};
    };
    // The statement is copied into the returned function because it runs later, when its step is
    // reached, and not while the table is being built.
    auto sql = [&](std::string statement) { return [this, statement] { exec(statement); }; };
    // The steps build on one another and cannot be reordered. "strasse", for example, finds
    // nothing only because an earlier step has already renamed item 3, and "gem" finds item 3
    // until the next step deletes its row.
    const Step steps[] = {
        {nullptr, "b", 0, {uuidN(1), uuidN(2)}},
        {nullptr, "ba", 0, {uuidN(1)}},
        {nullptr, "ban", 0, {uuidN(1)}},
        // Changed between two keystrokes: the longer word is looked for everywhere again.
        {sql("update item set title='Bank Drei' where uuid='" + uuidN(3) + "'"), "bank", 0, {uuidN(1), uuidN(3)}},
        {nullptr, "b", 0, {uuidN(1), uuidN(2), uuidN(3)}}, // shortened again
        {nullptr, "BR\xC3\x9B", 0, {uuidN(2)}},            // BRÛ
        {nullptr, "br\xC3\xBB dessert", 1, {uuidN(2)}},    // a second word, in the note
        {nullptr, "br\xC3\xBB dessert", 0, {}},
        {nullptr, "strasse", 0, {}},                      // "Bank Drei" now; ß is no "ss"
        {nullptr, "stra\xE1\xBA\x9E\x65", 0, {uuidN(6)}}, // capital sharp s
        {nullptr, "5k", 1, {uuidN(4)}},                   // the Kelvin sign in the note
        // A one-time-code seed and a hidden value, which the texts keep sealed.
        {sql("insert into itemfield(item_uuid,item_field_uid,label,type,value,deleted,sensitive) values('" + uuidN(4) +
             "',5,'code','totp','JBSWY3DP',0,0),('" + uuidN(4) + "',6,'PIN','text','4711',0,1)"),
         "jbswy 4711",
         1,
         {uuidN(4)}},
        {nullptr, "alice", 1, {uuidN(1), uuidN(5)}},
        {nullptr, "secretword", 1, {}}, // a password only in the password mode
        {nullptr, "secretword", 2, {uuidN(1)}},
        {sql("update item set trashed=1 where uuid='" + uuidN(5) + "'"), "alice", 1, {uuidN(1)}},
        {[&] {
             // This item comes in through addItem while most other changes are raw SQL, so both
             // ways of changing the tables have to reach the next search.
             auto item = makeLogin(uuidN(7), "new one", "alice2", "pw");
             ASSERT_TRUE(items->addItem(*item));
         },
         "alice",
         1,
         {uuidN(1), uuidN(7)}},
        {sql("update itemfield set deleted=1 where item_uuid='" + uuidN(1) + "' and item_field_uid=1"),
         "alice",
         1,
         {uuidN(7)}},
        {sql("insert into attachment(uuid,item_uuid,name,deleted) values('a2','" + uuidN(2) + "','Alice photo.jpg',0)"),
         "alice",
         1,
         {uuidN(2), uuidN(7)}},
        // Item 2 by the whole text in its attachment's name, 7 by both words ("password label").
        {nullptr, "alice p", 1, {uuidN(2), uuidN(7)}},
        {nullptr, "alice ph", 1, {uuidN(2)}},
        {nullptr, "alice", 1, {uuidN(2)}, {uuidN(2), uuidN(5)}}, // among a tag's items
        {sql("update attachment set deleted=1"), "alice", 1, {uuidN(7)}},
        {sql("insert into itemfield(item_uuid,item_field_uid,label,type,value,deleted) values('" + uuidN(3) +
             "',4500,'x','text','hidden gem',0)"),
         "gem",
         1,
         {uuidN(3)}},
        {sql("delete from item where uuid='" + uuidN(3) + "'"), "gem", 1, {}},
        {sql("update item set deleted=1 where uuid='" + uuidN(7) + "'"), "alice", 1, {}},
        {[&] { execElsewhere("update item set title='Zebra' where uuid='" + uuidN(2) + "'"); }, "zebra", 0, {uuidN(2)}},
    };
    for (const Step& step : steps) {
        if (step.change)
            step.change();
        ItemSearchRequest request;
        request.text = step.text;
        request.mode = step.mode;
        request.itemUuids = step.among;
        // Derived from the list, so a step with candidates searches just those. "alice" among
        // items 2 and 5 gives item 2 alone, as 5 is in the trash by then.
        request.searchAll = step.among.empty();
        EXPECT_EQ(items->searchItems(request), step.expected) << "'" << step.text << "' mode " << step.mode;
        // The same request is asked a second time with nothing changed in between, and compared
        // with the plain statements. Password mode is left out because the statements cannot look
        // into sealed values.
        if (step.mode != ItemSearchRequest::Passwords)
            EXPECT_EQ(items->searchItems(request), searchedByStatements(vault->connection(), request))
                << "'" << step.text << "' again";
    }
}

// Typed and erased letter by letter over items of texts that fold in every
// way, in every kind of request: the same items as the statements find.
TEST_F(ItemSearch, TypingAgreesWithTheStatementsOverTheTables)
{
    // The texts are chosen to meet each other in different spellings, such as "bank" and "BANK",
    // and include "100%" and "x_y", whose signs are wildcards in LIKE. There are sixteen of them,
    // and the indices below wrap at that number.
    const std::vector<std::string> pieces = {
        "Mail",
        "\xC3\x84rger",
        "STRASSE",
        "Stra\xC3\x9F\x65",
        "5\xE2\x84\xAA",
        "\xCF\x83\xCE\xBF\xCF\x86",
        "\xCE\xA3\xCE\x9F",
        "\xF0\x90\x90\x80",
        "e\xCC\x81",
        "\xC3\xA9t\xC3\xA9",
        "100%",
        "x_y",
        "bank",
        "BANK",
        "\xC5\xBF\x65\x65",
        "Kilo",
    };
    const size_t p = pieces.size();
    exec("BEGIN");
    // The data is computed from n, so a failure can be repeated exactly. Item 3, for instance,
    // takes pieces 3 and 9 for its title. The different divisors mix the states: every 5th item
    // has no note, every 7th is trashed, every 11th archived and every 13th deleted.
    for (size_t n = 1; n <= 48; ++n) {
        const std::string u = uuidN(static_cast<int>(n));
        auto piece = [&](size_t k) { return pieces[(n * k) % p]; };
        exec("insert into item(uuid,title,note,deleted,trashed,archived,key) values('" + u + "','" + piece(1) + " " +
             piece(3) + "'," + (n % 5 ? "'" + piece(5) + "'" : "NULL") + "," + (n % 13 == 0 ? "1" : "0") + "," +
             (n % 7 == 0 ? "1" : "0") + "," + (n % 11 == 0 ? "1" : "0") + ",x'')");
        // Seeds and hidden values are kept sealed, and found all the same.
        const char* types[] = {"text", "password", "NewPassword", "email", "totp"};
        // Each item gets three fields. In every third item the last one moves into the reserved
        // range, so item 3 has field 4003 instead of 3. A field is deleted where n % 9 equals f,
        // and odd items have their values marked sensitive.
        for (int f = 0; f < 3; ++f)
            exec("insert into itemfield(item_uuid,item_field_uid,label,type,value,deleted,sensitive) values('" + u +
                 "'," + std::to_string(f == 2 && n % 3 == 0 ? 4000 + n : f + 1) + ",'" + piece(7 + f) + "','" +
                 types[(n + f) % 5] + "','" + piece(11 + f) + " " + piece(2 + f) + "'," + (n % 9 == f ? "1" : "0") +
                 "," + (n % 2 ? "1" : "0") + ")");
        // Item 4 has a live attachment and item 8 a deleted one, and so on in turn, so both kinds
        // are present.
        if (n % 4 == 0)
            exec("insert into attachment(uuid,item_uuid,name,deleted) values('a" + u + "','" + u + "','" + piece(13) +
                 " " + piece(17) + ".pdf'," + (n % 8 == 0 ? "1" : "0") + ")");
    }
    exec("COMMIT");

    List someItems;
    // Items 2, 5, 8 and so on up to 47, sixteen in all, taken from every state, so the list also
    // names items the request must leave out.
    for (int n = 2; n <= 48; n += 3)
        someItems.push_back(uuidN(n));
    const std::vector<std::string> typed = {"bank mail",        "\xC3\xA4rger 5k", "ss\xC3\x9F", "\xCF\x83\xCE\xBF",
                                            "\xF0\x90\x90\xA8", "\xC3\xA9t",       "kilo s",     "% x_",
                                            "see bank"};
    int compared = 0;
    for (const int mode : {0, 1})
        for (const bool reserved : {true, false})
            for (const auto& state : {std::make_pair(0, 0), std::make_pair(1, 0), std::make_pair(0, 1)})
                for (const List& among : {List{}, someItems})
                    for (const std::string& text : typed) {
                        ItemSearchRequest request;
                        request.mode = mode;
                        request.reservedFields = reserved;
                        request.trashed = state.first;
                        request.archived = state.second;
                        request.itemUuids = among;
                        request.searchAll = among.empty();
                        std::vector<std::string> keystrokes;
                        // The text is cut by bytes, not by letters. The second typed text begins
                        // with a two-byte letter, so its first keystroke is half a letter, and
                        // both searches must agree even on that.
                        for (size_t n = 1; n <= text.size(); ++n)
                            keystrokes.push_back(text.substr(0, n));
                        // Erasing starts one byte below the full length, so the whole text is
                        // asked once. "bank mail" has nine bytes and gives nine requests going up
                        // and eight coming down.
                        for (size_t n = text.size() - 1; n >= 1; --n)
                            keystrokes.push_back(text.substr(0, n));
                        for (const std::string& keystroke : keystrokes) {
                            // Only the text changes within a run; the rest of the request stays as
                            // set above, as it does when someone types into one search box.
                            request.text = keystroke;
                            ASSERT_EQ(items->searchItems(request), searchedByStatements(vault->connection(), request))
                                << "'" << keystroke << "' mode " << mode << " reserved " << reserved << " state "
                                << state.first << state.second << " among " << among.size();
                            ++compared;
                        }
                    }
    // This guards against loops that silently compare nothing. The nine texts give 93 keystrokes,
    // and 24 combinations of mode, reserved fields, state and candidates make 2,232 comparisons.
    EXPECT_GT(compared, 1000);
}
