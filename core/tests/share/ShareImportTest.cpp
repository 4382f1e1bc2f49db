// Shared items into a vault: new, restored from the trash, replacing a
// deleted row, duplicated, or merged with newer values winning; their
// attachments and custom icons, which never replace another item's.
#include "../support/EventLog.h"
#include "ShareSupport.h"

#include "cmd/CoreStartup.h"
#include "notify/NotificationManager.h"

#include "records/AttachmentManager.h"
#include "records/IconManager.h"
#include "records/Item.h"
#include "records/TemplateCatalog.h"
#include "share/ShareCardFile.h"
#include "share/ShareHelper.h"
#include "share/ShareLink.h"
#include "utils/Base64.h"
#include "vault/ItemManager.h"

#include <gtest/gtest.h>

using namespace Kelvra;
using namespace ShareTest;

namespace {

// Imports go into the secondary vault, which starts with item 1 dated 1000 and item 2 deleted. The
// times passed to shared() are to be read against that 1000: 900 is older, 2000 and 5000 are
// newer.
class ShareImportInto : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const char* base = std::getenv("KELVRA_TEST_DATA");
        TemplateCatalog::instance().load(std::string(base ? base : "data") + "/../../../resources/templates_en.json");
        // The item events the import reports through are the core's own.
        installCoreServices();
        // Subscribed once for the whole suite, so the log carries events over from one test to the
        // next.
        NotificationManager::instance().addSubscriber(events());
    }
    static std::shared_ptr<TestSupport::EventLog> events()
    {
        // A function-local static gives all tests of the suite the same log, created on first use.
        static auto log = std::make_shared<TestSupport::EventLog>();
        return log;
    }
    static std::vector<std::string> itemEvents()
    {
        std::vector<std::string> names;
        // take() also empties the log, so each call sees only what happened since the last one.
        // Events of other types are lost with it.
        for (const auto& e : events()->take())
            if (e.type == "item")
                names.push_back(e.name);
        return names;
    }
    void SetUp() override
    {
        vault = vaults.secondary;
        ASSERT_TRUE(vault);
        auto existing = VaultsFixture::item(uuidN(1), vault->getUUID(), "Old title", 1000);
        existing->fields.push_back(std::make_unique<ItemField>(uuidN(1), 10, "", "username", secure("old user"), 0, 0,
                                                               1, 1000, 1000, 1, 0, 0, 0));
        // shared() never sends field 13, which makes it the witness that a merge doesn't delete
        // fields the sender leaves out.
        existing->fields.push_back(std::make_unique<ItemField>(uuidN(1), 13, "", "url", secure("https://keep.me"), 0, 0,
                                                               1, 1000, 1000, 2, 0, 0, 0));
        auto guard = vault->lock();
        ASSERT_TRUE(vault->addItem(std::move(existing)));
        ASSERT_TRUE(vault->addItem(VaultsFixture::item(uuidN(2), vault->getUUID(), "Gone")));
        // Deleted outright, which is a different state from the trash that item 1 goes into in a
        // later test.
        ASSERT_TRUE(vault->itemManager()->deleteItems({uuidN(2)}));
    }
    // updated dates the title and other item data, fieldTime the two fields, so a test can make
    // one older and the other newer. Field 10 exists in item 1 already and 15 does not; 15 also
    // comes without a type.
    static nlohmann::json shared(int n, const std::string& title, std::int64_t updated, const std::string& user,
                                 std::int64_t fieldTime)
    {
        return {{"uuid", uuidN(n)},
                {"title", title},
                {"template_type", "login.default"},
                {"category", "login"},
                {"updated_at", updated},
                {"fields",
                 {{{"uid", 10}, {"label", ""}, {"value", user}, {"type", "username"}, {"updated_at", fieldTime}},
                  {{"uid", 15}, {"label", "Extra"}, {"value", "new field"}, {"updated_at", fieldTime}}}}};
    }
    // The selection the importer expects: a list of objects, each naming a uuid. Other tests leave
    // out addDuplicate, so it is optional.
    static nlohmann::json pick(int n, bool duplicate = false)
    {
        return nlohmann::json::array({{{"uuid", uuidN(n)}, {"addDuplicate", duplicate}}});
    }
    // Seals the item into a real link first, so that each import runs through decryption and
    // parsing as well. The result is the importer's own.
    bool importLink(const nlohmann::json& item, const nlohmann::json& selection)
    {
        const std::string link = ShareLink::make(ShareLink::kShareAddress, item.dump(), *secure("k"));
        return ShareHelper::instance().importShareFromShareLink(link, selection, vault, *secure("k"));
    }
    // Takes the vault lock itself and releases it on return. The tests call it before they lock
    // the vault for their own checks.
    std::unique_ptr<Item> read(int n)
    {
        auto guard = vault->lock();
        return vault->itemManager()->getItem(uuidN(n));
    }
    // Dereferences the field without a check, so the uid must exist in the item.
    static std::string valueOf(Item& item, int uid) { return std::string(item.getFieldByUid(uid).value->c_str()); }

    VaultsFixture vaults;
    std::shared_ptr<Vault> vault;
};

} // namespace

