/*
 * Checks that importing a JSON document stores the right items, fields, tags, icons and
 * attachments, and that a failed import leaves no items behind. Documents go in by two routes, as
 * a parsed json value through importJson2Vault or as text through ImportDocument and
 * importDocument, and both must store the same and fail with the same errors. Results are read
 * back through the vault's managers, by exporting the vault again, or straight from the database
 * tables. The fixture's two vaults serve as source and target or as the two sides of a comparison.
 * Calls on the item, folder, icon and attachment managers are made while the vault's lock is held.
 */
#include "ExchangeFixture.h"

#include "db/Statement.h"
#include "export/VaultExport.h"
#include "import/ImportDocument.h"
#include "import/Importer.h"
#include "records/Category.h"
#include "records/FieldHistoryEntry.h"
#include "records/Folder.h"
#include "records/Template.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "vault/LoginCacheManager.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace Kelvra;
using namespace ExchangeTest;
using json = nlohmann::json;

namespace {

const std::string kIcon = "1c0a1c0a-0000-4000-8000-000000000001";

// A file that cannot be opened leaves the text empty, and json::parse then throws, so a wrong test
// data path fails the test at once.
json readDocument(const std::string& name)
{
    std::ifstream in(testData() + "/import/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}

class JsonImport : public ExchangeFixture {
protected:
    // Loads each active item in full and keys it by title. Items in the trash are not listed, and
    // of two items with one title the map keeps the later, so a test that counts items this way
    // needs distinct titles.
    std::map<std::string, std::unique_ptr<Item>> itemsByTitle(Vault& vault)
    {
        std::map<std::string, std::unique_ptr<Item>> items;
        const auto lock = vault.lock();
        for (const auto& meta : vault.itemManager()->getAllActiveItems()) {
            auto item = vault.itemManager()->getItem(meta->uuid);
            // std::move is just a cast here; the title is read for the key before the assignment
            // takes the item over.
            items[item->title] = std::move(item);
        }
        return items;
    }
    std::vector<std::unique_ptr<Attachment>> attachmentsOf(Vault& vault, const std::string& itemUuid)
    {
        const auto lock = vault.lock();
        auto list = vault.attachmentManager()->getAttachmentsOfItem(itemUuid);
        // Sorted by their order number, so that tests can address attachments by index and compare
        // two vaults' lists directly.
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->orde < b->orde; });
        return list;
    }
    std::string contentOf(Vault& vault, const std::string& attachmentUuid)
    {
        const auto lock = vault.lock();
        const auto data = vault.attachmentManager()->getAttachmentData(attachmentUuid);
        // The marker separates data that could not be read from an attachment that is stored with
        // no bytes.
        return data ? textOf(data.get()) : "<unreadable>";
    }
    // Items by title without what an import renews: uuids, times and the order numbers of added fields.
    static std::map<std::string, json> comparable(const json& document)
    {
        std::map<std::string, json> byTitle;
        // Each item is a copy, so the erasing below leaves the caller's document as it was.
        for (auto item : document.value("items", json::array())) {
            item.erase("uuid");
            item.erase("updated_at");
            item.erase("folders");
            // On a missing key the subscript adds a null, and a loop over null runs zero times, so
            // items without fields or attachments need no check here.
            for (auto& field : item["fields"]) {
                field.erase("updated_at");
                field.erase("value_updated_at");
            }
            for (auto& attachment : item["attachments"])
                attachment.erase("uuid");
            // Takes out the nulls that the loops above added, and a null that stood in the
            // document too, so that an absent list and a null one compare equal.
            for (const char* key : {"fields", "attachments"})
                if (item[key].is_null())
                    item.erase(key);
            byTitle[item["title"].get<std::string>()] = item;
        }
        return byTitle;
    }
    // Tag titles of the item, sorted.
    static std::vector<std::string> tagTitles(const json& document, const std::string& title)
    {
        // An item's links hold tag uuids, which an import may renew; the titles make links from
        // two documents comparable. A uuid with no tag in the document gives an empty title, which
        // then shows up in the result.
        std::map<std::string, std::string> names;
        for (const auto& tag : document.value("folders", json::array()))
            names[tag["uuid"]] = tag["title"];
        std::vector<std::string> result;
        for (const auto& item : document["items"])
            if (item["title"] == title)
                for (const auto& uuid : item.value("folders", json::array()))
                    result.push_back(names[uuid]);
        std::sort(result.begin(), result.end());
        return result;
    }
};

TEST_F(JsonImport, RoundTripOfEveryTemplateWithTagsCustomIconsAndAttachments)
{
    const std::string work = uuidN(0x7a1), home = uuidN(0x7a2);
    std::vector<std::string> uuids;
    {
        const auto lock = primary->lock();
        // Home is created as a child of Work, so the round trip has a parent link to carry over.
        ASSERT_TRUE(primary->folderManager()->addFolder(Folder(work, "Work", "", "1008", 11, false)));
        ASSERT_TRUE(primary->folderManager()->addFolder(Folder(home, "Home", work, "1008", 12, false)));
        ASSERT_TRUE(primary->iconManager()->addOrUpdateIcon(kIcon, bytes("\x89PNG-image").get(), 0, 5));
    }
    int n = 0;
    for (const auto& category : TemplateCatalog::instance().getCategories())
        for (const auto& shape : TemplateCatalog::instance().getTemplatesOfCategory(category->uuid)) {
            auto item = std::make_unique<Item>(*shape, uuidN(0x1000 + n), "primary");
            item->title = "T" + std::to_string(n) + " " + shape->uuid;
            // The remainders spread the flags over the items: favorite alternates, and automatic
            // submission is off for items 0, 3, 6 and so on, the same ones that get the custom
            // icon below.
            item->favorite = n % 2;
            item->autoSubmit = n % 3 ? 1 : 0;
            item->setNote(secure("note of " + shape->uuid + " ✓\nsecond line"));
            // Each value contains its field's uid, so a value that lands in the wrong field shows
            // up in the comparison, and the umlaut tests text outside ASCII.
            for (auto& field : item->fields)
                field->setValue(("v" + std::to_string(field->uid) + " ü").c_str());
            if (n % 3 == 0)
                item->icon = Icon(Icon::Custom, kIcon);
            item->addField("password", "Own secret", secure("s3cret"), 7, true, false);
            // Relies on addField putting the new field at the end of the list.
            ItemField& own = *item->fields.back();
            own.history.push_back(std::make_unique<FieldHistoryEntry>(secure("older"), 3));
            own.expiry = 99;
            own.historical = 0;
            item->makeSubtitle();
            // The uuid is noted before the item is moved into the vault on the next line;
            // afterwards the pointer is empty.
            uuids.push_back(item->uuid);
            ASSERT_TRUE(primary->addItem(std::move(item)));
            ++n;
        }
    ASSERT_EQ(n, 57) << "every template of the catalogue";
    {
        const auto lock = primary->lock();
        // Item 0 is linked to one tag and item 1 to both, so links have to survive for an item
        // with several tags as well.
        ASSERT_TRUE(primary->folderManager()->addItemsToFolder({uuids[0], uuids[1]}, work, 9));
        ASSERT_TRUE(primary->folderManager()->addItemsToFolder({uuids[1]}, home, 9));
        AttachmentManager* files = primary->attachmentManager();
        ASSERT_TRUE(files->addAttachment(
            Attachment(uuidN(0xa1), uuids[0], "small.txt", 3, "text/plain", 4, 4, 0, 0, Attachment::Unknown),
            bytes("abc").get()));
        // The byte 0xfe cannot occur in UTF-8, so the content gets through the JSON text only if
        // it is encoded as binary data.
        ASSERT_TRUE(files->addAttachment(
            Attachment(uuidN(0xa2), uuids[0], "big.bin", 5000, "application/x", 4, 4, 0, 1, Attachment::Unknown),
            bytes(std::string(5000, '\xfe')).get()));
    }

    // The exported document of the first vault is both the input of the import and the expected
    // result of exporting the second.
    const json first = json::parse(exportVaultToJSON(primary, false, false, false));
    ASSERT_EQ(first["items"].size(), 57u);
    EXPECT_TRUE(Importer().importJson2Vault(first, secondary));
    const json second = json::parse(exportVaultToJSON(secondary, false, false, false));

    EXPECT_EQ(comparable(second), comparable(first));
    std::set<std::string> before, after;
    for (const auto& item : first["items"])
        before.insert(item["uuid"]);
    for (const auto& item : second["items"])
        after.insert(item["uuid"]);
    // The two exports come from different vaults, and still no uuid of the first may turn up in
    // the second.
    for (const auto& uuid : after)
        EXPECT_EQ(before.count(uuid), 0u) << "imported items get new uuids";
    for (const auto& item : first["items"])
        if (item["uuid"] == uuids[1]) {
            EXPECT_EQ(tagTitles(first, item["title"]), (std::vector<std::string>{"Home", "Work"}));
            EXPECT_EQ(tagTitles(second, item["title"]), (std::vector<std::string>{"Home", "Work"}));
        }
    EXPECT_EQ(second["folders"].size(), 2u);
    for (const auto& tag : second["folders"])
        if (tag["title"] == "Home") {
            EXPECT_EQ(tag["parent_uuid"], work) << "a new tag keeps its document uuid and parent";
        }
    // The expected data is the hex text of the icon's bytes: 89 for the first byte, 504e47 for
    // PNG, then 2d696d616765 for the rest.
    EXPECT_EQ(second["custom_icons"][0], (json{{"uuid", kIcon}, {"data", "89504e472d696d616765"}}));
}

TEST_F(JsonImport, TheImportHelpersDocumentLandsInTheTemplatesFields)
{
    // importer_kelvra's output for the KeePass golden export.
    const json document = readDocument("keepass_helper.json");
    ASSERT_TRUE(Importer().importJson2Vault(document, primary));
    auto items = itemsByTitle(*primary);
    ASSERT_EQ(items.size(), 3u);
    // A missing title makes at() throw, which fails the test here and not at a later line.
    const Item& site = *items.at("Example & Co");
    const auto shape = TemplateCatalog::instance().getTemplate("login.default");
    ASSERT_TRUE(shape);
    EXPECT_EQ(site.templateType, "login.default");
    const struct {
        int32_t uid;
        const char* value;
        const char* type;
    } templateFields[] = {
        {10, "alice", "username"}, {13, "https://example.com", "url"}, {12, "alice@example.com", "email"}};
    for (const auto& f : templateFields) {
        // getFieldByUid hands out a reference even when there is no such field, so isValid has to
        // be asked before the field is used. The cast is allowed because the item itself is not
        // const, just this reference to it.
        ItemField& field = const_cast<Item&>(site).getFieldByUid(f.uid);
        ASSERT_TRUE(field.isValid()) << f.uid;
        EXPECT_EQ(plain(field.value.get()), f.value) << f.uid;
        EXPECT_EQ(field.type, f.type) << f.uid;
    }
    ItemField& password = const_cast<Item&>(site).getFieldByUid(11);
    EXPECT_EQ(password.sensitive, 1) << "a boolean true counts 1";
    // Blanks at both ends belong to the password and must not be trimmed.
    EXPECT_EQ(plain(password.value.get()), " pw 2 ");
    EXPECT_TRUE(password.label.empty()) << "the catalogue's own label is not stored";
    EXPECT_EQ(password.history.size(), 2u);
    EXPECT_EQ(const_cast<Item&>(site).getFieldByUid(10).label, "UserName") << "a label of its own is kept";
    // Template fields: no field beyond the template's for a uid the template has.
    size_t withTemplateUid = 0;
    // Counts the stored fields whose uid the template also has. A template field stored twice,
    // once from the template and once from the document, would push the count above the template's
    // number of fields.
    for (const auto& field : site.fields)
        for (const auto& templateField : shape->fields)
            if (field->uid == templateField.uid)
                ++withTemplateUid;
    EXPECT_EQ(withTemplateUid, shape->fields.size());
    bool recovery = false;
    for (const auto& field : site.fields)
        if (field->label == "Recovery PIN") {
            recovery = true;
            // A field that brings no usable uid gets one from 5001 to 9998.
            EXPECT_GE(field->uid, 5001);
            EXPECT_LE(field->uid, 9998);
            EXPECT_EQ(field->type, "ccPin");
        }
    EXPECT_TRUE(recovery);

    // Attachments: new uuids, sizes from the decoded data.
    const auto attachments = attachmentsOf(*primary, site.uuid);
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0]->name, "readme.txt");
    EXPECT_EQ(contentOf(*primary, attachments[0]->uuid), "hello");
    // The five bytes of "hello", not the length of its encoded form in the document.
    EXPECT_EQ(attachments[0]->size, 5);
    EXPECT_EQ(attachments[1]->name, "dot.png");
    // Each uuid in the document is compared with each stored one; an entry without a uuid compares
    // as empty text.
    for (const auto& item : document["items"])
        for (const auto& attachment : item.value("attachments", json::array()))
            for (const auto& stored : attachments)
                EXPECT_NE(stored->uuid, attachment.value("uuid", std::string()));

    // Two tags titled "Internet" under different parents become one.
    const auto lock = primary->lock();
    FolderManager* folders = primary->folderManager();
    EXPECT_EQ(folders->getAllFolders().size(), 3u);
    const auto internet = folders->getFolderByTitle("Internet");
    ASSERT_TRUE(internet);
    // Items that were linked to either of the two tags must both hang on the one that remains.
    EXPECT_EQ(folders->getChildItemUuids(internet->uuid).size(), 2u);
}

