/*
 * Checks how Parser turns JSON records into new items and merges update records into stored ones.
 * Most update tests start from storedItem, whose times are all 1000, and from sameRecord, which
 * repeats that item exactly; a test edits the record and looks at what the merge reports and
 * marks. Field values travel encrypted by MemoryCipher, so records are built with seal and results
 * read with plain. A failed parse returns no item and explains itself in an error text, while some
 * wrong JSON kinds throw instead.
 */
#include "codec/Parser.h"
#include "records/CatalogLabelSource.h"
#include "records/Item.h"
#include "records/ItemFieldTypes.h"
#include "utils/MemoryCipher.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace Kelvra;
using nlohmann::json;

namespace {

// Values in the records must be encrypted this way, as the parser decrypts them before it stores
// or compares them.
std::string seal(const std::string& text) { return MemoryCipher::instance().encrypt(text); }

std::string plain(const SecureString& value) { return std::string(value.data(), value.size()); }

class ParserItemUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stands in for the label catalogue with two known labels, uids 10 and 11 of
        // login.default. An empty string means that the catalogue has no label, as for field 20.
        setCatalogLabelLookup([](const std::string& templateType, int32_t uid) {
            if (templateType == "login.default" && uid == 10)
                return std::string("Username");
            if (templateType == "login.default" && uid == 11)
                return std::string("Password");
            return std::string();
        });
    }
    // The lookup is set through a free function and outlives the fixture, so it is cleared for the
    // tests that follow.
    void TearDown() override { setCatalogLabelLookup(nullptr); }

    static json field(int uid, const std::string& label, const std::string& type, const std::string& value, int orde)
    {
        return {{"item_field_uid", uid}, {"label", label}, {"type", type}, {"value", seal(value)}, {"orde", orde}};
    }

    // A stored login item with a username (10), a password (11) and a note field (20).
    static std::unique_ptr<Item> storedItem()
    {
        json record = {{"title", "Bank"},
                       {"uuid", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                       {"vault_uuid", "primary"},
                       {"template", "login.default"},
                       {"category", "cat"},
                       {"fields", json::array({field(10, "Username", "username", "alice", 1),
                                               field(11, "Password", "password", "old-secret", 2),
                                               field(20, "Memo", "text", "", 3)})}};
        std::string error;
        auto item = Parser::parseItemJSON(record, error);
        // The times are set far into the past and the flags cleared, so a later time above 1000 or
        // a set flag can only come from the update under test.
        for (auto& f : item->fields) {
            f->updatedAt = 1000;
            f->valueUpdatedAt = 1000;
            f->changed = false;
        }
        item->metaUpdatedAt = item->fieldUpdatedAt = 1000;
        return item;
    }

    // An update record that repeats the stored item exactly.
    static json sameRecord()
    {
        // The values that storedItem does not name, such as favorite 0, auto_submit 1 and the
        // icon, repeat the defaults of a new item. If those defaults change, this record must
        // change with them, or the comparisons see a difference.
        return {{"title", "Bank"},
                {"category", "cat"},
                {"favorite", 0},
                {"auto_submit", 1},
                {"note", ""},
                {"icon", {{"type", 1}, {"image", {{"file", "misc/login"}}}, {"uuid", ""}, {"fav", ""}}},
                {"fields",
                 json::array({field(10, "Username", "username", "alice", 1),
                              field(11, "Password", "password", "old-secret", 2), field(20, "Memo", "text", "", 3)})}};
    }

    // Merges into a fresh stored item at each call, so calls do not influence one another. Callers
    // set "changed" to false beforehand.
    static std::unique_ptr<Item> update(const json& record, bool& changed, bool checkOnly = false)
    {
        std::string error;
        auto item = Parser::parseItemJSONForUpdate(storedItem(), record, error, changed, checkOnly);
        EXPECT_TRUE(item) << error;
        return item;
    }
};

} // namespace