TEST_F(ShareImportInto, MergeTakesNewerFieldsAndKeepsNewerMeta)
{
    // Older meta, newer username: the title stays, the username and the new field arrive.
    ASSERT_TRUE(importLink(shared(1, "Shared title", 900, "new user", 2000), pick(1)));
    auto item = read(1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Old title");
    EXPECT_EQ(valueOf(*item, 10), "new user");
    EXPECT_EQ(valueOf(*item, 15), "new field");
    EXPECT_EQ(valueOf(*item, 13), "https://keep.me");
    // Older fields change nothing, newer meta does.
    ASSERT_TRUE(importLink(shared(1, "Newer title", 5000, "stale", 10), pick(1)));
    item = read(1);
    EXPECT_EQ(item->title, "Newer title");
    EXPECT_EQ(valueOf(*item, 10), "new user");
}

TEST_F(ShareImportInto, TrashDeletedRowsAndDuplicates)
{
    {
        auto guard = vault->lock();
        ASSERT_TRUE(vault->itemManager()->markItemsTrashed({uuidN(1)}, 1));
    }
    // Drops the events of SetUp and of the trashing above, which would otherwise appear in the
    // comparison below.
    events()->take();
    ASSERT_TRUE(importLink(shared(1, "T", 900, "u", 2000), pick(1)));
    EXPECT_EQ(read(1)->trashed, 0);
    // Restoring and merging happen in one import but report a single item event.
    EXPECT_EQ(itemEvents(), std::vector<std::string>{"restore_trash"});

    // The share screen always asks for a duplicate: a deleted row is still replaced.
    ASSERT_TRUE(importLink(shared(2, "Back again", 900, "u", 2000), pick(2, true)));
    // Found under the original uuid: the row was replaced in place and no copy was made, despite
    // the request for a duplicate.
    auto back = read(2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, "Back again");
    EXPECT_EQ(itemEvents(), std::vector<std::string>{"item_added"});

    ASSERT_TRUE(importLink(shared(1, "Copy", 900, "u", 2000), pick(1, true)));
    auto guard = vault->lock();
    // Item 1, the returned item 2 and the duplicate, which got a uuid of its own.
    EXPECT_EQ(vault->itemManager()->getItemsCount(), 3);
}

TEST_F(ShareImportInto, SelectionValidationAndForms)
{
    // Not selected: nothing imported, yet a success.
    EXPECT_TRUE(importLink(shared(7, "Skipped", 1, "u", 1), pick(8)));
    EXPECT_FALSE(read(7));
    // A uuid that is no UUID text is refused.
    nlohmann::json bad = shared(7, "Bad", 1, "u", 1);
    bad["uuid"] = "../../etc";
    // The selection names the same bad uuid. Otherwise the item would be skipped as not selected,
    // which counts as success, and the refusal would never be reached.
    EXPECT_FALSE(importLink(bad, nlohmann::json::array({{{"uuid", "../../etc"}}})));
    // A QR import takes only QR links; a share-link import takes both.
    const std::string share = ShareLink::make(ShareLink::kShareAddress, shared(7, "Q", 1, "u", 1).dump(), *secure(""));
    EXPECT_FALSE(ShareHelper::instance().importShareFromLink(share, pick(7), vault, *secure("")));
    EXPECT_FALSE(read(7));
    const std::string qr = ShareLink::make(ShareLink::kQrAddress, shared(7, "Q", 1, "u", 1).dump(), *secure(""));
    EXPECT_TRUE(ShareHelper::instance().importShareFromShareLink(qr, pick(7), vault, *secure("")));
    EXPECT_TRUE(read(7));
    // A wrong passphrase does fail here, unlike an import in which nothing was selected.
    EXPECT_FALSE(ShareHelper::instance().importShareFromShareLink(qr, pick(7), vault, *secure("wrong")));
}

TEST_F(ShareImportInto, CardStopsAtTheFirstFailingItem)
{
    nlohmann::json bad = shared(9, "Bad", 1, "u", 1);
    bad["uuid"] = "nope";
    // The bad item stands between two good ones to show both sides of the failure.
    const nlohmann::json content =
        nlohmann::json::array({shared(8, "First", 1, "u", 1), bad, shared(10, "Third", 1, "u", 1)});
    const std::string path = vaults.root() + "three.kelvracard";
    ASSERT_TRUE(ShareCardFile::write(path, content.dump(), *secure("p")));
    // "nope" has to be selected too, or the importer would just pass over it and go on to the
    // third item.
    const nlohmann::json selection =
        nlohmann::json::array({{{"uuid", uuidN(8)}}, {{"uuid", "nope"}}, {{"uuid", uuidN(10)}}});
    EXPECT_FALSE(ShareHelper::instance().importShareFromFile(path, selection, vault, *secure("p")));
    // Items imported before the failure stay in the vault. The import is not undone as a whole,
    // and what follows the failing item is not reached.
    EXPECT_TRUE(read(8));
    EXPECT_FALSE(read(10));
}

namespace {

std::unique_ptr<SecureMemory::ByteArray> bytesOf(const std::string& text)
{
    return SecureMemory::copyBytes(text.data(), static_cast<std::int32_t>(text.size()), false);
}

std::string textOf(const std::unique_ptr<SecureMemory::ByteArray>& data)
{
    return data ? std::string(reinterpret_cast<const char*>(data->data), data->length) : "<none>";
}

std::string base64(const std::string& text)
{
    return base64Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// One attachment entry as it stands in a card. It carries no size, so the importer has to take
// that from the decoded data.
nlohmann::json attachment(const std::string& uuid, const std::string& data, const std::string& name = "f.txt")
{
    return {{"uuid", uuid}, {"name", name}, {"kind", "text/plain"}, {"updated", 50}, {"data", data}};
}

} // namespace

TEST_F(ShareImportInto, AttachmentsAndIconsNeverReplaceAnotherItemsRecords)
{
    const std::string mine = uuidN(0xa1);
    const std::string theirs = uuidN(0xb1);
    const std::string icon = uuidN(0x1c0);
    {
        auto guard = vault->lock();
        ASSERT_TRUE(vault->addItem(VaultsFixture::item(uuidN(3), vault->getUUID(), "Other")));
        AttachmentManager& attachments = *vault->attachmentManager();
        // Belongs to item 1, the item being imported, so the shared version may overwrite it.
        ASSERT_TRUE(attachments.addAttachment(Attachment(mine, uuidN(1), "mine.txt", 3, "text/plain", 1, 1, 0, 0, -1),
                                              bytesOf("old").get()));
        // Belongs to item 3. The card below sends the same uuid for item 1, which must not take
        // the record over.
        ASSERT_TRUE(attachments.addAttachment(
            Attachment(theirs, uuidN(3), "theirs.txt", 6, "text/plain", 1, 1, 0, 0, -1), bytesOf("theirs").get()));
        ASSERT_TRUE(vault->iconManager()->addOrUpdateIcon(icon, bytesOf("\x01\x02").get(), 0, 1));
    }
    const std::string large(3000, 'q');
    nlohmann::json entry = shared(1, "Shared", 5000, "u", 2000);
    entry["icon"] = {{"type", 2}, {"uuid", icon}, {"image", {{"file", "misc/login"}}}};
    // The same uuid as the icon already in the vault but different bytes, so the importer can
    // neither reuse the old record nor overwrite it.
    entry["custom-icon"] = {{"uuid", icon}, {"data", "0a0b"}};
    // In turn: the item's own uuid, a uuid taken by another item, text that is no uuid, a new uuid
    // with a larger body, and an entry without data. The last one is left out without failing the
    // import.
    entry["attachments"] = {attachment(mine, base64("new\n")),
                            attachment(theirs, base64("x")),
                            attachment("../../evil", base64("y")),
                            attachment(uuidN(0xc1), base64(large), "big.bin"),
                            {{"uuid", uuidN(0xd1)}, {"name", "no data"}}};
    const std::string path = vaults.root() + "card.kelvracard";
    ASSERT_TRUE(ShareCardFile::write(path, nlohmann::json::array({entry}).dump(), *secure("p")));
    ASSERT_TRUE(ShareHelper::instance().importShareFromFile(path, pick(1), vault, *secure("p")));

    auto guard = vault->lock();
    AttachmentManager& attachments = *vault->attachmentManager();
    // The item's own attachment is replaced; another item's stays its own.
    EXPECT_EQ(textOf(attachments.getAttachmentData(mine)), "new\n");
    ASSERT_TRUE(attachments.getAttachment(theirs));
    EXPECT_EQ(attachments.getAttachment(theirs)->itemUuid, uuidN(3));
    EXPECT_EQ(textOf(attachments.getAttachmentData(theirs)), "theirs");
    auto list = attachments.getAttachmentsOfItem(uuidN(1));
    // The two uuids that can't be used are replaced by new ones, so their content is kept. Only
    // the entry without data is missing.
    ASSERT_EQ(list.size(), 4u) << "mine, theirs and the path-like uuid under new uuids, the large one";
    for (const auto& a : list)
        EXPECT_NE(a->uuid, "../../evil");
    EXPECT_EQ(attachments.getAttachmentData(uuidN(0xc1))->length, 3000);
    // Matches the 3000 bytes of decoded data, not the longer Base64 text.
    EXPECT_EQ(attachments.getAttachment(uuidN(0xc1))->size, 3000);
    EXPECT_FALSE(attachments.getAttachment(uuidN(0xd1)));

    // The icon of that uuid keeps its image; the item points at the shared one.
    EXPECT_EQ(textOf(vault->iconManager()->getIconData(icon)), "\x01\x02");
    auto item = vault->itemManager()->getItem(uuidN(1));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->icon.type, 2);
    // Item and image get the same new uuid. If only the image were renamed, the item would show
    // the old picture.
    EXPECT_NE(item->icon.uuid, icon);
    EXPECT_EQ(textOf(vault->iconManager()->getIconData(item->icon.uuid)), "\x0a\x0b");
}

TEST_F(ShareImportInto, DuplicatesGetTheirOwnAttachmentsAndDamagedDataFails)
{
    nlohmann::json entry = shared(1, "Shared", 900, "u", 2000);
    entry["attachments"] = {attachment(uuidN(0xa1), base64("one"))};
    const std::string path = vaults.root() + "card.kelvracard";
    ASSERT_TRUE(ShareCardFile::write(path, nlohmann::json::array({entry}).dump(), *secure("p")));
    ASSERT_TRUE(ShareHelper::instance().importShareFromFile(path, pick(1), vault, *secure("p")));
    // The card names the attachment uuid that item 1 has owned since the first import, so the
    // duplicate needs a fresh one.
    ASSERT_TRUE(ShareHelper::instance().importShareFromFile(path, pick(1, true), vault, *secure("p")));
    {
        auto guard = vault->lock();
        AttachmentManager& attachments = *vault->attachmentManager();
        // Still one: importing the duplicate neither adds to the original's attachments nor takes
        // any away.
        EXPECT_EQ(attachments.getAttachmentsOfItem(uuidN(1)).size(), 1u);
        std::string copy;
        // Finds the duplicate, whose uuid is not known beforehand. Item 2 was deleted in SetUp, so
        // the copy is the only live item besides item 1.
        for (const auto& uuid : vault->itemManager()->getAllItemUUIDs())
            if (uuid != uuidN(1))
                copy = uuid;
        ASSERT_FALSE(copy.empty());
        auto copied = attachments.getAttachmentsOfItem(copy);
        ASSERT_EQ(copied.size(), 1u);
        EXPECT_NE(copied[0]->uuid, uuidN(0xa1));
        EXPECT_EQ(textOf(attachments.getAttachmentData(copied[0]->uuid)), "one");
    }

    // Data that is no base64 fails the import; the item itself arrives.
    nlohmann::json damaged = shared(4, "Damaged", 900, "u", 2000);
    // "*" and "!" are outside the Base64 alphabet.
    damaged["attachments"] = {attachment(uuidN(0xe1), "no*base64!")};
    ASSERT_TRUE(ShareCardFile::write(path, nlohmann::json::array({damaged}).dump(), *secure("p")));
    EXPECT_FALSE(ShareHelper::instance().importShareFromFile(path, pick(4), vault, *secure("p")));
    // The item is stored although the import reports false, so false does not mean that the vault
    // is unchanged.
    EXPECT_TRUE(read(4));
    auto guard = vault->lock();
    EXPECT_FALSE(vault->attachmentManager()->getAttachment(uuidN(0xe1)));
}

TEST_F(ShareImportInto, AnIconWithoutReadableImageFallsBackToTheBuiltInIcon)
{
    const std::string icon = uuidN(0x1c1);
    nlohmann::json entry = shared(4, "Pictured", 900, "u", 2000);
    entry["icon"] = {{"type", 2}, {"uuid", icon}, {"image", {{"file", "misc/login"}}}};
    // "zz" is no hex, so no image can be made of it, although the item refers to this icon.
    entry["custom-icon"] = {{"uuid", icon}, {"data", "zz"}};
    const std::string path = vaults.root() + "card.kelvracard";
    ASSERT_TRUE(ShareCardFile::write(path, nlohmann::json::array({entry}).dump(), *secure("p")));
    EXPECT_FALSE(ShareHelper::instance().importShareFromFile(path, pick(4), vault, *secure("p")));

    auto item = read(4);
    ASSERT_TRUE(item) << "the item itself arrives";
    // With the image unreadable, the item must not keep a custom icon whose record doesn't exist.
    // Both the type and the uuid are reset.
    EXPECT_EQ(item->icon.type, Icon::BuiltIn);
    EXPECT_TRUE(item->icon.uuid.empty());
    auto guard = vault->lock();
    EXPECT_FALSE(vault->iconManager()->getIconData(icon));
}

TEST_F(ShareImportInto, AnAttachmentWithAValueOfTheWrongKindFailsAloneAndOthersGetDefaults)
{
    nlohmann::json entry = shared(4, "Filed", 900, "u", 2000);
    nlohmann::json badName = attachment(uuidN(0xe2), base64("a"));
    // A number where text is expected.
    badName["name"] = 5;
    nlohmann::json badTime = attachment(uuidN(0xe3), base64("b"));
    // Text where a number is expected.
    badTime["updated"] = "late";
    // The bad entries come first on purpose, so the two good ones show that the loop goes on after
    // a failure.
    entry["attachments"] = {
        badName, badTime, attachment(uuidN(0xe4), base64("c")), {{"uuid", uuidN(0xe5)}, {"data", base64("d")}}};
    const std::string path = vaults.root() + "card.kelvracard";
    ASSERT_TRUE(ShareCardFile::write(path, nlohmann::json::array({entry}).dump(), *secure("p")));
    // The failed attachments make the whole import report false, even though the item and the good
    // attachments are stored.
    EXPECT_FALSE(ShareHelper::instance().importShareFromFile(path, pick(4), vault, *secure("p")));

    ASSERT_TRUE(read(4));
    auto guard = vault->lock();
    AttachmentManager& attachments = *vault->attachmentManager();
    EXPECT_FALSE(attachments.getAttachment(uuidN(0xe2)));
    EXPECT_FALSE(attachments.getAttachment(uuidN(0xe3)));
    // A failing attachment doesn't stop those after it, whereas a failing item ends the import of
    // its card.
    EXPECT_EQ(textOf(attachments.getAttachmentData(uuidN(0xe4))), "c");
    const auto bare = attachments.getAttachment(uuidN(0xe5));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->name, "No Title");
    EXPECT_EQ(bare->mime, "application/octet-stream");
    // Counted from 0 over all entries of the card: 0xe2 is 0, 0xe3 is 1, 0xe4 is 2 and this one 3.
    // The two that failed keep their places in the count.
    EXPECT_EQ(bare->orde, 3) << "the position among the shared attachments";
    EXPECT_EQ(bare->size, 1);
}