TEST_F(JsonImport, CompressedAttachmentsAreUnpackedPrivatelyAndLeaveNothingBehind)
{
    // The directory for unpacking lies inside the test's root, so the tear-down removes it
    // whatever happens here.
    const std::string temp = root + "temp/";
    Config::getInstance().init({{"temp_path", temp}});
    ASSERT_EQ(Config::getInstance().getTempPath(), temp);
    const json document = readDocument("compressed_attachments.json");

    // The import reports false for the attachments it had to leave out, but the item and its
    // readable attachments are stored all the same.
    EXPECT_FALSE(Importer().importJson2Vault(document, primary)) << "two attachments could not be unpacked";
    auto items = itemsByTitle(*primary);
    ASSERT_EQ(items.size(), 1u);
    const auto attachments = attachmentsOf(*primary, items.begin()->second->uuid);
    std::map<std::string, std::string> content;
    for (const auto& attachment : attachments)
        content[attachment->name] = contentOf(*primary, attachment->uuid);
    std::string expected;
    // Twenty lines of 17 bytes make 340 bytes, the size expected below for the unpacked file.
    for (int i = 0; i < 20; ++i)
        expected += "unpacked content\n";
    EXPECT_EQ(content, (std::map<std::string, std::string>{{"scan.txt", expected}, {"plain.txt", "plain"}}))
        << "an archive of two files or of a name outside its folder gives no attachment";
    for (const auto& attachment : attachments)
        if (attachment->name == "scan.txt") {
            EXPECT_EQ(attachment->size, static_cast<int32_t>(expected.size()));
        }

    std::vector<std::string> left;
    // The iterator throws if the directory does not exist, so this also requires that the import
    // leaves the directory itself in place.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp))
        left.push_back(entry.path().string());
    // The message is evaluated on failure alone, when the list has a first entry; on an empty list
    // front() would be undefined.
    EXPECT_TRUE(left.empty()) << left.front();
    EXPECT_FALSE(std::filesystem::exists(root + "escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(temp + "../escape.txt"));
    // The configuration is shared by the whole process, so the path into this test's directory is
    // taken out again.
    Config::getInstance().init({{"temp_path", ""}});
}

TEST_F(JsonImport, DefaultsUidsOrdersAndSkippedEntries)
{
    // One document with an entry for each rule: an item with nothing in it, one on a known
    // template and one whose template the catalogue lacks, then tags and icons with unusable
    // entries between good ones. An unusable entry is passed over, and the import still counts as
    // a success.
    const json document = json::parse(R"({"error":"ignored","items":[{},
        {"title":"Site","template_type":"login.default","icon":{"type":1,"image":{"file":"misc/login"}},
         "fields":[{"uid":" +10xyz","value":"alice"},
                   {"uid":11,"value":"pw","label":"Password","type":"note"},
                   {"uid":77,"label":"Seventy-seven","value":"x"},
                   {"label":"Mine","value":"y","type":"note"},
                   {"uid":"13","value":7},
                   {"uid":"99999999999","label":"Too big","value":"z"},
                   5, null]},
        {"title":"Free","template_type":"x.y","createdAt":5,"updated_at":6,"trashed":true,
         "fields":[{"label":"a","value":"1","order":9},{"value":"no label"},{"label":null,"value":"null label"},
                   {"label":"c","value":"3","uid":4500,"history":[{"value":"h","updated_at":2},{"value":1,"updated_at":3},
                                                                    {"value":"n","updated_at":null}]}]}],
        "folders":[{"title":""},{"uuid":"t1"},7,{"title":"Tag","uuid":"t2","icon":"1010"}],
        "custom_icons":[{"uuid":"1c0a1c0a-0000-4000-8000-00000000000a","data":5},
                        {"uuid":"1c0a1c0a-0000-4000-8000-00000000000b","data":"0a-0b-0cZZ0d"}]})");
    ASSERT_TRUE(Importer().importJson2Vault(document, primary));
    auto items = itemsByTitle(*primary);
    ASSERT_EQ(items.size(), 2u) << "the trashed item is stored too, in the trash";
    // The empty object becomes a complete item with a title, a template, a category and flags of
    // its own.
    const Item& empty = *items.at("No Title");
    EXPECT_EQ(empty.templateType, "misc.other");
    EXPECT_EQ(empty.category, "misc");
    EXPECT_EQ(empty.autoSubmit, 1);
    EXPECT_EQ(empty.favorite + empty.trashed + empty.archived, 0);

    Item& site = *items.at("Site");
    const auto shape = TemplateCatalog::instance().getTemplate("login.default");
    ItemField& user = site.getFieldByUid(10);
    EXPECT_EQ(plain(user.value.get()), "alice") << "a uid text with blanks, a sign and a tail";
    EXPECT_EQ(user.type, "username") << "no type given: the template's stays";
    EXPECT_TRUE(user.label.empty()) << "the catalogue supplies the label";
    ItemField& pass = site.getFieldByUid(11);
    EXPECT_EQ(plain(pass.value.get()), "pw");
    EXPECT_TRUE(pass.label.empty()) << "a copy of the catalogue's label is not stored";
    EXPECT_EQ(pass.type, "password") << "a type outside the field types is ignored on a template field";
    // The document gives this field the number 7 as its value; the template's field stays in the
    // item, but empty.
    EXPECT_TRUE(plain(site.getFieldByUid(13).value.get()).empty()) << "an entry of the wrong kind is left out";
    ItemField& added = site.getFieldByUid(77);
    ASSERT_TRUE(added.isValid());
    EXPECT_EQ(added.label, "Seventy-seven");
    // The catalogue's highest order number is looked up and not written out here, so the test
    // holds when the template gains fields.
    int32_t templateMax = 0;
    for (const auto& field : shape->fields)
        templateMax = std::max(templateMax, field.order);
    EXPECT_EQ(added.order, templateMax + 1) << "after the last field";
    std::set<std::string> newLabels;
    for (const auto& field : site.fields)
        if (field->uid >= 5001 && field->uid <= 9998) {
            newLabels.insert(field->label);
            if (field->label == "Mine") {
                EXPECT_EQ(field->type, "note") << "a new field keeps any type text";
            }
        }
    EXPECT_EQ(newLabels, (std::set<std::string>{"Mine", "Too big"})) << "a uid beyond 32 bits counts as none";
    // Three entries become new fields: uid 77, "Mine" and "Too big". The others fill a template
    // field or are left out.
    EXPECT_EQ(site.fields.size(), shape->fields.size() + 3);

    // The whole-vault listing hides the trashed item: fetch it by title from the trash.
    const auto lock = primary->lock();
    std::unique_ptr<Item> free;
    // The document has one trashed item, so the last one the loop loads is the one wanted.
    for (const auto& uuid : primary->itemManager()->getTrashedItemUUIDs())
        free = primary->itemManager()->getItem(uuid);
    ASSERT_TRUE(free);
    EXPECT_EQ(free->title, "Free");
    EXPECT_EQ(free->createdAt, 5);
    EXPECT_EQ(free->metaUpdatedAt, 6);
    ASSERT_EQ(free->fields.size(), 2u) << "fields without a label add nothing";
    free->sortFieldsByOrder();
    // The document asks for order 9, but a field that is added takes its place in the list, here
    // the first.
    EXPECT_EQ(free->fields[0]->order, 1);
    // The field "c" is the fourth entry of the list, after two entries without a usable label that
    // still use up the places 2 and 3.
    EXPECT_EQ(free->fields[1]->order, 4) << "every entry counts for the order";
    EXPECT_EQ(free->fields[1]->uid, 4500);
    // Of the three history entries, the one with a number as value and the one with a null time
    // are dropped.
    ASSERT_EQ(free->fields[1]->history.size(), 1u);
    EXPECT_EQ(plain(free->fields[1]->history[0]->value.get()), "h");

    const auto tags = primary->folderManager()->getAllFolders();
    // An empty title, a missing title and an entry that is no object make no tag, which leaves the
    // fourth.
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]->title, "Tag");
    EXPECT_EQ(tags[0]->uuid, "t2");
    EXPECT_EQ(tags[0]->icon, "1010");
    EXPECT_FALSE(primary->iconManager()->getIconData("1c0a1c0a-0000-4000-8000-00000000000a"));
    const auto icon = primary->iconManager()->getIconData("1c0a1c0a-0000-4000-8000-00000000000b");
    ASSERT_TRUE(icon);
    // The dashes between the pairs are passed over, so 0a, 0b and 0c are read; the 0d after the Z
    // characters is not.
    EXPECT_EQ(textOf(icon.get()), std::string("\x0a\x0b\x0c")) << "decoding stops at the first other character";
}

