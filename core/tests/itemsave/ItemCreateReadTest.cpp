// New items from templates, and the item read in its several shapes.
#include "ItemSaveFixture.h"

#include "records/Template.h"
#include "records/TemplatesManager.h"

namespace ItemSave {
namespace {

// Works with replies of the item commands and looks into the vault only to see what was or was not
// stored. The base fixture empties both vaults before each test, so counts start at zero.
class ItemCreateRead : public ItemSaveTest {
protected:
    // The lock is declared after the vault pointer, so it is released first, while the vault is
    // still held.
    static int itemCount()
    {
        auto v = vault();
        auto lock = v->lock();
        return v->getItemsCount();
    }
    // Pairs the field number of each url field with its readable address, in the order of the
    // record. Values in a reply are encrypted, so they have to be decrypted before they can be
    // compared.
    static std::vector<std::pair<int, std::string>> urlFields(const json& record)
    {
        std::vector<std::pair<int, std::string>> urls;
        for (const auto& field : record["fields"])
            if (field["type"] == "url")
                urls.emplace_back(field["item_field_uid"].get<int>(),
                                  Kelvra::MemoryCipher::instance().decrypt(field["value"])->c_str());
        return urls;
    }
};

TEST_F(ItemCreateRead, CreateItemFromBuiltInLoginAndCustomTemplates)
{
    const auto note = item("create_item", {{"uuid", "note.default"}});
    ASSERT_EQ(note["success"], true) << note.dump();
    EXPECT_EQ(note["item"]["template"], "note.default");
    EXPECT_EQ(note["item"]["category"], "note");
    EXPECT_EQ(note["item"]["fields"], json::array());
    const std::string uuid = note["item"]["uuid"];
    EXPECT_EQ(uuid.size(), 36u);
    // A second call with the same template must give another uuid, so the uuid is made per item
    // and not taken from the template.
    EXPECT_NE(item("create_item", {{"uuid", "note.default"}})["item"]["uuid"], uuid);

    // A login template: the site's title and icon, its two addresses in the
    // website field and in a new field labelled like it.
    const auto google = item("create_item", {{"uuid", "login.Google"}})["item"];
    EXPECT_EQ(google["title"], "Google");
    EXPECT_EQ(google["template"], "login.default");
    EXPECT_EQ(google["icon"]["type"], 1);
    EXPECT_EQ(google["icon"]["image"]["file"], "web/google.com");
    const auto urls = urlFields(google);
    ASSERT_EQ(urls.size(), 2u);
    // The first address goes into the template's own website field, number 13. The second gets an
    // added field, numbered from 5001 up, which keeps it apart from the template's numbers.
    EXPECT_EQ(urls[0], (std::pair<int, std::string>{13, "https://accounts.google.com/"}));
    EXPECT_EQ(urls[1].second, "https://www.google.com/");
    EXPECT_GE(urls[1].first, 5001);
    // The added field is found by its number, so the check does not depend on where in the list it
    // was placed.
    for (const auto& field : google["fields"]) {
        if (field["item_field_uid"] == urls[1].first) {
            EXPECT_EQ(field["label"], "Website");
        }
    }

    // A login name without a matching site is no error: the reply is a plain login form with an
    // empty title and as many fields as login.default.
    const auto unknown = item("create_item", {{"uuid", "login.No Such Site"}})["item"];
    EXPECT_EQ(unknown["title"], "");
    EXPECT_EQ(unknown["fields"].size(), item("create_item", {{"uuid", "login.default"}})["item"]["fields"].size());

    // A custom template of the vault, with a field the user removed from it.
    Kelvra::Template custom("7d3c8f2a-1b4e-4c6d-9e0f-a1b2c3d4e5f6", "Locker", Kelvra::Icon(), "misc", 1, false);
    custom.fields = {Kelvra::TemplateField(1, "Code", "password", 0, true, 1, 1),
                     Kelvra::TemplateField(2, "Gone", "text", 1, false, 1, 2)};
    {
        // The braces end the lock before the next command runs.
        auto v = vault();
        auto lock = v->lock();
        ASSERT_TRUE(v->templatesManager()->addOrUpdateCustomTemplate(custom));
    }
    // One of the two template fields reaches the item: Code is kept, with its sensitive flag as
    // the number 1, and the removed Gone is left out.
    const auto locker = item("create_item", {{"uuid", custom.uuid}})["item"];
    EXPECT_EQ(locker["template"], custom.uuid);
    EXPECT_EQ(locker["category"], "misc");
    ASSERT_EQ(locker["fields"].size(), 1u);
    EXPECT_EQ(locker["fields"][0]["label"], "Code");
    EXPECT_EQ(locker["fields"][0]["sensitive"], 1);

    EXPECT_EQ(itemCount(), 0) << "created items are for the editor; nothing is stored";
    EXPECT_TRUE(events().take().empty());
}

// Compares whole replies, so an additional key in an error reply would fail as well.
TEST_F(ItemCreateRead, CreateItemRefusals)
{
    struct Case {
        json data;
        std::string vault;
        std::string error;
    };
    const std::vector<Case> cases = {
        {json::object(), "primary", "Template UUID not found or is not a string."},
        {{{"uuid", 4}}, "primary", "Template UUID not found or is not a string."},
        {{{"uuid", "nosuch.default"}}, "primary", "Template not found for the given UUID."},
        // The secondary vault is open, so "all" names two vaults.
        {{{"uuid", "note.default"}}, "all", "Please specify vault uuid in which you want to create new item."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(item("create_item", c.data, c.vault),
                  json({{"error", c.error}, {"error_code", -1}, {"success", false}}))
            << c.data.dump() << " " << c.vault;
}

TEST_F(ItemCreateRead, ItemReadsInTheirShapes)
{
    // The login record brings fields 10 and 11, and the PIN added below is number 20. The three
    // reads differ in which of these they return.
    json record = loginRecord(kItem, "Mail");
    record["favorite"] = 1;
    record["fields"].push_back(
        {{"item_field_uid", 20}, {"label", "PIN"}, {"orde", 3}, {"type", "pin"}, {"value", protect("1234")}});
    ASSERT_EQ(item("add", {{"item", record}}), json({{"success", true}}));
    const json id = {{"uuid", kItem}, {"vault_uuid", "primary"}};
    // Marks the item for the watch with field 20 alone, which is why the wearable read below
    // returns one field out of three.
    json watchOnly = id;
    watchOnly.update({{"wearable", 1}, {"fields", {20}}});
    ASSERT_EQ(item("update_wearable", watchOnly), json({{"success", true}}));

    const auto full = item("get_item", id);
    ASSERT_EQ(full["success"], true);
    EXPECT_TRUE(full["item"].contains("fav_url"));
    EXPECT_EQ(full["item"]["fields"].size(), 3u);
    EXPECT_EQ(*Kelvra::MemoryCipher::instance().decrypt(full["item"]["fields"][1]["value"]), "S3cret!x");

    // The autofill read leaves out the PIN and fav_url, both of which the full read has.
    const auto autofill = item("get_item_autofill_only", id)["item"];
    EXPECT_FALSE(autofill.contains("fav_url"));
    std::vector<std::string> types;
    for (const auto& field : autofill["fields"])
        types.push_back(field["type"]);
    EXPECT_EQ(types, (std::vector<std::string>{"username", "password"}));

    // A changed PIN keeps the old one: the watch gets it, the editor's read does not.
    {
        // The change is made directly on the stored item, under the lock, and saved with
        // updateItem. The scope ends before the next command is run.
        auto v = vault();
        auto lock = v->lock();
        auto stored = v->itemManager()->getItem(kItem);
        ASSERT_TRUE(stored);
        stored->updateFieldValue(*Kelvra::makeSecureString("5678"), 20, 2000);
        ASSERT_TRUE(v->updateItem(std::move(stored)));
    }
    // The wearable read gives the current value as plain text, while the old value in the history
    // is still encrypted and has to be decrypted.
    const auto watch = item("get_item_wearable", id)["item"];
    ASSERT_EQ(watch["fields"].size(), 1u);
    EXPECT_EQ(watch["fields"][0]["value"], "5678");
    ASSERT_EQ(watch["fields"][0]["history"].size(), 1u) << watch;
    EXPECT_EQ(*Kelvra::MemoryCipher::instance().decrypt(watch["fields"][0]["history"][0]["value"]), "1234");
    for (const auto& field : item("get_item", id)["item"]["fields"])
        EXPECT_FALSE(field.contains("history")) << field;

    // The copy is a proposal for the editor: it has a new uuid, is no favourite and is not stored,
    // so the vault still counts one item.
    const auto copy = item("duplicate_item", id);
    ASSERT_EQ(copy["success"], true);
    EXPECT_NE(copy["item"]["uuid"], kItem);
    EXPECT_EQ(copy["item"]["favorite"], 0);
    EXPECT_EQ(copy["item"]["title"], "Mail");
    EXPECT_FALSE(copy["item"].contains("fav_url"));
    {
        auto v = vault();
        auto lock = v->lock();
        EXPECT_EQ(v->getItemsCount(), 1);
    }

    // The four reads share their refusals. An unknown item in a known vault and an unknown vault
    // get different texts, so the vault is told apart from the item.
    for (const char* action : {"get_item", "get_item_autofill_only", "get_item_wearable", "duplicate_item"}) {
        EXPECT_EQ(item(action, {{"uuid", kOther}, {"vault_uuid", "primary"}}),
                  json({{"error", "Item not found for given UUID."}, {"error_code", -1}, {"success", false}}))
            << action;
        EXPECT_EQ(item(action, {{"uuid", kItem}, {"vault_uuid", "nosuch"}})["error"], "Vault not found for given UUID.")
            << action;
    }
}

} // namespace
} // namespace ItemSave
