/*
 * Checks the JSON written when a whole vault or a hand-picked list of items is exported. The tests
 * put items, folders, icons and attachments into the fixture's vaults, export them, parse the text
 * back and compare its members. Much of what is pinned is the difference between a member that is
 * empty and one that is absent, since a reader of the document has to tell the two apart. Managers
 * are called directly only inside a block that holds the vault's lock, and that block ends before
 * the export runs.
 */
#include "ExchangeFixture.h"

#include "export/VaultExport.h"
#include "records/FieldHistoryEntry.h"
#include "records/Folder.h"

#include <algorithm>
#include <set>

using namespace Kelvra;
using namespace ExchangeTest;
using json = nlohmann::json;

namespace {

// Bytes are stored for this icon only. The second uuid is merely referenced by an item, so the
// export meets a custom icon whose bytes it cannot find.
const std::string kIcon = "1c0a1c0a-0000-4000-8000-000000000001";
const std::string kIconWithoutBytes = "1c0a1c0a-0000-4000-8000-000000000002";

class VaultExport : public ExchangeFixture {
protected:
    // Parsing throws on empty text, which is what a null or closed vault yields, so those cases
    // call exportVaultToJSON directly.
    json whole(const std::shared_ptr<Vault>& vault, bool itemsOnly = false, bool trashed = false, bool archived = false)
    {
        return json::parse(exportVaultToJSON(vault, itemsOnly, trashed, archived));
    }
    // The result refers into the document passed in, so the caller has to keep that document in a
    // variable for as long as it uses the item.
    static const json& itemTitled(const json& document, const std::string& title)
    {
        // Static because it is returned by reference when no title matches; the test is then
        // marked as failed but goes on with a null value.
        static const json none;
        const auto items = document.find("items");
        if (items != document.end())
            for (const auto& item : *items)
                if (item["title"] == title)
                    return item;
        ADD_FAILURE() << "no item " << title;
        return none;
    }
    // A document without "items" gives an empty list. The titles keep the order of the document,
    // so comparing with a vector checks the order as well.
    static std::vector<std::string> titles(const json& document)
    {
        std::vector<std::string> out;
        for (const auto& item : document.value("items", json::array()))
            out.push_back(item["title"]);
        return out;
    }
    // The item has a null note and no fields, which the checks on "Bare" depend on.
    std::string addPlain(Vault& vault, const std::string& uuid, const std::string& title, Icon icon = Icon())
    {
        auto item = std::make_unique<Item>(uuid, vault.getUUID(), 1, 2, 3, title, "", nullptr, icon, 0, 0, 0, 1, "misc",
                                           "misc.other", 0, 0, 0);
        // An ASSERT would not compile here, because it returns without a value and this function
        // returns the uuid.
        EXPECT_TRUE(vault.addItem(std::move(item)));
        return uuid;
    }
    static Icon custom(const std::string& uuid)
    {
        Icon icon(Icon::Custom, uuid);
        return icon;
    }
};

TEST_F(VaultExport, ItemObjectsCarryFieldsHistoryTagsAndAttachments)
{
    const auto shape = TemplateCatalog::instance().getTemplate("login.default");
    ASSERT_TRUE(shape);
    auto site = std::make_unique<Item>(*shape, uuidN(1), "primary");
    site->title = "Site";
    site->favorite = 1;
    site->metaUpdatedAt = 1234;
    site->setNote(secure("note ✓"));
    site->getFieldByUid(10).setValue("alice");
    ItemField& password = site->getFieldByUid(11);
    password.setValue("pw");
    // Both values are set so that they show up in the export, historical even though it is 0. The
    // username field leaves them alone, and its object must lack both members.
    password.expiry = 99;
    password.historical = 0;
    password.updatedAt = 40;
    password.valueUpdatedAt = 41;
    password.history.push_back(std::make_unique<FieldHistoryEntry>(secure("old"), 50));
    site->addField("text", "Extra", secure("x"), 60, false, false);
    ASSERT_TRUE(primary->addItem(std::move(site)));
    addPlain(*primary, uuidN(2), "Bare");

    const std::string tag = uuidN(0x7a9);
    AttachmentManager* files = primary->attachmentManager();
    {
        const auto lock = primary->lock();
        ASSERT_TRUE(primary->folderManager()->addFolder(Folder(tag, "Work", "", "1008", 1700000005, false)));
        ASSERT_TRUE(primary->folderManager()->addItemToFolder(uuidN(1), tag, 7));
        // The three attachments hold 0, 1 and 5000 bytes, with order numbers 0, 1 and 2 that fix
        // their places in the exported array.
        ASSERT_TRUE(files->addAttachment(
            Attachment(uuidN(0xa0), uuidN(1), "empty.txt", 0, "text/plain", 70, 70, 0, 0, Attachment::Unknown),
            bytes("").get()));
        ASSERT_TRUE(files->addAttachment(
            Attachment(uuidN(0xa1), uuidN(1), "one.bin", 1, "application/x", 71, 71, 0, 1, Attachment::Unknown),
            bytes("\x01").get()));
        ASSERT_TRUE(files->addAttachment(
            Attachment(uuidN(0xa2), uuidN(1), "big.bin", 5000, "application/x", 72, 72, 0, 2, Attachment::Unknown),
            bytes(std::string(5000, 'L')).get()));
    }
    // The large attachment's own file goes missing: its object has no "data".
    ASSERT_TRUE(std::filesystem::remove(files->attachmentFilePath(uuidN(0xa2))));

    const json document = whole(primary);
    const json& item = itemTitled(document, "Site");
    // The full set of names is compared, so a member that is added by mistake fails the test just
    // as a missing one does.
    std::set<std::string> keys;
    for (const auto& member : item.items())
        keys.insert(member.key());
    EXPECT_EQ(keys,
              (std::set<std::string>{"attachments", "auto_submit", "category", "favorite", "fields", "folders", "icon",
                                     "note", "subtitle", "template_type", "title", "updated_at", "uuid"}));
    EXPECT_EQ(item["uuid"], uuidN(1));
    EXPECT_EQ(item["template_type"], "login.default");
    EXPECT_EQ(item["category"], "login");
    EXPECT_EQ(item["favorite"], 1);
    EXPECT_EQ(item["updated_at"], 1234);
    EXPECT_EQ(item["auto_submit"], 1);
    EXPECT_EQ(item["note"], "note ✓");
    EXPECT_TRUE(item["icon"].is_object() && item["icon"].contains("type"));

    // Every template field and the extra one, by order number; empty labels come from the catalogue.
    ASSERT_EQ(item["fields"].size(), shape->fields.size() + 1);
    // Equal order numbers pass, a falling one fails; starting at 0 also rules out a negative first
    // number.
    int previous = 0;
    for (const auto& field : item["fields"]) {
        EXPECT_GE(field["order"].get<int>(), previous);
        previous = field["order"];
    }
    // The template fields are found by their uid. The extra field is found by its label, because
    // addField was not given a uid.
    json username, pass, extra;
    for (const auto& field : item["fields"]) {
        if (field["uid"] == 10)
            username = field;
        if (field["uid"] == 11)
            pass = field;
        if (field["label"] == "Extra")
            extra = field;
    }
    EXPECT_EQ(username["label"], "Username");
    EXPECT_EQ(username["value"], "alice");
    EXPECT_EQ(username["type"], "username");
    EXPECT_FALSE(username.contains("expiry"));
    EXPECT_FALSE(username.contains("historical"));
    EXPECT_FALSE(username.contains("history"));
    // Comparing the whole object also catches surplus members. The order is copied from the result
    // itself, so its value is left open here.
    EXPECT_EQ(pass, (json{{"uid", 11},
                          {"label", "Password"},
                          {"value", "pw"},
                          {"type", "password"},
                          {"sensitive", 1},
                          {"updated_at", 40},
                          {"value_updated_at", 41},
                          {"order", pass["order"]},
                          {"expiry", 99},
                          {"historical", 0},
                          {"history", json::array({{{"value", "old"}, {"updated_at", 50}}})}}));
    EXPECT_EQ(extra["value"], "x");
    EXPECT_GE(extra["uid"].get<int>(), 5001);

    EXPECT_EQ(item["folders"], json::array({tag}));
    EXPECT_EQ(
        document["folders"],
        json::array(
            {{{"uuid", tag}, {"title", "Work"}, {"parent_uuid", ""}, {"icon", "1008"}, {"updated_at", 1700000005}}}));
    ASSERT_EQ(item["attachments"].size(), 3u);
    // An attachment without content still has "data", as an empty string; only the one whose file
    // was removed lacks the member.
    EXPECT_EQ(item["attachments"][0], (json{{"name", "empty.txt"},
                                            {"kind", "text/plain"},
                                            {"updated", 70},
                                            {"order", 0},
                                            {"uuid", uuidN(0xa0)},
                                            {"data", ""}}));
    // Base64 of the single byte 0x01: its bits 00000001 are padded to 000000 010000, which gives
    // "AQ", and "==" fills up the group of four.
    EXPECT_EQ(item["attachments"][1]["data"], "AQ==");
    EXPECT_EQ(item["attachments"][2]["name"], "big.bin");
    EXPECT_FALSE(item["attachments"][2].contains("data"));

    const json& bare = itemTitled(document, "Bare");
    EXPECT_EQ(bare["note"], "") << "an item without a note still has one";
    EXPECT_FALSE(bare.contains("fields"));
    EXPECT_FALSE(bare.contains("folders"));
    EXPECT_FALSE(bare.contains("attachments"));
}

TEST_F(VaultExport, CustomIconsRepeatPerItemAndModesDropWhatTheyLeaveOut)
{
    {
        const auto lock = primary->lock();
        ASSERT_TRUE(primary->iconManager()->addOrUpdateIcon(kIcon, bytes("\x89PNG").get(), 0, 5));
        ASSERT_TRUE(primary->folderManager()->addFolder(Folder(uuidN(0x7a9), "Work", "", "1008", 5, false)));
    }
    addPlain(*primary, uuidN(1), "C", custom(kIcon));
    addPlain(*primary, uuidN(2), "D", custom(kIcon));
    addPlain(*primary, uuidN(3), "E", custom(kIconWithoutBytes));
    {
        const auto lock = primary->lock();
        ASSERT_TRUE(primary->folderManager()->addItemToFolder(uuidN(1), uuidN(0x7a9), 7));
    }

    // Icon bytes are written as lower-case hex, two digits each: 0x89 gives 89, P gives 50, N
    // gives 4e and G gives 47.
    const json icon = {{"uuid", kIcon}, {"data", "89504e47"}};
    const json document = whole(primary);
    const json& icons = document["custom_icons"];
    // Two items show the stored icon and one shows the icon without bytes, which makes 2 + 1
    // entries.
    EXPECT_EQ(icons.size(), 3u);
    EXPECT_EQ(std::count(icons.begin(), icons.end(), icon), 2) << "one entry for every item that shows it";
    EXPECT_EQ(std::count(icons.begin(), icons.end(), json::object()), 1) << "an icon without bytes stays as {}";

    const json itemsOnly = whole(primary, true);
    EXPECT_FALSE(itemsOnly.contains("custom_icons"));
    EXPECT_TRUE(itemsOnly.contains("folders")) << "tags are written in items-only mode too";
    // The first item is in a folder, yet its own list is dropped here while the document's folder
    // list stays.
    for (const auto& item : itemsOnly["items"]) {
        EXPECT_FALSE(item.contains("folders"));
        EXPECT_FALSE(item.contains("attachments"));
    }

    // Items 1 and 3 are chosen: one icon with bytes and one without, so a single icon entry must
    // be left.
    const std::string selected = exportSelectedItemsToJSON(
        json::array({{{"uuid", uuidN(1)}, {"vault_uuid", "primary"}}, {{"uuid", uuidN(3)}, {"vault_uuid", "primary"}}}),
        false);
    const json selection = json::parse(selected);
    EXPECT_EQ(selection["custom_icons"], json::array({icon})) << "an empty icon object is dropped in a selection";
    EXPECT_FALSE(selection.contains("folders"));
    // The item still names its folder by uuid, although a selection carries no folder list to look
    // it up in.
    EXPECT_EQ(selection["items"][0]["folders"], json::array({uuidN(0x7a9)}));
    // dump() without an argument writes no white space and sorted keys, so equal text proves both.
    EXPECT_EQ(selected, selection.dump()) << "the selection document is compact";
    // With the second argument true the icon list is gone, even though the chosen item has an icon
    // with bytes.
    EXPECT_FALSE(
        json::parse(exportSelectedItemsToJSON(json::array({{{"uuid", uuidN(1)}, {"vault_uuid", "primary"}}}), true))
            .contains("custom_icons"));
}

TEST_F(VaultExport, WholeVaultDocumentByContentAndFlags)
{
    EXPECT_EQ(exportVaultToJSON(secondary, false, false, false), "{}");
    {
        const auto lock = secondary->lock();
        ASSERT_TRUE(secondary->folderManager()->addFolder(Folder(uuidN(0x7a9), "Only", "", "1008", 5, false)));
    }
    const json tagsOnly = whole(secondary);
    // With a folder but no items, "folders" is the only member; there is no empty "items" array
    // beside it.
    EXPECT_EQ(tagsOnly.size(), 1u);
    EXPECT_EQ(tagsOnly["folders"].size(), 1u);

    addPlain(*primary, uuidN(1), "active");
    addPlain(*primary, uuidN(2), "trashed");
    addPlain(*primary, uuidN(3), "archived");
    {
        const auto lock = primary->lock();
        ASSERT_TRUE(primary->itemManager()->markItemsTrashed({uuidN(2)}, 1));
        ASSERT_TRUE(primary->itemManager()->markItemsArchived({uuidN(3)}, 1));
    }
    // The flags add to the active items and never replace them, so "active" is expected in all
    // four rows.
    const struct {
        bool trashed, archived;
        std::vector<std::string> titles;
    } cases[] = {
        {false, false, {"active"}},
        {true, false, {"active", "trashed"}},
        {false, true, {"active", "archived"}},
        {true, true, {"active", "trashed", "archived"}},
    };
    // On failure the two flags are printed as digits: "10" means that trashed was on and archived
    // off.
    for (const auto& c : cases)
        EXPECT_EQ(titles(whole(primary, false, c.trashed, c.archived)), c.titles) << c.trashed << c.archived;

    const std::string text = exportVaultToJSON(primary, false, false, false);
    // rfind with position 0 can match only at the very start, so this tests the prefix without
    // searching the rest of the text.
    EXPECT_EQ(text.rfind("{\n    \"items\": [\n        {\n", 0), 0u) << "indented by 4 spaces: " << text.substr(0, 40);

    ASSERT_TRUE(secondary->close());
    // A closed or null vault gives empty text, which differs from the "{}" of a vault that is open
    // but has nothing to export.
    EXPECT_EQ(exportVaultToJSON(secondary, false, false, false), "");
    EXPECT_EQ(exportVaultToJSON(nullptr, false, false, false), "");
}

TEST_F(VaultExport, SelectionTakesOnlyWhatLoadsFromOpenVaults)
{
    addPlain(*primary, uuidN(1), "A");
    addPlain(*secondary, uuidN(2), "S");
    // Only the first and third entries can load. The others have an unknown item, no vault uuid
    // and an unknown vault, and they are skipped without spoiling the rest.
    const json selection = json::array({{{"uuid", uuidN(1)}, {"vault_uuid", "primary"}},
                                        {{"uuid", uuidN(9)}, {"vault_uuid", "primary"}},
                                        {{"uuid", uuidN(2)}, {"vault_uuid", secondary->getUUID()}},
                                        {{"uuid", uuidN(1)}},
                                        {{"uuid", uuidN(1)}, {"vault_uuid", uuidN(0xbad)}}});
    EXPECT_EQ(titles(json::parse(exportSelectedItemsToJSON(selection, false))), (std::vector<std::string>{"A", "S"}));
    ASSERT_TRUE(secondary->close());
    // The same selection after closing the secondary vault: its item drops out and the one from
    // the primary vault stays.
    EXPECT_EQ(titles(json::parse(exportSelectedItemsToJSON(selection, false))), (std::vector<std::string>{"A"}));

    EXPECT_EQ(exportSelectedItemsToJSON(json::array(), false), "{}");
    EXPECT_EQ(exportSelectedItemsToJSON(json::object(), false), "{}");
    // An entry that is not an object is an error for the caller, unlike an entry whose item cannot
    // be loaded.
    EXPECT_THROW(exportSelectedItemsToJSON(json::array({5}), false), json::exception);
}

} // namespace