TEST_F(JsonImport, NullTimesOfAnItemAndItsFieldsTakeTheirDefaults)
{
    // Taken before the import, so a time that the import sets itself cannot be smaller.
    const int64_t before = currentTimeSeconds();
    const json document = json::parse(R"({"items":[
        {"title":"No times","template_type":"login.default","createdAt":null,"updated_at":null,
         "fields":[{"uid":11,"value":"pw","updated_at":null,"value_updated_at":null}]},
        {"title":"Created only","template_type":"misc.other","createdAt":7,"updated_at":null}]})");
    ASSERT_TRUE(Importer().importJson2Vault(document, primary));
    auto items = itemsByTitle(*primary);
    ASSERT_EQ(items.size(), 2u);
    const Item& untimed = *items.at("No times");
    EXPECT_GE(untimed.metaUpdatedAt, before) << "no update time: the import's";
    // Both times are null in the document; comparing the two stored times with each other needs no
    // knowledge of the exact second.
    EXPECT_EQ(untimed.createdAt, untimed.metaUpdatedAt) << "no creation time: the update time";
    EXPECT_EQ(plain(items.at("No times")->getFieldByUid(11).value.get()), "pw");
    EXPECT_EQ(items.at("Created only")->createdAt, 7);
}

TEST_F(JsonImport, RepeatedImportsTagMatchingAndAttachmentEntries)
{
    const std::string work = uuidN(0x7a1);
    {
        const auto lock = primary->lock();
        ASSERT_TRUE(primary->folderManager()->addFolder(Folder(work, "Work", "", "1008", 11, false)));
        // This tag holds the uuid that the document gives to its own tag "Other", so the import
        // meets a uuid that is already in use under a different title.
        ASSERT_TRUE(primary->folderManager()->addFolder(Folder(uuidN(0x7a3), "Taken", "", "1008", 11, false)));
        ASSERT_TRUE(primary->iconManager()->addOrUpdateIcon(kIcon, bytes("old").get(), 0, 5));
    }
    // "Work" exists at the top; the document has it under another parent, with a child.
    const json document = json::parse(R"({
        "folders":[{"title":"Work","uuid":"d-work","parent_uuid":"d-other"},
                   {"title":"Mail","uuid":"d-mail","parent_uuid":"d-work"},
                   {"title":"Other","uuid":")" +
                                      uuidN(0x7a3) + R"("}],
        "custom_icons":[{"uuid":")" + kIcon +
                                      R"(","data":"6e6577"}],
        "items":[{"title":"A","folders":["d-work",{"uuid":"d-mail"},{"uuid":5},"unknown",7,")" +
                                      uuidN(0x7a3) + R"("],
                  "attachments":[{"name":"no data"},{"name":"null","data":null},{"name":"empty","data":""},
                                 {"name":"ordered","data":"b2s=","order":9,"uuid":")" +
                                      uuidN(0xa9) + R"("},
                                 {"data":"eA==\n"}, 5]}]})");
    ASSERT_TRUE(Importer().importJson2Vault(document, primary));
    // The second run meets the tags and the icon of the first: those are matched and not doubled,
    // while the items are added again.
    ASSERT_TRUE(Importer().importJson2Vault(document, primary));

    const auto lock = primary->lock();
    const auto metas = primary->itemManager()->getAllActiveItems();
    ASSERT_EQ(metas.size(), 2u) << "two imports, two items";
    EXPECT_NE(metas[0]->uuid, metas[1]->uuid);
    FolderManager* folders = primary->folderManager();
    EXPECT_EQ(folders->getAllFolders().size(), 4u) << "Work, Taken, Mail and Other, each once";
    EXPECT_EQ(folders->getChildItemUuids(work).size(), 2u) << "matched by title, parent not compared";
    const auto mail = folders->getFolderByTitle("Mail");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->uuid, "d-mail");
    // The document names d-work as the parent. That tag was matched to the stored "Work", so the
    // child has to point at the stored uuid and not at the one in the document.
    EXPECT_EQ(mail->parentUuid, work) << "the parent follows its match";
    EXPECT_EQ(folders->getChildItemUuids("d-mail").size(), 2u);
    const auto other = folders->getFolderByTitle("Other");
    ASSERT_TRUE(other);
    EXPECT_NE(other->uuid, uuidN(0x7a3)) << "a uuid another tag holds is not taken over";
    // The items name the uuid that "Taken" holds in the vault, but in the document it means
    // "Other", so links have to be translated through the document's tags and not looked up in the
    // vault.
    EXPECT_EQ(folders->getChildItemUuids(other->uuid).size(), 2u);
    EXPECT_EQ(folders->getChildItemUuids(uuidN(0x7a3)).size(), 0u) << "links go to the tag of the document";
    EXPECT_EQ(textOf(primary->iconManager()->getIconData(kIcon).get()), "new") << "icons are replaced by uuid";

    for (const auto& meta : metas) {
        auto list = primary->attachmentManager()->getAttachmentsOfItem(meta->uuid);
        std::map<std::string, std::pair<int32_t, int32_t>> byName; // name: order, size
        for (const auto& attachment : list) {
            byName[attachment->name] = {attachment->orde, attachment->size};
            // A uuid given in the document is replaced, otherwise the second import would bring
            // the same one again.
            EXPECT_NE(attachment->uuid, uuidN(0xa9));
        }
        // An attachment without an order takes its position in the list, counted from 0 with the
        // skipped entries included: "empty" is at 2 and the unnamed one at 4, while "ordered"
        // keeps its 9. The sizes are those of the decoded data, so "b2s=" gives 2 bytes and "eA=="
        // gives 1, with the line break after it ignored. Entries with missing or null data are not
        // stored, but empty data is.
        EXPECT_EQ(byName, (std::map<std::string, std::pair<int32_t, int32_t>>{
                              {"empty", {2, 0}}, {"ordered", {9, 2}}, {"No Title", {4, 1}}}));
    }
}

