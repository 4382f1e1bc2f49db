/*
 * Exercises the in-memory record types without a database: an item picks its subtitle from its
 * fields or note, and a field keeps earlier values that can be sealed into JSON, read back and
 * restored. Small helpers build items whose fields get their uids from list position, so a test
 * can address a field by uid and by index. The history tests share one random key between writing
 * and reading, because entries sealed under one key can't be opened under another. History runs
 * newest first, both in memory and in the JSON. Table-driven tests build a new object for each
 * row, since the calls under test change the object they run on.
 */
#include "records/Item.h"
#include "records/TemplateField.h"
#include "utils/Crypto.h"
#include "utils/Hex.h"
#include "utils/Random.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace Kelvra;

namespace {

const std::string kUuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Rows are written as brace lists in this order, with the last two left out when zero.
// {"username", "alice", 1, 0, 1} is thus a live but sensitive field of order 1, and {"username",
// "gone", 1, 1} a deleted one.
struct F {
    std::string type;
    std::string value;
    int order;
    int deleted = 0;
    int sensitive = 0;
};

std::unique_ptr<Item> makeItem(const std::string& templateType, const std::string& category,
                               const std::vector<F>& fields, const char* note = nullptr)
{
    // A null note stays null instead of becoming an empty secure string, so that the case of an
    // absent note can be told from an empty one.
    auto item =
        std::make_unique<Item>(kUuid, "primary", 1, 2, 3, "Title", "old", note ? makeSecureString(note) : nullptr,
                               Icon(), 0, 0, 0, 1, category, templateType, 0, 0, 0);
    // Uids count from 1 in list order, so the second row of a test is the field with uid 2,
    // whatever its order value says.
    int uid = 1;
    for (const auto& f : fields)
        item->fields.push_back(std::make_unique<ItemField>(kUuid, uid++, "label", f.type,
                                                           makeSecureString(f.value.c_str()), f.deleted, f.sensitive, 1,
                                                           10, 10, f.order, 0, 0, 0));
    return item;
}

std::unique_ptr<SecureMemory::ByteArray> newKey() { return randomBytes(Crypto::kKeyBufferLength); }

std::unique_ptr<FieldHistoryEntry> entry(const std::string& value, int64_t time)
{
    return std::make_unique<FieldHistoryEntry>(makeSecureString(value.c_str()), time);
}

} // namespace

