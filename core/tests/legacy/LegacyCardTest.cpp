// Former-generation cards: the tab-separated record, the card JSON, the form
// data and the subtitle.
#include "legacy/LegacyCard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

using namespace Kelvra;

namespace {

// The array's length is exactly the text's size, with no terminating zero, so a reader under test
// has to find the end by length alone.
std::unique_ptr<SecureMemory::ByteArray> bytesOf(const std::string& text)
{
    auto bytes = std::make_unique<SecureMemory::ByteArray>(static_cast<std::int32_t>(text.size()), false);
    std::memcpy(bytes->data, text.data(), text.size());
    return bytes;
}

// Copies through c_str, so the text ends at the first zero byte. The field's value pointer has to
// be set, since it is dereferenced without a check.
std::string value(const LegacyCardField& field) { return std::string(field.value->c_str()); }

} // namespace

TEST(LegacyRecord, CurrentFormReadsFieldsDeletedUidsAndFloatTimes)
{
    // uid -7 is a deleted field 7; the time in float notation reads by single precision;
    // the count promises three fields but only two are complete.
    const std::string record = "card-1\t1.4345e+09\tlogin.default\t12\tMail\tmy note\t3\t"
                               "-7\t1400000000\tUser\talice\t11\t0\t"
                               "2\t1300000000\tPass\ts3cr t\t1\t1\t"
                               "3\t1200000000\tLate";
    // The byte array passed to readRecord is a temporary that is gone after that statement, so
    // what the expectations look at has to be held by the card itself.
    LegacyCard card;
    card.readRecord(*bytesOf(record));
    EXPECT_EQ(card.uuid, "card-1");
    // 1.4345e+09 is 1434500000, but floats of this size lie 128 apart. 1434500000 / 128 is
    // 11207031.25, so the nearest float is 11207031 * 128 = 1434499968.
    EXPECT_EQ(card.updateTime, 1434499968);
    EXPECT_EQ(card.templateType, "login.default");
    // The record has no category column. The category is the part of the template type before the
    // dot.
    EXPECT_EQ(card.category, "login");
    EXPECT_EQ(card.iconId, 12);
    EXPECT_EQ(card.title, "Mail");
    EXPECT_EQ(card.note, "my note");
    // A complete field takes six columns: uid, time, label, value, type number and sensitive flag.
    // The third one ends after its label and is dropped without an error.
    ASSERT_EQ(card.fields.size(), 2u);
    EXPECT_EQ(card.fields[0]->uid, 7);
    EXPECT_TRUE(card.fields[0]->deleted);
    // The record stores types as numbers: 11 reads as username here, and 1 as password below.
    EXPECT_EQ(card.fields[0]->type, "username");
    EXPECT_EQ(value(*card.fields[1]), "s3cr t");
    EXPECT_EQ(card.fields[1]->type, "password");
    EXPECT_TRUE(card.fields[1]->sensitive);
    // The order counts from one by position in the record, so the second field gets 2. Here that
    // happens to equal its uid.
    EXPECT_EQ(card.fields[1]->order, 2);
    // The created time is the earliest time among the complete fields. The cut-off third field
    // carries 1200000000, which would be earlier, but it does not count.
    EXPECT_EQ(card.createdTime, 1300000000);
}

TEST(LegacyRecord, EarlierFormAndMalformedRecords)
{
    // Both records stop after the title, once without and once with a closing tab. Neither holds a
    // note or a field count, and both must read the same.
    for (const std::string record : {"u\t100\tbank.default\t3\tMy Bank", "u\t100\tbank.default\t3\tMy Bank\t"}) {
        LegacyCard card;
        card.readRecord(*bytesOf(record));
        // The title of such a record gets the marker text appended directly, with no space
        // between.
        EXPECT_EQ(card.title, "My BankNot Upgraded");
        EXPECT_EQ(card.note, "");
        EXPECT_TRUE(card.fields.empty());
        // Without fields there is no field time to take the minimum of, so the created time is the
        // card's own update time.
        EXPECT_EQ(card.createdTime, 100);
        EXPECT_EQ(card.category, "bank");
    }
    // Three columns are too few even for the earlier form. The reader returns without throwing and
    // leaves the card's uuid empty.
    LegacyCard shortCard;
    shortCard.readRecord(*bytesOf("u\t100\tbank"));
    EXPECT_EQ(shortCard.uuid, "");

    // The field is complete, but its type number 12 is outside the known range. Numbers up to 11
    // are used by the records above.
    LegacyCard badType;
    EXPECT_THROW(badType.readRecord(*bytesOf("u\t1\tt\t1\tT\tN\t1\t1\t1\tL\tv\t12\t0")), std::out_of_range);
    // A time column that is no number at all throws another exception type than a number out of
    // range, so callers can tell the two apart.
    LegacyCard badNumber;
    EXPECT_THROW(badNumber.readRecord(*bytesOf("u\tsoon\tt\t1\tT\tN\t0")), std::invalid_argument);
}