TEST_F(JsonImport, AnIconWithoutReadableImageLeavesTheStoredOneAndFailsTheImport)
{
    {
        const auto lock = primary->lock();
        ASSERT_TRUE(primary->iconManager()->addOrUpdateIcon(kIcon, bytes("in use").get(), 0, 5));
    }
    const std::string unknown = uuidN(0x1c2);
    // In a braced json value a list of name and value pairs becomes an object, so the extra braces
    // around them make the arrays.
    const json document = {{"custom_icons", {{{"uuid", kIcon}, {"data", "zz"}}, {{"uuid", unknown}, {"data", ""}}}},
                           {"items", {{{"title", "kept"}}}}};
    EXPECT_FALSE(Importer().importJson2Vault(document, primary)) << "an icon left out counts as not stored";

    // The item goes in although the import reports false, so the result alone does not tell
    // whether anything was stored.
    EXPECT_EQ(itemsByTitle(*primary).size(), 1u);
    const auto lock = primary->lock();
    EXPECT_EQ(textOf(primary->iconManager()->getIconData(kIcon).get()), "in use");
    EXPECT_FALSE(primary->iconManager()->getIconData(unknown));
}

TEST_F(JsonImport, RefusalsAndErrorsStoreNoItem)
{
    // A null document is refused, while an empty object and a value of another kind count as a
    // document with nothing in it.
    EXPECT_FALSE(Importer().importJson2Vault(json(), primary));
    EXPECT_TRUE(Importer().importJson2Vault(json::object(), primary));
    EXPECT_TRUE(Importer().importJson2Vault(json::array({1, 2}), primary)) << "a document of another kind is empty";
    // Each case puts a good item beside the faulty entry, so the check after the loop shows that
    // the good one is not kept either. A wrong field entry is an error in an item without a known
    // template, whereas on a template's item it is just left out.
    const struct {
        const char* name;
        const char* document;
    } broken[] = {
        {"a numeric title", R"({"items":[{"title":"ok"},{"title":5}]})"},
        {"an item that is no object", R"({"items":[{"title":"ok"},7]})"},
        {"a free item's field of the wrong kind", R"({"items":[{"title":"ok"},{"template_type":"x.y","fields":[3]}]})"},
        {"a free item's value of the wrong kind",
         R"({"items":[{"title":"ok"},{"template_type":"x.y","fields":[{"label":"a","value":3}]}]})"},
        {"a custom icon entry that is no object", R"({"custom_icons":[3],"items":[{"title":"ok"}]})"},
    };
    // The base class of the parser library's exceptions is expected, since the cases differ in
    // which kind they raise.
    for (const auto& c : broken)
        EXPECT_THROW(Importer().importJson2Vault(json::parse(c.document), primary), json::exception) << c.name;
    EXPECT_TRUE(itemsByTitle(*primary).empty());

    ASSERT_TRUE(primary->close());
    // A closed vault gives a plain false and no exception.
    EXPECT_FALSE(Importer().importJson2Vault(json::parse(R"({"items":[{}]})"), primary));
}