TEST(ItemSubtitle, FollowsTheTemplateRules)
{
    const std::string longLine(45, 'n');
    // The four-byte character starts at byte 39, so a plain cut at 40 bytes would keep its first
    // byte alone. The expected subtitle is the 39 letters before it, which also shows that the
    // limit counts bytes.
    const std::string emojiAt40 = std::string(39, 'a') + "\xF0\x9F\x98\x80" + "tail";
    // A login takes the first usable candidate after sorting by order, so email with order 5 and
    // phone with order 2 give "555". Blanks around a value go: "  e@x  " gives "e@x". A card
    // number shows its last four digits, 0004 for "5500 0000 0000 0004", but "1234" gives an empty
    // subtitle, as the last four would be the whole number. A sensitive card number is passed over
    // in favour of the other fields, while a login with no candidate stays empty.
    struct Case {
        const char* name;
        std::string templateType;
        std::string category;
        std::vector<F> fields;
        const char* note;
        std::string subtitle;
    } cases[] = {
        {"login skips a sensitive username",
         "login.default",
         "login",
         {{"username", "alice", 1, 0, 1}, {"url", "https://a.example", 2}},
         nullptr,
         "https://a.example"},
        {"login takes list position after sorting by order",
         "login.default",
         "login",
         {{"email", "bob@example.com", 5}, {"phone", "555", 2}},
         nullptr,
         "555"},
        {"login without candidates has no fallback", "login.default", "login", {{"text", "plain", 1}}, nullptr, ""},
        {"login skips deleted and empty",
         "login.default",
         "login",
         {{"username", "gone", 1, 1}, {"username", "", 2}, {"email", "  e@x  ", 3}},
         nullptr,
         "e@x"},
        {"card masks all but the last four",
         "creditcard.default",
         "creditcard",
         {{"ccNumber", "4111111111111111", 1}},
         nullptr,
         "***** 1111"},
        {"card by category",
         "bank.custom",
         "creditcard",
         {{"ccNumber", "5500 0000 0000 0004", 1}},
         nullptr,
         "***** 0004"},
        {"card of four digits", "creditcard.default", "creditcard", {{"ccNumber", "1234", 1}}, nullptr, ""},
        {"sensitive card number falls back to the fields",
         "creditcard.default",
         "creditcard",
         {{"ccNumber", "4111111111111111", 1, 0, 1}, {"ccName", "A HOLDER", 2}},
         nullptr,
         "A HOLDER"},
        {"note: first line without blanks", "note.default", "note", {}, "\n  First line\nsecond line", "First line"},
        {"note: long first line is cut to 40", "note.default", "note", {}, longLine.c_str(), std::string(40, 'n')},
        {"note: absent", "note.default", "note", {}, nullptr, ""},
        {"fields: totp and options are skipped",
         "identity.default",
         "identity",
         {{"totp", "otpauth://x", 1}, {"cardtype_options", "visa", 2}, {"text", "third", 3}},
         nullptr,
         "third"},
        {"fields: multiline gives its first line",
         "other.default",
         "other",
         {{"multiline", "  \n line one\nline two", 1}},
         nullptr,
         "line one"},
        {"fields: a cut never splits a character",
         "other.default",
         "other",
         {{"multiline", emojiAt40, 1}},
         nullptr,
         std::string(39, 'a')},
        {"fields: none left", "other.default", "other", {{"text", "", 1}, {"password", "x", 2, 0, 1}}, nullptr, ""},
    };
    for (const auto& c : cases) {
        auto item = makeItem(c.templateType, c.category, c.fields, c.note);
        // The result is stored in the item and the field list gets sorted on the way, which is why
        // each case has an item of its own.
        item->makeSubtitle();
        EXPECT_EQ(item->subtitle, c.subtitle) << c.name;
    }
}

TEST(ItemSubtitle, SortsFieldsStablyAndRejectsInvalidUtf8)
{
    // The orders 4, 4 and 1 must sort to text, url, username. The url came before the username in
    // the list and has the same order, so a sort that isn't stable could make the subtitle
    // "first".
    auto item = makeItem("login.default", "login", {{"url", "second", 4}, {"username", "first", 4}, {"text", "t", 1}});
    item->makeSubtitle();
    // Looking at the list itself shows that the sort rearranges the item's own fields and not a
    // temporary copy.
    EXPECT_EQ(item->fields[0]->type, "text");
    EXPECT_EQ(item->subtitle, "second") << "equal orders keep their list positions";

    // The byte 0xff can't occur in UTF-8. The call must throw instead of storing a subtitle that
    // holds a broken character.
    auto card = makeItem("creditcard.default", "creditcard", {{"ccNumber", std::string("41111\xff", 6), 1}});
    EXPECT_THROW(card->makeSubtitle(), std::runtime_error);
}