TEST(LegacyCardJson, ReadsFieldsWithTheirFormerTypes)
{
    // Numbers arrive both bare and quoted, and flags both as 0 or 1 and as booleans. The fields
    // also leave out different keys, to show which ones are optional.
    const std::string json = R"({"uuid":"c","updatetime":"500","iconid":4,"name":"Visa","note":"n",
        "templatetype":"creditcard.default","fields":[
        {"uid":1,"updatetime":400,"label":"Number","value":"4111","type":"card_number","sensitive":false,"isdeleted":0},
        {"uid":"2","label":"Kind","value":"a-b--visa","type":"cardtype_options","sensitive":0,"isdeleted":false},
        {"uid":3,"label":"Autofill Info","value":"android://com.app","type":"text","sensitive":0,"isdeleted":0},
        {"label":"Other","value":"android://x","type":"text","sensitive":0,"isdeleted":0},
        {"uid":5,"updatetime":450,"label":"PIN","value":"","type":"txn_password","sensitive":1,"isdeleted":0,
         "history":[{"updatetime":"300","value":"old"}]}]})";
    LegacyCard card;
    auto bytes = bytesOf(json);
    ASSERT_TRUE(card.readJson(bytes.get()));
    EXPECT_EQ(card.updateTime, 500);
    ASSERT_EQ(card.fields.size(), 5u);
    EXPECT_EQ(card.fields[0]->type, "ccNumber");
    EXPECT_EQ(card.fields[1]->uid, 2);
    EXPECT_EQ(card.fields[1]->type, "ccType");
    // For this type only the text behind the double dash is kept: "a-b--visa" becomes "visa".
    EXPECT_EQ(value(*card.fields[1]), "visa");
    EXPECT_EQ(card.fields[2]->type, ".Android#");
    EXPECT_EQ(card.fields[3]->type, "text");
    // A field without a uid is kept and marked with -1 instead of being rejected.
    EXPECT_EQ(card.fields[3]->uid, -1);
    EXPECT_EQ(card.fields[4]->type, "ccTxnpassword");
    ASSERT_EQ(card.fields[4]->history.size(), 1u);
    EXPECT_EQ(card.fields[4]->history[0]->value, "old");
    EXPECT_EQ(card.fields[4]->order, 5);
    // Only fields with a value count for the created time.
    EXPECT_EQ(card.createdTime, 0);
}

TEST(LegacyCardJson, MissingRequiredKeyStopsAfterWhatWasRead)
{
    LegacyCard card;
    // The object has neither an icon id nor a fields list. What was read before the gap stays in
    // the card, so a false result does not mean an untouched card.
    auto bytes = bytesOf(R"({"uuid":"c","updatetime":9,"name":"x","note":"","templatetype":"t"})");
    EXPECT_FALSE(card.readJson(bytes.get()));
    EXPECT_EQ(card.uuid, "c");
    EXPECT_EQ(card.updateTime, 9);
    EXPECT_FALSE(card.readJson(nullptr));
    // Text that does not parse also ends in false, not in an exception. readFormData below behaves
    // differently and lets the exception out.
    auto notJson = bytesOf("{nope");
    EXPECT_FALSE(LegacyCard().readJson(notJson.get()));
}