TEST_F(JsonImport, AFolderNameGathersTheImportedItemsUnderANewTag)
{
    const json document = json::parse(R"({"items":[{"title":"a"},{"title":"b"}]})");
    ASSERT_TRUE(Importer().importJson2Vault(document, primary, "From KeePass"));
    // The second import names no folder, so its item must not be linked to the tag the first one
    // made.
    ASSERT_TRUE(Importer().importJson2Vault(json::parse(R"({"items":[{"title":"c"}]})"), primary));
    const auto lock = primary->lock();
    const auto tag = primary->folderManager()->getFolderByTitle("From KeePass");
    ASSERT_TRUE(tag);
    EXPECT_EQ(primary->folderManager()->getChildItemUuids(tag->uuid).size(), 2u);
    EXPECT_EQ(primary->folderManager()->getAllFolders().size(), 1u) << "no tag without a folder name";
}

// The vault's autofill cache rows by key, each list sorted: a list's order says nothing.
std::map<std::string, std::vector<std::string>> cacheRowsOf(const Vault& vault)
{
    // The key is made of the table name, the row's own key and the column number, so one map holds
    // all three tables. For the items table, column 1 is the user name hashes and column 2 the
    // password hashes.
    std::map<std::string, std::vector<std::string>> rows;
    // Each list column holds a JSON array of strings; sorting it lets two lists compare equal
    // whatever order they were written in.
    auto sorted = [](const std::string& text) {
        std::vector<std::string> list = json::parse(text).get<std::vector<std::string>>();
        std::sort(list.begin(), list.end());
        return list;
    };
    SecureSettings::instance().withConnection([&](sqlite3* settings) {
        const struct {
            const char* table;
            const char* select;
        } tables[] = {
            {CacheManager::kItemsTable, "item_uuid, username_hashes, password_hashes"},
            {CacheManager::kDomainsTable, "domain, items_uuid"},
            {CacheManager::kPackagesTable, "package, items_uuid"},
        };
        for (const auto& t : tables) {
            // SQL has no placeholder for a table or column name, so those are joined into the text
            // from the constants above, while the vault's uuid is bound as a value.
            db::Statement s(settings, std::string("SELECT ") + t.select + " FROM " + t.table + " WHERE vault_uuid = ?");
            // The settings database is shared by the vaults, so the rows are narrowed to the one
            // asked for.
            EXPECT_TRUE(s && s.bind(1, vault.getUUID()));
            // Column 0 went into the key, so the lists start at column 1.
            while (s.step() == db::Statement::Step::Row)
                for (int column = 1; column < s.columnCount(); ++column)
                    rows[std::string(t.table) + " " + s.text(0) + " " + std::to_string(column)] =
                        sorted(s.text(column));
        }
        return true;
    });
    return rows;
}

// The cache rows an import gathers from the items it writes are the rows a
// reading of the stored fields gives: a later field of the same uid replaces
// the earlier, repeated rows count once (two equal passwords of one item
// included), empty values and trashed items feed nothing.
TEST_F(JsonImport, TheLoginCacheOfAnImportIsWhatAReadingOfItsStoredFieldsGives)
{
    CacheManager* cache = primary->loginCache();
    ASSERT_TRUE(cache->createTables());
    const json document = json::parse(R"({"items":[
        {"title":"Shop","fields":[
            {"label":"u","type":"username","value":"alice","uid":1},
            {"label":"e","type":"email","value":"alice","uid":2},
            {"label":"p","type":"password","value":"same","uid":3},
            {"label":"p2","type":"password","value":"same","uid":4},
            {"label":"site","type":"url","value":"https://www.example.com/login","uid":5},
            {"label":"none","type":"url","value":"","uid":6},
            {"label":"app","type":".Android#","value":"com.example.app","uid":7}]},
        {"title":"Twice","fields":[
            {"label":"u","type":"username","value":"first","uid":20},
            {"label":"site","type":"url","value":"https://example.com","uid":21},
            {"label":"u","type":"username","value":"second","uid":20},
            {"label":"again","type":"username","value":"second","uid":22}]},
        {"title":"Gone","trashed":1,"fields":[
            {"label":"u","type":"username","value":"bob","uid":1},
            {"label":"site","type":"url","value":"https://trashed.example.net","uid":2}]},
        {"title":"Bare","fields":[{"label":"n","type":"text","value":"no login here","uid":1}]}]})");
    ASSERT_TRUE(Importer().importJson2Vault(document, primary));
    const auto items = itemsByTitle(*primary);
    const std::string shop = items.at("Shop")->uuid;
    const std::string twice = items.at("Twice")->uuid;
    const std::string items_ = std::string(CacheManager::kItemsTable) + " ";
    const std::string domains = std::string(CacheManager::kDomainsTable) + " ";

    const auto gathered = cacheRowsOf(*primary);
    EXPECT_EQ(gathered.at(items_ + shop + " 1").size(), 2u) << "a user name and an email of the same value";
    EXPECT_EQ(gathered.at(items_ + shop + " 2").size(), 1u) << "equal passwords of one item";
    EXPECT_EQ(gathered.at(items_ + twice + " 1").size(), 1u)
        << "the overwritten user name is gone, a repeated one counts once";
    // The items' uuids are new with each import, so which one sorts first is not known beforehand;
    // the expected list is sorted like the ones read.
    const std::vector<std::string> both = [&] {
        std::vector<std::string> list{shop, twice};
        std::sort(list.begin(), list.end());
        return list;
    }();
    // The address with www and a path in "Shop" and the bare one in "Twice" come down to the same
    // domain and so share a row.
    EXPECT_EQ(gathered.at(domains + "example.com 1"), both);
    EXPECT_EQ(gathered.at(std::string(CacheManager::kPackagesTable) + " com.example.app 1"),
              std::vector<std::string>{shop});
    // Host names are cut to their domain, so trashed.example.net would have appeared under
    // example.net.
    EXPECT_EQ(gathered.count(domains + "example.net 1"), 0u) << "a trashed item";
    EXPECT_EQ(gathered.count(items_ + items.at("Bare")->uuid + " 1"), 0u);

    // With the vault's rows gone, the cache is filled again from the stored fields, and this
    // second result has to equal the rows gathered during the import.
    ASSERT_TRUE(cache->clearVaultRows());
    cache->setThreshold(0);
    ASSERT_EQ(cache->fillCacheFromDB(), "");
    EXPECT_EQ(cacheRowsOf(*primary), gathered);
}