TEST(FieldHistory, WritesNewestFirstSealedAndReadsBack)
{
    auto key = newKey();
    ItemField field(kUuid, 3, "Password", "password", makeSecureString("current"), 0, 0, 1, 10, 10, 1, 0, 0, 0);
    // Entries are added oldest first, yet both the JSON and the list read back have the newer one
    // at index 0.
    field.addHistory(entry("oldest", 100));
    field.addHistory(entry("newer", 200));
    auto json = field.writeHistoryToJSON(key.get());
    ASSERT_TRUE(json);
    const std::string text(json->data(), json->size());
    // The text must be compact and its keys in alphabetical order, so that equal histories have
    // the same layout when written again.
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_LT(text.find("\"encrypted\""), text.find("\"updated_at\""));
    EXPECT_LT(text.find("\"updated_at\""), text.find("\"value\""));
    const auto array = nlohmann::json::parse(text);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0].at("updated_at"), 200);
    EXPECT_EQ(array[0].at("encrypted"), true);
    // "newer" has 5 bytes and the tag 16, which makes 21 bytes or 42 hexadecimal digits.
    EXPECT_EQ(array[0].at("value").get<std::string>().size(), (5u + 16u) * 2) << "ciphertext and tag as hex";
    EXPECT_EQ(text.find("newer"), std::string::npos) << "no value in the clear";

    // The reader gets the same item uuid as the writer, because the uuid goes into the encryption
    // next to the key, as the encrypt call in the next test shows.
    ItemField reader(kUuid, 3, "Password", "password", makeSecureString(""), 0, 0, 1, 10, 10, 1, 0, 0, 0);
    reader.readHistoryFromJSON(*json, key.get());
    ASSERT_EQ(reader.history.size(), 2u);
    EXPECT_EQ(*reader.history[0]->value, "newer");
    EXPECT_EQ(reader.history[0]->updatedAt, 200);
    EXPECT_EQ(*reader.history[1]->value, "oldest");

    // A field without history gives an empty buffer, not a null pointer and not the text "[]".
    ItemField empty(kUuid, 4, "x", "text", makeSecureString(""), 0, 0, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(empty.writeHistoryToJSON(key.get())->empty());
}

TEST(FieldHistory, ReadingKeepsWhatCouldBeRead)
{
    auto key = newKey();
    // Sealed by hand with the parameters a field uses, so that the test can put the value into
    // JSON of its own making. The length 6 leaves out the terminating zero.
    const std::string sealed = [&] {
        auto s = Crypto::encrypt("secret", 6, key->data, key->length, kUuid.c_str());
        return s->toHex();
    }();
    // Entries are read in turn up to the first malformed one, and those before it are kept. A
    // missing time in the first entry therefore gives nothing, even though the second is sound,
    // and the number 3 as a second value leaves just "a". Failed decryption doesn't count as
    // malformed: the row of zeros is valid hexadecimal that can't be opened, and it comes back as
    // it was stored. Input that isn't a JSON array gives an empty history without throwing.
    struct Case {
        const char* name;
        std::string json;
        std::vector<std::string> values;
    } cases[] = {
        {"plain entries of older data",
         R"([{"value":"a","updated_at":5},{"value":"b","updated_at":4,"encrypted":false}])",
         {"a", "b"}},
        {"sealed entry", "[{\"encrypted\":true,\"updated_at\":1,\"value\":\"" + sealed + "\"}]", {"secret"}},
        {"entry under another key keeps the stored text",
         "[{\"encrypted\":true,\"updated_at\":1,\"value\":\"" + std::string(sealed.size(), '0') + "\"}]",
         {std::string(sealed.size(), '0')}},
        {"first entry without a time stops at once", R"([{"value":"a"},{"value":"b","updated_at":4}])", {}},
        {"a bad later entry keeps the earlier ones",
         R"([{"value":"a","updated_at":5},{"value":3,"updated_at":4}])",
         {"a"}},
        {"not JSON", "not json", {}},
        {"not an array", R"({"value":"a","updated_at":5})", {}},
    };
    for (const auto& c : cases) {
        // A new field for each case, so that no entry of the case before can show up in the
        // comparison.
        ItemField field(kUuid, 1, "l", "password", makeSecureString(""), 0, 0, 1, 0, 0, 0, 0, 0, 0);
        field.readHistoryFromJSON(*makeSecureString(c.json.c_str()), key.get());
        std::vector<std::string> values;
        for (const auto& e : field.history)
            values.emplace_back(e->value->data(), e->value->size());
        EXPECT_EQ(values, c.values) << c.name;
    }
}