TEST(LegacyCardJson, WrittenCardReadsBack)
{
    LegacyCard card("u-1", 77, 21, "Title", "Note", "login.default", false, false, "login", "sub");
    auto field = std::make_unique<LegacyCardField>();
    field->uid = 3;
    field->label = "Password";
    field->type = "password";
    field->value = makeSecureString("p\"w");
    field->updateTime = 66;
    field->sensitive = true;
    card.fields.push_back(std::move(field));
    auto json = card.toJson();
    const std::string text(reinterpret_cast<const char*>(json->data), static_cast<size_t>(json->length));
    // The keys come out in alphabetical order because the JSON library keeps objects sorted. The
    // card's category and subtitle are not part of the text, so they do not survive a round trip.
    EXPECT_EQ(text, R"({"fields":[{"isdeleted":false,"label":"Password","sensitive":true,"type":"password",)"
                    R"("uid":3,"updatetime":66,"value":"p\"w"}],"iconid":21,"name":"Title","note":"Note",)"
                    R"("templatetype":"login.default","updatetime":77,"uuid":"u-1"})");
    LegacyCard back;
    ASSERT_TRUE(back.readJson(json.get()));
    EXPECT_EQ(value(*back.fields[0]), "p\"w");
    EXPECT_TRUE(back.fields[0]->sensitive);
}

TEST(LegacyFormData, WatchListAndAutoSubmit)
{
    // Field 2 is deleted, so {1, 3} is the list used when the form data names none. A list that is
    // present wins even when empty, and keeps its own order. The number 0 and the string "0"
    // switch auto-submit off, while the boolean false is ignored.
    struct Case {
        const char* formData;
        bool autoSubmit;
        std::vector<std::int32_t> watch;
    } cases[] = {
        {R"({})", true, {1, 3}},
        {R"({"WATCHFIELDUIDS":[]})", true, {}},
        {R"({"WATCHFIELDUIDS":["3",1],"autosubmit_login":0})", false, {3, 1}},
        {R"({"autosubmit_login":false})", true, {1, 3}},
        {R"({"autosubmit_login":"0"})", false, {1, 3}},
        // Valid JSON that is no object names no watch list either.
        {"null", true, {1, 3}},
        {"[]", true, {1, 3}},
    };
    for (const auto& c : cases) {
        LegacyCard card;
        for (int uid : {1, 2, 3}) {
            auto f = std::make_unique<LegacyCardField>();
            f->uid = uid;
            f->deleted = uid == 2;
            card.fields.push_back(std::move(f));
        }
        // Starting from true means that a false result can only come from the form data.
        card.autoSubmit = true;
        card.readFormData(c.formData);
        EXPECT_EQ(card.autoSubmit, c.autoSubmit) << c.formData;
        EXPECT_EQ(card.watchFieldUids, c.watch) << c.formData;
    }
    LegacyCard card;
    EXPECT_THROW(card.readFormData("{bad"), nlohmann::json::exception);
    card.readFormData("");
    EXPECT_EQ(card.formDataText(), "{}");
}

TEST(LegacyCardSubtitle, ChosenByTemplateType)
{
    // Builds a card with a single field, so the subtitle can come only from that field or from the
    // note.
    auto make = [](const std::string& type, const std::string& fieldType, const std::string& text, bool sensitive) {
        auto card = std::make_unique<LegacyCard>();
        card->templateType = type;
        auto f = std::make_unique<LegacyCardField>();
        f->type = fieldType;
        f->value = makeSecureString(text.c_str());
        f->sensitive = sensitive;
        card->fields.push_back(std::move(f));
        return card;
    };
    auto login = make("login.default", "email", "  a@b.c ", false);
    login->makeSubtitle();
    // The blanks around the value are trimmed away.
    EXPECT_EQ(login->subtitle, "a@b.c");
    auto shortNumber = make("creditcard.default", "ccNumber", "1234", false);
    shortNumber->makeSubtitle();
    // A number of just four digits would be shown in full by the masked form, so it yields no
    // subtitle. Sixteen digits below give the mask and the last four.
    EXPECT_EQ(shortNumber->subtitle, "");
    auto number = make("creditcard.default", "ccNumber", "4111222233334444", false);
    number->makeSubtitle();
    EXPECT_EQ(number->subtitle, "***** 4444");
    auto other = make("misc.other", "kind_options", "visa", false);
    other->makeSubtitle();
    EXPECT_EQ(other->subtitle, "");
    auto note = make("note.default", "text", "", false);
    // The blank first lines are skipped, and the next line of 45 characters is cut to 40. The text
    // after its line break does not appear.
    note->note = "  \n\n" + std::string(45, 'x') + "\nsecond";
    note->makeSubtitle();
    EXPECT_EQ(note->subtitle, std::string(40, 'x'));
}