// What an import derives for each field row on its reader thread (digest,
// initial, strength against the item's user names, sealed value, history) and
// the identical-password groups it gathers are what adding the same items one
// by one stores.
TEST_F(JsonImport, TheRowsOfAnImportAreThoseOfTheSameItemsAddedOneByOne)
{
    const std::string text = R"({"items":[
        {"title":"Mail","fields":[
            {"label":"u","type":"username","value":"alice","uid":1},
            {"label":"p","type":"password","value":"alicealice1","uid":2,
             "history":[{"value":"older one","updated_at":5},{"value":"oldest","updated_at":3}]},
            {"label":"n","type":"text","value":"plain","uid":3}]},
        {"title":"Shop","fields":[
            {"label":"p","type":"password","value":"vivid-Orchard-47-lantern","uid":1},
            {"label":"p","type":"password","value":"alicealice1","uid":1},
            {"label":"pin","type":"password","value":"","uid":2}]},
        {"title":"Bank","fields":[
            {"label":"u","type":"username","value":"bob","uid":1},
            {"label":"p","type":"password","value":"alicealice1","uid":2},
            {"label":"p2","type":"password","value":"vivid-Orchard-47-lantern","uid":3}]}]})";
    // This import takes the text route; its rows are then compared with those that addItem writes
    // in the second vault.
    ASSERT_TRUE(Importer().importDocument(ImportDocument::fromText(text), primary));
    {
        const auto from = primary->lock();
        const auto to = secondary->lock();
        // Each item is copied to the second vault under its own uuid, so the rows of both vaults
        // can be compared including the item_uuid column.
        for (const auto& meta : primary->itemManager()->getAllActiveItems()) {
            auto item = primary->itemManager()->getItem(meta->uuid);
            item->setVaultUuid(secondary->getUUID());
            for (auto& field : item->fields)
                field->changed = true;
            ASSERT_TRUE(secondary->itemManager()->addItem(*item));
        }
    }
    const auto rowsOf = [](Vault& vault) {
        const auto lock = vault.lock();
        std::vector<std::string> rows;
        // Of the value, just the length is taken here; valuesOf below compares the readable
        // contents. The ORDER BY gives both vaults the same sequence of rows.
        db::Statement s(vault.connection(),
                        "select item_uuid, item_field_uid, label, type, deleted, initial, hash, strength, orde, "
                        "extra, length(value) from itemfield order by item_uuid, item_field_uid");
        while (s.step() == db::Statement::Step::Row) {
            std::string row;
            // NULL is written out as a word, so a column that is null in one vault and empty in
            // the other makes the rows differ.
            for (int i = 0; i < s.columnCount(); ++i)
                row += (i ? "|" : "") + (s.isNull(i) ? std::string("NULL") : s.text(i));
            rows.push_back(row);
        }
        return rows;
    };
    const auto imported = rowsOf(*primary);
    // Mail has 3 fields and Bank 3, while Shop has 2 because its two entries with uid 1 end in one
    // row; with three note rows that makes 11.
    EXPECT_EQ(imported.size(), 11u) << "eight fields and the note row of each item";
    EXPECT_EQ(imported, rowsOf(*secondary));

    const auto valuesOf = [&](Vault& vault) {
        std::map<std::string, std::string> values; // title/uid -> value and history
        for (const auto& [title, item] : itemsByTitle(vault))
            for (const auto& field : item->fields) {
                // Built from pointer and size, so the text is taken at its full length. The
                // history follows, joined by commas in its stored order.
                std::string entry(field->value->data(), field->value->size());
                for (const auto& old : field->history)
                    entry += "," + std::string(old->value->data(), old->value->size());
                values[title + "/" + std::to_string(field->uid)] = entry;
            }
        return values;
    };
    const auto values = valuesOf(*primary);
    EXPECT_EQ(values.at("Mail/2"), "alicealice1,older one,oldest");
    EXPECT_EQ(values.at("Shop/1"), "alicealice1") << "the later field of a repeated uid";
    EXPECT_EQ(values, valuesOf(*secondary));

    const auto groupsOf = [](Vault& vault) {
        std::map<std::string, std::vector<std::string>> groups;
        SecureSettings::instance().get_identical_passwords_for_vault(groups, vault.getUUID());
        for (auto& group : groups)
            std::sort(group.second.begin(), group.second.end());
        return groups;
    };
    const auto groups = groupsOf(*primary);
    // The password "alicealice1" is in all three items. The other one would be in Shop and Bank,
    // but in Shop a later field with the same uid replaces it, so it is left with a single use and
    // forms no group.
    ASSERT_EQ(groups.size(), 1u) << "an overwritten field's password is not reused";
    ASSERT_EQ(groups.count("al"), 1u);
    EXPECT_EQ(groups.at("al").size(), 3u);
    EXPECT_EQ(groups, groupsOf(*secondary));
}

// The document's text, read item by item, stores what the parsed document
// stores, whatever the order of its keys and whatever else it holds.
struct TextCase {
    const char* name;
    const char* text;
};