TEST_F(ParserItemUpdate, NewItemNormalisesTitleAndTakesDefaults)
{
    struct Case {
        std::string title;
        std::string stored;
    };
    for (const Case& c : {Case{"", "No Title"}, Case{"A\tB\nC", "ABC"}, Case{" Keep  me ", " Keep  me "}}) {
        json record = {
            {"title", c.title}, {"uuid", "u"}, {"vault_uuid", "v"}, {"template", "note.default"}, {"category", "c"}};
        std::string error;
        auto item = Parser::parseItemJSON(record, error);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->title, c.stored);
        EXPECT_EQ(item->favorite, 0);
        EXPECT_EQ(item->autoSubmit, 1);
        EXPECT_EQ(item->icon, Icon());
        EXPECT_TRUE(item->getNote() && item->getNote()->empty());
        // A new item has one time for its creation, its metadata and its fields.
        EXPECT_EQ(item->createdAt, item->metaUpdatedAt);
        EXPECT_EQ(item->createdAt, item->fieldUpdatedAt);
    }
}

TEST_F(ParserItemUpdate, NewItemRejectsMissingOrWrongKeys)
{
    const json base = {{"title", "t"}, {"uuid", "u"}, {"vault_uuid", "v"}, {"template", "x"}, {"category", "c"}};
    // Each key is tested alone, first absent and then as a number, because the two faults have
    // different messages.
    for (const char* key : {"title", "uuid", "vault_uuid", "template", "category"}) {
        std::string error;
        json missing = base;
        missing.erase(key);
        EXPECT_FALSE(Parser::parseItemJSON(missing, error)) << key;
        EXPECT_EQ(error, "Title or UUId or Template type or category json is null");
        json wrong = base;
        wrong[key] = 5;
        EXPECT_FALSE(Parser::parseItemJSON(wrong, error)) << key;
        EXPECT_EQ(error, "Title or UUId or Template type or category json is not a string");
    }
    std::string error;
    // A record that is no object is not reported through the error text; the JSON library's
    // exception passes through.
    EXPECT_THROW(Parser::parseItemJSON(json::array(), error), json::type_error);
}

TEST_F(ParserItemUpdate, FieldRecordsAndTheirErrors)
{
    struct Case {
        json record;
        const char* error; // null: a field is made
    };
    // A null label counts as missing. The type "word#" is refused although "word" and ".word#"
    // pass, and numbers may be signed, unsigned or float.
    const Case cases[] = {
        {{{"label", "x"}, {"orde", 1}}, "Uid or label or order is null"},
        {{{"item_field_uid", 1}, {"label", nullptr}, {"orde", 1}}, "Uid or label or order is null"},
        {{{"item_field_uid", "1"}, {"label", "x"}, {"orde", 1}},
         "Uid is not a number or label is not a string or order is not a number"},
        {{{"item_field_uid", 1}, {"label", "x"}, {"orde", 1}, {"type", "word#"}}, "Field type:word#is not valid."},
        {{{"item_field_uid", 1}, {"label", "x"}, {"orde", 1}, {"type", "word"}}, nullptr},
        {{{"item_field_uid", 1}, {"label", "x"}, {"orde", 1}, {"type", ".word#"}}, nullptr},
        {{{"item_field_uid", 1.0}, {"label", "x"}, {"orde", 2u}}, nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        auto f = Parser::parseItemFieldJSON(c.record, "item", 77, "login.default", error);
        if (c.error) {
            EXPECT_FALSE(f) << c.record.dump();
            EXPECT_EQ(error, c.error);
        } else {
            ASSERT_TRUE(f) << c.record.dump();
            // The time passed in, 77, becomes both the field's time and the time of its value.
            EXPECT_EQ(f->updatedAt, 77);
            EXPECT_EQ(f->valueUpdatedAt, 77);
        }
    }
    // Goes through the whole table of known types, so a type added there must be accepted by the
    // parser as well.
    for (const char* type : ItemFieldTypes) {
        std::string error;
        EXPECT_TRUE(Parser::parseItemFieldJSON({{"item_field_uid", 1}, {"label", "x"}, {"orde", 1}, {"type", type}},
                                               "item", 1, "t", error))
            << type;
    }
    std::string error;
    auto f = Parser::parseItemFieldJSON({{"item_field_uid", 3}, {"label", "x"}, {"orde", 1}}, "item", 1, "t", error);
    ASSERT_TRUE(f);
    // The defaults of a field that names only its uid, label and order: plain text, history kept,
    // not sensitive.
    EXPECT_EQ(f->type, "text");
    EXPECT_EQ(f->historical, 1);
    EXPECT_EQ(f->sensitive, 0);
    // A number is no substitute for a boolean here and throws, unlike "sensitive", which accepts
    // both.
    EXPECT_THROW(
        Parser::parseItemFieldJSON({{"item_field_uid", 3}, {"label", "x"}, {"orde", 1}, {"is_vault_password", 1}}, "i",
                                   1, "t", error),
        json::type_error);
}

TEST_F(ParserItemUpdate, SensitiveReadsNumbersAndBooleans)
{
    struct Case {
        json value;
        int32_t stored;
    };
    // A number is stored as it is, so 3 stays 3 and is not reduced to 1; text falls back to 0.
    for (const Case& c : {Case{true, 1}, Case{false, 0}, Case{3, 3}, Case{"yes", 0}}) {
        std::string error;
        auto f = Parser::parseItemFieldJSON(
            {{"item_field_uid", 1}, {"label", "x"}, {"orde", 1}, {"sensitive", c.value}}, "i", 1, "t", error);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->sensitive, c.stored) << c.value.dump();
    }
}