TEST(ItemFieldChanges, UpdateValueKeepsHistoryOnlyOnRealChange)
{
    auto item = makeItem("login.default", "login", {{"password", "one", 1}, {"password", "same", 2, 1}});
    // The reference survives changes to the list, since the list holds pointers and the field
    // itself stays where it is.
    ItemField& field = *item->fields[0];
    // Setting the value it already has must be a complete no-op: the time stays at the 10 given by
    // makeItem, and 500 is not taken over.
    item->updateFieldValue(*makeSecureString("one"), 1, 500);
    EXPECT_TRUE(field.history.empty());
    EXPECT_FALSE(field.changed);
    EXPECT_EQ(field.updatedAt, 10);

    // The order inside the update matters: the old value goes into the history with its old time,
    // 10, before the field takes the new value and 500.
    item->updateFieldValue(*makeSecureString("two"), 1, 500);
    EXPECT_EQ(*field.value, "two");
    ASSERT_EQ(field.history.size(), 1u);
    EXPECT_EQ(*field.history[0]->value, "one");
    EXPECT_EQ(field.history[0]->updatedAt, 10) << "the old update time";
    EXPECT_EQ(field.updatedAt, 500);
    EXPECT_EQ(field.valueUpdatedAt, 500);
    EXPECT_TRUE(field.changed);

    item->updateFieldValue(*makeSecureString("other"), 2, 600);
    EXPECT_EQ(*item->fields[1]->value, "same") << "a deleted field is not updated";

    // With historical at 0, a new value leaves no trace of the one it replaces, so the list still
    // has just the entry for "one".
    field.historical = 0;
    item->updateFieldValue(*makeSecureString("three"), 1, 700);
    EXPECT_EQ(field.history.size(), 1u);
}

TEST(ItemFieldChanges, RestoreFromHistory)
{
    // The two times differ on purpose, 10 and 20. The entry made for "now" further down must carry
    // the second of them.
    ItemField field(kUuid, 1, "l", "password", makeSecureString("now"), 0, 0, 1, 10, 20, 1, 0, 0, 0);
    field.addHistory(entry("", 5));
    field.addHistory(entry("before", 8));
    // With two entries the valid indexes are 0 and 1. An index past the end is refused and the
    // field isn't marked as changed.
    EXPECT_FALSE(field.restoreFromHistory(2));
    EXPECT_FALSE(field.changed);

    // Restoring is an update like any other: "now" goes to the front of the history and the
    // restored entry stays in it. The list becomes "now", "before" and the empty value, which
    // moves the empty one from index 1 to 2.
    ASSERT_TRUE(field.restoreFromHistory(0));
    EXPECT_EQ(*field.value, "before");
    ASSERT_EQ(field.history.size(), 3u);
    EXPECT_EQ(*field.history[0]->value, "now");
    EXPECT_EQ(field.history[0]->updatedAt, 20);
    EXPECT_TRUE(field.changed);

    ASSERT_TRUE(field.restoreFromHistory(2)); // the empty entry
    EXPECT_EQ(*field.value, "");
    EXPECT_EQ(field.history.size(), 3u) << "restoring an empty value adds no entry";
}