// The first case is also used by its index in a later test, which expects exactly its tags and
// links, so it has to stay in first place.
const TextCase kTextCases[] = {
    {"own order: icons, tags, items",
     R"({"custom_icons":[{"uuid":"1c0a1c0a-0000-4000-8000-000000000001","data":"6e6577"}],
         "folders":[{"title":"Work","uuid":"d-work"},{"title":"Mail","uuid":"d-mail","parent_uuid":"d-work"}],
         "items":[{"title":"A","folders":["d-work",{"uuid":"d-mail"}],"icon":{"type":2,"image":{"uuid":"1c0a1c0a-0000-4000-8000-000000000001"}},
                   "attachments":[{"name":"a.txt","data":"YWJj","updated":5}],
                   "fields":[{"label":"pin","uid":4500,"value":"1","history":[{"value":"0","updated_at":2}]}]},
                  {"title":"B","template_type":"login.default","fields":[{"uid":10,"value":"bob"}]}]})"},
    {"items first, icons last",
     R"({"items":[{"title":"A","folders":["d-work",{"uuid":"d-mail"}],"icon":{"type":2,"image":{"uuid":"1c0a1c0a-0000-4000-8000-000000000001"}},
                   "attachments":[{"name":"a.txt","data":"YWJj","updated":5}],
                   "fields":[{"label":"pin","uid":4500,"value":"1","history":[{"value":"0","updated_at":2}]}]},
                  {"title":"B","template_type":"login.default","fields":[{"uid":10,"value":"bob"}]}],
         "folders":[{"title":"Work","uuid":"d-work"},{"title":"Mail","uuid":"d-mail","parent_uuid":"d-work"}],
         "custom_icons":[{"uuid":"1c0a1c0a-0000-4000-8000-000000000001","data":"6e6577"}]})"},
    {"unknown keys with nested arrays and look-alike keys inside them",
     R"({"meta":{"items":[{"title":"not an item"}],"folders":[{"title":"not a tag"}]},
         "grid":[[1,[2,{"items":[{"title":"deeper"}]}]],[]],"version":3,
         "items":[{"title":"A","extra":[[[]],{"items":[1,2]}],"folders":[[7],"d-work"],
                   "fields":[{"label":"pin","uid":4500,"value":"1","notes":[[["x"]]]}]}],
         "folders":[{"title":"Work","uuid":"d-work","children":[[{"title":"nested"}]]}],
         "custom_icons":[],"error":null})"},
    {"a repeated key: the last one counts",
     R"({"items":[{"title":"first list"}],"folders":[{"title":"Old"}],
         "items":[{"title":"A"},{"title":"B"}],"folders":[{"title":"Work","uuid":"d-work"}],"items":[{"title":"last list"}]})"},
    {"items of another kind and a document of another kind",
     R"({"items":{"title":"an object"},"folders":"none","custom_icons":5})"},
    {"a top-level array", R"([{"items":[{"title":"A"}]}])"},
};

// Joins the fixture with the parameter interface, so each text runs as a test of its own with
// fresh vaults.
class JsonImportFromText : public JsonImport, public ::testing::WithParamInterface<TextCase> {};

TEST_P(JsonImportFromText, StoresWhatTheParsedDocumentStores)
{
    const std::string text = GetParam().text;
    const json parsed = json::parse(text);
    // The parsed document goes to the primary vault and the text to the secondary, so the two
    // imports cannot affect each other and their order does not matter. Their results must agree
    // too, whether true or false.
    ASSERT_EQ(Importer().importJson2Vault(parsed, primary),
              Importer().importDocument(ImportDocument::fromText(text), secondary));
    const json expected = json::parse(exportVaultToJSON(primary, false, false, false));
    const json got = json::parse(exportVaultToJSON(secondary, false, false, false));
    EXPECT_EQ(comparable(got), comparable(expected));
    // The default turns a missing key into null on both sides, so exports without icons compare
    // equal.
    EXPECT_EQ(got.value("custom_icons", json()), expected.value("custom_icons", json()));
    auto tagsOf = [](const json& document) {
        std::set<std::pair<std::string, std::string>> tags; // title, parent title
        std::map<std::string, std::string> titles;
        for (const auto& tag : document.value("folders", json::array()))
            titles[tag["uuid"]] = tag["title"];
        // Tags are compared by their own and their parent's title, as a tag without a uuid in the
        // document gets one that differs between the vaults. A tag at the top has the empty text
        // as its parent.
        for (const auto& tag : document.value("folders", json::array()))
            tags.emplace(tag["title"], titles[tag.value("parent_uuid", "")]);
        return tags;
    };
    EXPECT_EQ(tagsOf(got), tagsOf(expected));
    for (const auto& item : expected.value("items", json::array()))
        EXPECT_EQ(tagTitles(got, item["title"]), tagTitles(expected, item["title"])) << item["title"];
    for (const auto& [title, item] : itemsByTitle(*primary)) {
        auto other = itemsByTitle(*secondary);
        ASSERT_TRUE(other.count(title)) << title;
        std::vector<std::string> names, otherNames;
        // Name and content are joined, and both lists come sorted by order number, so a swapped
        // content or a changed order makes them differ.
        for (const auto& attachment : attachmentsOf(*primary, item->uuid))
            names.push_back(attachment->name + "=" + contentOf(*primary, attachment->uuid));
        for (const auto& attachment : attachmentsOf(*secondary, other.at(title)->uuid))
            otherNames.push_back(attachment->name + "=" + contentOf(*secondary, attachment->uuid));
        EXPECT_EQ(otherNames, names) << title;
    }
}

// Test names may hold just letters, digits and underscores, so the index names the case instead of
// its descriptive text.
INSTANTIATE_TEST_SUITE_P(Documents, JsonImportFromText, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST_F(JsonImport, TheTextOfTheOwnOrderKeepsTheDocumentsTagsAndLinks)
{
    ASSERT_TRUE(Importer().importDocument(ImportDocument::fromText(kTextCases[0].text), primary));
    const auto items = itemsByTitle(*primary);
    ASSERT_EQ(items.size(), 2u);
    const auto lock = primary->lock();
    FolderManager* folders = primary->folderManager();
    // The vault starts without tags, so the uuids of the document are free and can be used to look
    // up the links.
    EXPECT_EQ(folders->getChildItemUuids("d-work"), std::vector<std::string>{items.at("A")->uuid});
    EXPECT_EQ(folders->getChildItemUuids("d-mail"), std::vector<std::string>{items.at("A")->uuid});
    EXPECT_EQ(textOf(primary->iconManager()->getIconData(kIcon).get()), "new");
}

// Text that is no JSON fails as the parser reports it, before anything is
// stored, even when the fault comes after many good items.
TEST_F(JsonImport, MalformedTextHalfwayStoresNothingAndThrowsTheParsersError)
{
    // Ends in an open items array, and each item added below brings its own trailing comma, so
    // every case can go on with an item or an end of its own.
    std::string good =
        R"({"custom_icons":[{"uuid":")" + kIcon + R"(","data":"6e6577"}],"folders":[{"title":"Work"}],"items":[)";
    for (int i = 0; i < 1200; ++i)
        good += R"({"title":"item )" + std::to_string(i) + R"(","fields":[{"label":"a","value":"b"}]},)";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a trailing comma in an item", good + R"({"title":"bad",}]})"},
        {"a bad token in a nested array", good + R"({"title":"bad","fields":[[1,2,]]}]})"},
        {"the text ends inside an item", good + R"({"title":"cut)"},
        {"text after the document", good + R"({"title":"last"}]} {"items":[]})"},
        {"an unterminated items array", good + R"({"title":"last"}})"},
    };
    for (const auto& c : cases) {
        std::string expected;
        // The plain parser sets the expected message for the same text. It contains the position
        // of the fault, so the import has to report the same place and not merely the same kind of
        // error.
        try {
            (void)json::parse(c.text);
        } catch (const json::parse_error& error) {
            expected = error.what();
        }
        // A case that turned out to be valid JSON would leave nothing to compare, so it stops the
        // test here.
        ASSERT_FALSE(expected.empty()) << c.name;
        try {
            // Both steps stand inside the try, so the test accepts the error from the reading of
            // the text or from the import.
            const ImportDocument document = ImportDocument::fromText(c.text);
            Importer().importDocument(document, primary);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const json::parse_error& error) {
            EXPECT_EQ(std::string(error.what()), expected) << c.name;
        }
    }
    EXPECT_TRUE(itemsByTitle(*primary).empty());
    const auto lock = primary->lock();
    EXPECT_TRUE(primary->folderManager()->getAllFolders().empty());
    // The icon and the tag stand before the fault in the text and are well-formed, and yet they
    // must not have been stored.
    EXPECT_FALSE(primary->iconManager()->getIconData(kIcon));
}