TEST_F(ParserItemUpdate, CatalogueLabelsAreStoredEmptyAndShownAgain)
{
    auto item = storedItem();
    const ItemField& username = item->getFieldByUid(10);
    // The label sent equals the catalogue's, so an empty one is stored and the catalogue is asked
    // again on output. "Memo" has no entry there and is stored as sent.
    EXPECT_EQ(username.label, "");
    EXPECT_EQ(item->getFieldByUid(20).label, "Memo");
    EXPECT_EQ(Parser::itemFieldToJSON(username, item->templateType, true, true)["label"], "Username");
}

TEST_F(ParserItemUpdate, RepeatingTheStoredItemChangesNothing)
{
    // Both modes must agree that nothing changed, so defaults, encrypted values and catalogue
    // labels have to compare equal to what is stored.
    for (bool checkOnly : {false, true}) {
        bool changed = false;
        auto item = update(sameRecord(), changed, checkOnly);
        EXPECT_FALSE(changed) << checkOnly;
        for (const auto& f : item->fields)
            EXPECT_FALSE(f->changed) << f->uid;
    }
}

TEST_F(ParserItemUpdate, UpdateRulesTable)
{
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        bool checkOnly;
        bool changed;
    };
    // Each row edits one thing in a copy of the matching record. The title is cleaned before the
    // comparison, so "Ba\tnk" is still "Bank". In check-only mode a new icon counts as a change
    // but a new order does not. A favorite of the wrong type is skipped, and "fields" that is no
    // array leaves the stored fields alone instead of deleting them.
    const Case cases[] = {
        {"title", [](json& r) { r["title"] = "Other"; }, false, true},
        {"title with only a tab added", [](json& r) { r["title"] = "Ba\tnk"; }, false, false},
        {"category", [](json& r) { r["category"] = "c2"; }, false, true},
        {"favorite as float", [](json& r) { r["favorite"] = 1.0; }, false, true},
        {"favorite of wrong type is absent", [](json& r) { r["favorite"] = "1"; }, false, false},
        {"icon", [](json& r) { r["icon"]["image"]["file"] = "cc/visa"; }, false, true},
        {"icon in check-only mode", [](json& r) { r["icon"]["image"]["file"] = "cc/visa"; }, true, true},
        {"note", [](json& r) { r["note"] = seal("n"); }, false, true},
        {"orde", [](json& r) { r["fields"][0]["orde"] = 9; }, false, true},
        {"orde in check-only mode", [](json& r) { r["fields"][0]["orde"] = 9; }, true, false},
        {"built-in label while stored empty, check-only", [](json& r) { r["fields"][0]["label"] = "Username"; }, true,
         false},
        {"custom label", [](json& r) { r["fields"][0]["label"] = "Login"; }, false, true},
        {"excluded", [](json& r) { r["fields"][1]["excluded"] = 1; }, false, true},
        {"field omitted", [](json& r) { r["fields"].erase(2); }, false, true},
        {"fields not an array", [](json& r) { r["fields"] = json::object(); }, false, false},
    };
    for (const Case& c : cases) {
        json record = sameRecord();
        c.edit(record);
        bool changed = false;
        update(record, changed, c.checkOnly);
        EXPECT_EQ(changed, c.changed) << c.name;
    }
}