TEST(ItemFieldRules, InitialAuditRangeAndExtra)
{
    // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
    // follows, and b and c are such digits. The first character has two bytes, so an initial of
    // two characters is three bytes long here.
    ItemField accented(kUuid, 1, "l", "password",
                       makeSecureString("\xC3\xA9"
                                        "bc"),
                       0, 0, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(accented.getInitial(), "\xC3\xA9"
                                     "b");
    // The transaction password type gets an initial like a plain password does; a text field gives
    // an empty one.
    ItemField txn(kUuid, 1, "l", "ccTxnpassword", makeSecureString("xyz"), 0, 0, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(txn.getInitial(), "xy");
    ItemField text(kUuid, 1, "l", "text", makeSecureString("xyz"), 0, 0, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(text.getInitial(), "");

    // Both ends are tested from outside and inside: 4001 to 4998 are excluded, 4000 and 4999 are
    // not.
    for (auto [uid, excluded] : {std::pair{4000, false}, {4001, true}, {4500, true}, {4998, true}, {4999, false}})
        EXPECT_EQ(ItemField::isAuditExcludedUid(uid), excluded) << uid;

    // A readable object decides the flag, and a missing key means false, so {"other":1} clears it.
    // Empty text, text that isn't JSON and a value that isn't a boolean leave the flag as it was.
    struct Case {
        const char* text;
        bool before;
        bool after;
    } extras[] = {
        {"", true, true},
        {R"({"is_vault_password":true})", false, true},
        {R"({"other":1})", true, false},
        {R"({"is_vault_password":"yes"})", true, true},
        {"garbage", true, true},
    };
    for (const auto& c : extras) {
        ItemField f(kUuid, 1, "l", "password", makeSecureString("x"), 0, 0, 1, 0, 0, 0, 0, 0, 0);
        f.vaultPassword = c.before;
        f.readExtraJSON(c.text);
        EXPECT_EQ(f.vaultPassword, c.after) << c.text;
    }
    // The flag is written only when set. A field without it gives empty text, not an empty object.
    text.vaultPassword = true;
    EXPECT_EQ(text.extraJSON(), R"({"is_vault_password":true})");
    text.vaultPassword = false;
    EXPECT_EQ(text.extraJSON(), "");
}

TEST(ItemFieldRules, ConstructorsAndItemOperations)
{
    ItemField source(kUuid, 7, "Pin", "pin", makeSecureString("1234"), 0, 1, 0, 10, 10, 3, 1, 99, 1);
    source.addHistory(entry("4321", 9));
    source.changed = true;
    source.strength = 3;
    source.vaultPassword = true;
    source.formId = "f";
    // Copying to another item duplicates the value and the history, keeps the form id, takes a
    // newer time, and drops the strength and the vault password flag.
    ItemField copy(source, "other-item");
    EXPECT_EQ(copy.itemUuid, "other-item");
    EXPECT_EQ(*copy.value, "1234");
    // The copy needs a buffer of its own, or a later change to one field would reach the other.
    EXPECT_NE(copy.value.get(), source.value.get());
    ASSERT_EQ(copy.history.size(), 1u);
    EXPECT_EQ(*copy.history[0]->value, "4321");
    EXPECT_GT(copy.updatedAt, 10);
    EXPECT_EQ(copy.strength, 0);
    EXPECT_FALSE(copy.vaultPassword);
    EXPECT_TRUE(copy.changed);
    EXPECT_EQ(copy.formId, "f");

    TemplateField t;
    t.uid = 12;
    t.label = "Email";
    t.type = "email";
    t.sensitive = 1;
    t.order = 4;
    t.formId = "login-form";
    ItemField fromTemplate(t, kUuid);
    EXPECT_EQ(fromTemplate.uid, 12);
    EXPECT_EQ(*fromTemplate.value, "");
    EXPECT_EQ(fromTemplate.historical, 1);
    EXPECT_TRUE(fromTemplate.isValid());
    // A default-constructed field counts as invalid. The lookups below answer with such a field
    // when nothing matches, so a caller has to ask isValid() before using the result.
    EXPECT_FALSE(ItemField().isValid());

    auto item = makeItem("login.default", "login",
                         {{"username", "u1", 1}, {"email", "e1", 2}, {"phone", "p1", 3, 1}, {"text", "t", 4}});
    // Gives the list a second field with uid 1, at the end, to show which of the two a removal
    // takes.
    item->fields.push_back(
        std::make_unique<ItemField>(kUuid, 1, "dup", "text", makeSecureString("last"), 0, 0, 1, 0, 0, 9, 0, 0, 0));
    // The text field and the deleted phone are left out, and the values come in list order.
    EXPECT_EQ(item->getUsernameFieldValues(), (std::vector<std::string>{"u1", "e1"}));
    // One call removes one field. The search runs from the end, so "last" goes and "u1" stays.
    EXPECT_TRUE(item->removeField(1));
    EXPECT_EQ(*item->fields[0]->value, "u1") << "the last field with the uid goes first";
    EXPECT_FALSE(item->removeField(42));
    EXPECT_FALSE(item->getFieldByUid(42).isValid());
    EXPECT_FALSE(item->getFirstFieldOfType("phone").isValid()) << "deleted fields are not found";
    // Each field has its own copy of the item's uuid, so the change must reach all of them or they
    // would point to the old item.
    item->setUuid("new-uuid");
    for (const auto& f : item->fields)
        EXPECT_EQ(f->itemUuid, "new-uuid");
}