// An item of the wrong form after whole batches were written: the same error
// as for the parsed document, the icons and tags stay, no item does.
TEST_F(JsonImport, AWrongItemAfterWholeBatchesRollsEveryItemBack)
{
    std::string text = R"({"custom_icons":[{"uuid":")" + kIcon +
                       R"(","data":"6e6577"}],"folders":[{"title":"Work","uuid":"w"}],"items":[)";
    for (int i = 0; i < 1200; ++i)
        text += R"({"title":"item )" + std::to_string(i) + R"(","folders":["w"]},)";
    // The text is valid JSON, so it passes the parser; the number as a title is found when this
    // item, the 1201st, is imported.
    text += R"({"title":5}]})";
    std::string expected;
    try {
        // The parsed document goes into the other vault, which provides the expected message and a
        // second vault for the checks below.
        Importer().importJson2Vault(json::parse(text), secondary);
    } catch (const json::exception& error) {
        expected = error.what();
    }
    ASSERT_FALSE(expected.empty());
    const ImportDocument document = ImportDocument::fromText(text);
    try {
        Importer().importDocument(document, primary);
        ADD_FAILURE() << "no error";
    } catch (const json::exception& error) {
        EXPECT_EQ(std::string(error.what()), expected);
    }
    for (const auto& vault : {primary, secondary}) {
        EXPECT_TRUE(itemsByTitle(*vault).empty());
        const auto lock = vault->lock();
        ASSERT_EQ(vault->folderManager()->getAllFolders().size(), 1u);
        // The 1200 items were all linked to this tag, so the links must go along with the items
        // while the tag itself stays.
        EXPECT_TRUE(vault->folderManager()->getChildItemUuids("w").empty());
        EXPECT_EQ(textOf(vault->iconManager()->getIconData(kIcon).get()), "new");
    }
}

// A write refused after whole batches (here by a trigger, as a full disk
// would): the reading ahead stops, no item stays, and the login cache and the
// identical-password index learn of none.
TEST_F(JsonImport, AWriteRefusedHalfwayStopsTheReadingAndStoresNoItem)
{
    ASSERT_TRUE(primary->loginCache()->createTables());
    std::string text = R"({"items":[)";
    // Each item has the same password and the same address, so any that got through would show in
    // the password groups or in the cache rows.
    for (int i = 0; i < 3000; ++i)
        text += std::string(i ? "," : "") + R"({"title":"item )" + std::to_string(i) +
                R"(","fields":[{"label":"p","type":"password","value":"same","uid":1},)" +
                R"({"label":"u","type":"url","value":"https://example.com","uid":2}]})";
    text += "]}";
    {
        const auto lock = primary->lock();
        // The trigger lets 1200 items in and refuses the next one. ABORT undoes just the refused
        // statement and leaves the transaction open, so the earlier items vanish only if the
        // import itself rolls back. A temporary trigger exists for its own connection alone, so it
        // has to be made on the one the vault writes with.
        ASSERT_TRUE(
            db::exec(primary->connection(),
                     "CREATE TEMP TRIGGER refuse BEFORE INSERT ON item WHEN (SELECT count(*) FROM item) >= 1200 "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    // A refused write is reported as false, unlike a faulty item, which throws.
    EXPECT_FALSE(Importer().importDocument(ImportDocument::fromText(text), primary));
    {
        const auto lock = primary->lock();
        ASSERT_TRUE(db::exec(primary->connection(), "DROP TRIGGER refuse"));
    }
    EXPECT_TRUE(itemsByTitle(*primary).empty());
    EXPECT_TRUE(cacheRowsOf(*primary).empty());
    std::map<std::string, std::vector<std::string>> groups;
    SecureSettings::instance().get_identical_passwords_for_vault(groups, primary->getUUID());
    EXPECT_TRUE(groups.empty());
}

// The vault's commit itself refused (here by a deferred foreign key, as a full
// disk would at the end): no item stays, and the index and the cache, written
// beside the commit, keep none of them.
TEST_F(JsonImport, ARefusedCommitLeavesNeitherItemsNorTheirIndexOrCacheRows)
{
    ASSERT_TRUE(primary->loginCache()->createTables());
    {
        const auto lock = primary->lock();
        // Each new item adds a child row that points at the missing parent 7. As the foreign key
        // is deferred, SQLite accepts the inserts and checks the key at COMMIT, which then fails
        // after all the writes have succeeded. Foreign keys have to be switched on for the
        // connection first.
        for (const char* sql :
             {"PRAGMA foreign_keys=ON", "CREATE TABLE parent(id INTEGER PRIMARY KEY)",
              "CREATE TABLE child(pid INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)",
              "CREATE TEMP TRIGGER orphan AFTER INSERT ON item BEGIN INSERT INTO child VALUES(7); END"})
            ASSERT_TRUE(db::exec(primary->connection(), sql)) << sql;
    }
    const std::string text = R"({"items":[
        {"title":"A","fields":[{"label":"p","type":"password","value":"same","uid":1},
                               {"label":"u","type":"url","value":"https://example.com","uid":2}]},
        {"title":"B","fields":[{"label":"p","type":"password","value":"same","uid":1}]}]})";
    EXPECT_FALSE(Importer().importDocument(ImportDocument::fromText(text), primary));
    {
        const auto lock = primary->lock();
        // Without the trigger no child rows are made, so the same connection can commit again for
        // the second attempt below.
        ASSERT_TRUE(db::exec(primary->connection(), "DROP TRIGGER orphan"));
    }
    EXPECT_TRUE(itemsByTitle(*primary).empty());
    // The cache and the password groups are kept in the settings database, which the vault's
    // rollback does not reach, so they are checked separately from the items.
    EXPECT_TRUE(cacheRowsOf(*primary).empty());
    std::map<std::string, std::vector<std::string>> groups;
    SecureSettings::instance().get_identical_passwords_for_vault(groups, primary->getUUID());
    EXPECT_TRUE(groups.empty());
    // The same document goes in once the commit is allowed.
    EXPECT_TRUE(Importer().importDocument(ImportDocument::fromText(text), primary));
    EXPECT_EQ(itemsByTitle(*primary).size(), 2u);
    SecureSettings::instance().get_identical_passwords_for_vault(groups, primary->getUUID());
    // Both items use the same password, which makes the one group.
    EXPECT_EQ(groups.size(), 1u);
}

TEST_F(JsonImport, TheTextOfNullOrOfNoObjectStoresNothing)
{
    const struct {
        const char* text;
        bool result;
    } cases[] = {{"null", false}, {"{}", true}, {"[1,2]", true}, {"\"items\"", true}, {R"({"items":[]})", true}};
    // The text route gives the same results as the parsed one: false for null, and true for a
    // value of another kind, which holds nothing to import.
    for (const auto& c : cases)
        EXPECT_EQ(Importer().importDocument(ImportDocument::fromText(c.text), primary), c.result) << c.text;
    EXPECT_TRUE(itemsByTitle(*primary).empty());
}

} // namespace