TEST_F(ParserItemUpdate, OmittedFieldIsMarkedDeleted)
{
    json record = sameRecord();
    record["fields"].erase(2);
    bool changed = false;
    auto item = update(record, changed);
    // The field is still found in the item: it is kept and marked, with a new time on the field
    // and on the item, so the deletion itself can be seen as a change.
    const ItemField& memo = item->getFieldByUid(20);
    EXPECT_EQ(memo.deleted, 1);
    EXPECT_TRUE(memo.changed);
    EXPECT_GT(memo.updatedAt, 1000);
    EXPECT_GT(item->fieldUpdatedAt, 1000);
}

TEST_F(ParserItemUpdate, ValueChangeKeepsHistoryNewestFirst)
{
    json record = sameRecord();
    // Index 1 is the password, which has an old value to keep; index 2 is the memo, whose old
    // value is empty.
    record["fields"][1]["value"] = seal("new-secret");
    record["fields"][2]["value"] = seal("was empty");
    bool changed = false;
    auto item = update(record, changed);
    ASSERT_TRUE(changed);
    const ItemField& password = item->getFieldByUid(11);
    EXPECT_EQ(plain(*password.value), "new-secret");
    ASSERT_EQ(password.history.size(), 1u);
    EXPECT_EQ(plain(*password.history[0]->value), "old-secret");
    EXPECT_EQ(password.history[0]->updatedAt, 1000) << "the field's previous update time";
    EXPECT_GT(password.valueUpdatedAt, 1000);
    EXPECT_TRUE(item->getFieldByUid(20).history.empty()) << "an empty old value is not kept";

    // A second change puts the newer old value in front.
    json again = sameRecord();
    again["fields"][1]["value"] = seal("third");
    std::string error;
    changed = false;
    // The item is moved in and comes back as the result, so the history built by the first update
    // is carried into the second.
    item = Parser::parseItemJSONForUpdate(std::move(item), again, error, changed, false);
    ASSERT_TRUE(item);
    const ItemField& p = item->getFieldByUid(11);
    // After old-secret, new-secret and third, the history reads new-secret, old-secret; the
    // current value is not part of it.
    ASSERT_EQ(p.history.size(), 2u);
    EXPECT_EQ(plain(*p.history[0]->value), "new-secret");
    EXPECT_EQ(plain(*p.history[1]->value), "old-secret");

    // A field that keeps no history never gains any.
    auto noHistory = storedItem();
    // History is turned off in the stored field and in the record alike, so the record does not
    // turn it on again during the update.
    noHistory->getFieldByUid(10).historical = 0;
    json off = sameRecord();
    off["fields"][0]["historical"] = 0;
    off["fields"][0]["value"] = seal("bob");
    changed = false;
    noHistory = Parser::parseItemJSONForUpdate(std::move(noHistory), off, error, changed, false);
    ASSERT_TRUE(noHistory);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(noHistory->getFieldByUid(10).history.empty());
}

TEST_F(ParserItemUpdate, TabsAndLineFeedsByFieldType)
{
    const std::string tabbed = "pa\tss\nword";
    struct Case {
        int index;
        const char* type;
        std::string stored;
    };
    // Passwords and multi-line texts keep every character; other texts lose tabs and line feeds.
    for (const Case& c : {Case{1, "password", tabbed}, Case{2, "multiline", tabbed}, Case{2, "text", "password"}}) {
        json record = sameRecord();
        record["fields"][c.index]["type"] = c.type;
        record["fields"][c.index]["value"] = seal(tabbed);
        bool changed = false;
        auto item = update(record, changed);
        EXPECT_EQ(plain(*item->fields[static_cast<size_t>(c.index)]->value), c.stored) << c.type;
    }
    // New fields keep their values.
    json record = sameRecord();
    // The uid 30 is not in the stored item, so the field is added. Its value keeps tabs and line
    // feeds although the type is "text", unlike an update of an existing text field.
    record["fields"].push_back(field(30, "Extra", "text", tabbed, 4));
    bool changed = false;
    auto item = update(record, changed);
    EXPECT_EQ(plain(*item->getFieldByUid(30).value), tabbed);
    EXPECT_TRUE(item->getFieldByUid(30).changed);
}

TEST_F(ParserItemUpdate, FailuresDropTheItem)
{
    struct Case {
        std::function<void(json&)> edit;
        const char* error;
    };
    // The first record breaks a field that is already stored, the second adds a new one without a
    // label. The new field gets the message of the field parser, the stored one a message of its
    // own.
    const Case cases[] = {
        {[](json& r) { r["fields"][0]["type"] = "word#"; }, "invalid field type"},
        {[](json& r) {
             r["fields"].push_back({{"item_field_uid", 40}, {"orde", 1}});
         },
         "Uid or label or order is null"},
    };
    for (const Case& c : cases) {
        json record = sameRecord();
        c.edit(record);
        std::string error;
        bool changed = false;
        // The stored item is handed over with the call, so after a failure the caller has no item
        // left, neither the old nor a half-updated one.
        EXPECT_FALSE(Parser::parseItemJSONForUpdate(storedItem(), record, error, changed, false));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(ParserItemUpdate, FieldsOnlyUpdate)
{
    auto stored = storedItem();
    // Added directly to the stored item with both times at 1000, and left out of the record below
    // to test what omission means for its uid.
    stored->fields.push_back(std::make_unique<ItemField>(stored->uuid, 4001, "form", "text", makeSecureString("f"), 1,
                                                         0, 1, 1000, 1000, 5, 0, 0, 0));
    // The title and the label are there to be ignored: this kind of update takes the value and
    // leaves both as stored.
    json record = {{"title", "Ignored"},
                   {"fields", json::array({{{"item_field_uid", 11}, {"value", seal("x\ty")}, {"label", "ignored"}}})}};
    std::string error;
    bool changed = false;
    auto item = Parser::parseItemFieldsJSONForUpdate(std::move(stored), record, error, changed);
    ASSERT_TRUE(item) << error;
    EXPECT_TRUE(changed);
    EXPECT_EQ(item->title, "Bank");
    // The tab stays, as the field is a password.
    EXPECT_EQ(plain(*item->getFieldByUid(11).value), "x\ty");
    EXPECT_EQ(item->getFieldByUid(11).label, "");
    EXPECT_EQ(item->getFieldByUid(10).deleted, 0) << "omitted outside the web-form range: kept";
    const ItemField& form = item->getFieldByUid(4001);
    EXPECT_EQ(form.deleted, 1);
    EXPECT_TRUE(form.changed);
    // The deletion sets the mark and the changed flag but leaves the time at 1000, whereas a full
    // update gives an omitted field a new time.
    EXPECT_EQ(form.updatedAt, 1000);
}
