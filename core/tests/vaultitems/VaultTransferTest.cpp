// Copying and moving items between vaults through the command entry.
#include "VaultItemsFixture.h"

#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/FolderManager.h"
#include "records/IconManager.h"

#include <set>

using namespace Kelvra;
using namespace VaultItemsTest;

namespace {

std::string text(const SecureMemory::ByteArray& bytes)
{
    // The length is passed explicitly because the bytes may contain zeros and need no terminator.
    return std::string(reinterpret_cast<const char*>(bytes.data), static_cast<size_t>(bytes.length));
}

class VaultTransfer : public VaultItems {
protected:
    // An item with a nested tag, a web form, a custom icon and two
    // attachments: one kept in its row, one in a file of its own.
    static void addRichItem(const std::string& vaultUuid, int n)
    {
        auto v = vault(vaultUuid);
        auto lock = v->lock();
        // The number is part of the password, so rich items share none with each other or with the
        // plain items.
        auto item = makeItem(vaultUuid, n, "Rich-pw-" + std::to_string(n));
        // The item refers to the icon by uuid; the image itself is stored separately a few lines
        // below.
        item->icon = Icon(Icon::Custom, uuidN(900));
        ASSERT_TRUE(v->addItem(std::move(item)));
        const std::string icon = "PNG-bytes";
        auto iconBytes = SecureMemory::copyBytes(icon.data(), static_cast<int32_t>(icon.size()), false);
        ASSERT_TRUE(v->iconManager()->addOrUpdateIcon(uuidN(900), iconBytes.get(), 0, 10));
        FolderManager& folders = *v->folderManager();
        // Creates both levels as needed and returns the uuid of the tag to link, here "Projects"
        // inside "Work".
        const std::string tag = folders.getOrCreateTagPath({"Work", "Projects"});
        ASSERT_FALSE(tag.empty());
        ASSERT_TRUE(folders.addItemToFolder(uuidN(n), tag, -1));
        ASSERT_TRUE(v->itemManager()->updateItemFormData(R"({"form":"login"})", uuidN(n)));
        // The two sizes, 10 and 5000 bytes, give one attachment of each storage kind. For item 1
        // the uuids are uuidN(101) and uuidN(201), which later tests name directly.
        addAttachment(*v, uuidN(n), uuidN(100 + n), "small.txt", std::string(10, 's'));
        addAttachment(*v, uuidN(n), uuidN(200 + n), "large.bin", std::string(5000, 'L'));
    }

    // Takes no lock itself; the caller already holds the one of this vault.
    static void addAttachment(Vault& v, const std::string& itemUuid, const std::string& uuid, const std::string& name,
                              const std::string& content)
    {
        Attachment record(uuid, itemUuid, name, static_cast<int32_t>(content.size()), "text/plain", 10, 10, 0, 1,
                          Attachment::Unknown);
        auto bytes = SecureMemory::copyBytes(content.data(), static_cast<int32_t>(content.size()), false);
        ASSERT_TRUE(v.attachmentManager()->addAttachment(record, bytes.get()));
    }

    // Locks the vault itself. Items that were moved away are expected to be missing from this
    // list, so the tests use it to see where an item lives.
    static std::vector<std::string> uuidsOf(const std::string& vaultUuid)
    {
        auto v = vault(vaultUuid);
        auto lock = v->lock();
        return v->itemManager()->getAllItemUUIDs();
    }

    // name -> content of the item's live attachments.
    static std::map<std::string, std::string> attachmentsOf(const std::string& vaultUuid, const std::string& itemUuid)
    {
        auto v = vault(vaultUuid);
        auto lock = v->lock();
        std::map<std::string, std::string> result;
        for (const auto& a : v->attachmentManager()->getAttachmentsOfItem(itemUuid)) {
            // Rows marked deleted are passed over, so the source of a completed move yields an
            // empty map.
            if (a->deleted)
                continue;
            auto data = v->attachmentManager()->getAttachmentData(a->uuid);
            // A row whose bytes cannot be read still gets an entry, so a lost file can be told
            // from a lost row.
            result[a->name] = data ? text(*data) : "<unreadable>";
        }
        return result;
    }

    static std::vector<std::string> tagPathsOf(const std::string& vaultUuid, const std::string& itemUuid)
    {
        auto v = vault(vaultUuid);
        auto lock = v->lock();
        std::vector<std::string> paths;
        for (const auto& chain : v->folderManager()->getFoldersOfItemWithParents(itemUuid)) {
            std::string path;
            // Each chain runs from the outermost tag inwards: "Work" and then "Projects" become
            // "/Work/Projects".
            for (const auto& folder : chain)
                path += "/" + folder.at("title").get<std::string>();
            paths.push_back(path);
        }
        return paths;
    }

    // Builds an item_meta_list from uuid and vault pairs. Order and repeats are kept, which the
    // move test needs in order to name one item twice.
    static json list(std::initializer_list<std::pair<std::string, std::string>> items)
    {
        json elements = json::array();
        for (const auto& item : items)
            elements.push_back({{"uuid", item.first}, {"vault_uuid", item.second}});
        return elements;
    }

    // Live rows of a table, whatever item they name.
    static int liveRows(Vault& v, const std::string& table)
    {
        db::Statement s(v.connection(), "select count(*) from " + table + " where deleted=0");
        // A query that fails gives -1, so a check for 0 rows cannot pass by accident. The caller
        // holds the vault's lock.
        return s && s.step() == db::Statement::Step::Row ? s.integer(0) : -1;
    }

    // Counts the index entries of one vault over all groups, including groups shared with other
    // vaults.
    static size_t identicalEntriesOf(const std::string& vaultUuid)
    {
        std::map<std::string, std::set<std::pair<std::string, std::string>>> groups;
        SecureSettings::instance().getIdenticalPasswords(groups, "all");
        size_t count = 0;
        for (const auto& group : groups)
            for (const auto& entry : group.second)
                count += entry.first == vaultUuid ? 1 : 0;
        return count;
    }
};

TEST_F(VaultTransfer, CopyCarriesFieldsAttachmentsTagsIconAndWebForm)
{
    addRichItem("primary", 1);
    // The target is named twice, inside the data and as the vault of the command.
    const json data = {{"item_meta_list", list({{uuidN(1), "primary"}})}, {"vault_uuid", kFirst}};
    EXPECT_EQ(run("copy_items_to_vault", data, kFirst), json({{"success", true}}));

    const auto copies = uuidsOf(kFirst);
    // The size has to be checked with ASSERT because the next line reads the first element.
    ASSERT_EQ(copies.size(), 1u);
    const std::string copyUuid = copies[0];
    EXPECT_NE(copyUuid, uuidN(1));
    {
        auto v = vault(kFirst);
        auto lock = v->lock();
        auto copy = v->itemManager()->getItem(copyUuid);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->title, "Item 1");
        EXPECT_EQ(std::string(copy->getNote()->data(), copy->getNote()->size()), "note");
        EXPECT_EQ(std::string(copy->getFirstFieldValueOfType("password").data()), "Rich-pw-1");
        EXPECT_EQ(std::string(copy->getFirstFieldValueOfType("username").data()), "alice");
        EXPECT_EQ(v->itemManager()->getItemFormData(copyUuid), R"({"form":"login"})");
        // The icon keeps its uuid in the target, unlike the item and its attachments, which get
        // new ones.
        auto icon = v->iconManager()->getIconData(uuidN(900));
        ASSERT_TRUE(icon);
        EXPECT_EQ(text(*icon), "PNG-bytes");
        // The new icon must also mark the target's icons as changed, not just be stored.
        EXPECT_TRUE(v->dirtyMask() & DirtyCustomIcons);
        // New attachment uuids: the source's rows stay where they are.
        for (const auto& a : v->attachmentManager()->getAttachmentsOfItem(copyUuid))
            EXPECT_TRUE(a->uuid != uuidN(101) && a->uuid != uuidN(201));
    }
    const std::map<std::string, std::string> expected = {{"large.bin", std::string(5000, 'L')},
                                                         {"small.txt", std::string(10, 's')}};
    EXPECT_EQ(attachmentsOf(kFirst, copyUuid), expected);
    EXPECT_EQ(tagPathsOf(kFirst, copyUuid), std::vector<std::string>{"/Work/Projects"});
    // The source is untouched, and no item event is published on a desktop.
    EXPECT_EQ(uuidsOf("primary"), std::vector<std::string>{uuidN(1)});
    EXPECT_EQ(attachmentsOf("primary", uuidN(1)), expected);
    for (const auto& e : recorder().take())
        EXPECT_NE(e.name, "item_deleted");
}

TEST_F(VaultTransfer, MoveFromTwoVaultsDeletesEachSourceAfterItsCopyIsStored)
{
    addRichItem("primary", 1);
    addItem("primary", 2, "Shared-pw!");
    addItem(kFirst, 3, "Shared-pw!");
    addItem(kFirst, 4, "Shared-pw!");
    {
        // An existing tag path of the target is reused rather than made twice.
        auto v = vault(kSecond);
        auto lock = v->lock();
        // Makes the path in the target beforehand; the folder count of 2 at the end then shows
        // that the move added no second pair.
        ASSERT_FALSE(v->folderManager()->getOrCreateTagPath({"Work", "Projects"}).empty());
    }
    // Makes sure the former vault is in the index at all. Without this, the later check that item
    // 3 has left it could pass on an empty index.
    ASSERT_GT(identicalEntriesOf(kFirst), 0u);
    const json data = {{"item_meta_list", list({{uuidN(1), "primary"}, {uuidN(3), kFirst}, {uuidN(3), kFirst}})},
                       {"vault_uuid", kSecond}};
    EXPECT_EQ(run("move_items_to_vault", data, kSecond), json({{"success", true}}));

    EXPECT_EQ(uuidsOf("primary"), std::vector<std::string>{uuidN(2)});
    EXPECT_EQ(uuidsOf(kFirst), std::vector<std::string>{uuidN(4)});
    // The same item named twice gives two copies.
    const auto moved = uuidsOf(kSecond);
    // One copy of item 1 and two of item 3.
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_TRUE(attachmentsOf("primary", uuidN(1)).empty());
    EXPECT_TRUE(tagPathsOf("primary", uuidN(1)).empty());
    size_t withAttachments = 0;
    for (const auto& uuid : moved)
        withAttachments += attachmentsOf(kSecond, uuid).size() == 2 ? 1 : 0;
    // Only the copy of item 1 brings attachments, so exactly one of the three has its two files.
    EXPECT_EQ(withAttachments, 1u);
    {
        auto v = vault(kSecond);
        auto lock = v->lock();
        // The two folders are "Work" and "Projects"; a duplicated path would give four.
        EXPECT_EQ(v->folderManager()->getAllFolders().size(), 2u);
    }
    // The moved item leaves the index of its former vault; its partner there
    // no longer shares a password inside that vault.
    std::map<std::string, std::vector<std::string>> groups;
    // Items 3 and 4 shared a password in this vault. After the move no group of it may still name
    // item 3.
    SecureSettings::instance().get_identical_passwords_for_vault(groups, kFirst);
    for (const auto& group : groups)
        for (const auto& uuid : group.second)
            EXPECT_NE(uuid, uuidN(3));

    std::vector<std::string> deletedFrom;
    for (const auto& e : recorder().take()) {
        if (e.name != "item_deleted")
            continue;
        EXPECT_EQ(e.type, "item");
        // When every item moves, each event repeats the request's data unchanged, with the
        // elements of the other vault and the repeated one.
        EXPECT_EQ(json::parse(e.data), data);
        deletedFrom.push_back(e.vault);
    }
    // The order of the events is not part of the check. There is one per source vault, although
    // the first vault was named by two elements.
    std::sort(deletedFrom.begin(), deletedFrom.end());
    EXPECT_EQ(deletedFrom, (std::vector<std::string>{kFirst, "primary"}));
}

TEST_F(VaultTransfer, MoveIntoItsOwnVaultKeepsOneItemUnderANewUuid)
{
    // Source and target are the same vault here, so removing the source must not take the new
    // copy's attachments or tag link with it.
    addRichItem("primary", 1);
    EXPECT_EQ(
        run("move_items_to_vault", {{"item_meta_list", list({{uuidN(1), "primary"}})}, {"vault_uuid", "primary"}}),
        json({{"success", true}}));
    const auto uuids = uuidsOf("primary");
    // One item remains because the copy was added and the original removed; the new uuid below
    // shows that it is the copy.
    ASSERT_EQ(uuids.size(), 1u);
    EXPECT_NE(uuids[0], uuidN(1));
    EXPECT_EQ(attachmentsOf("primary", uuids[0]).size(), 2u);
    EXPECT_EQ(tagPathsOf("primary", uuids[0]), std::vector<std::string>{"/Work/Projects"});
}

// An attachment whose bytes cannot be read: a copy goes without it, a move
// keeps the source (with its attachment row) and leaves nothing in the target.
TEST_F(VaultTransfer, UnreadableAttachmentHoldsBackTheMoveOfThatItemOnly)
{
    addRichItem("primary", 1);
    addItem("primary", 2, "Plain-pw!");
    {
        auto v = vault("primary");
        auto lock = v->lock();
        // uuidN(201) is "large.bin", the attachment kept in a file of its own. remove() returns
        // false when there is no such file, so the ASSERT also proves that it was stored outside
        // the row.
        const std::string file = v->attachmentManager()->attachmentFilePath(uuidN(201));
        ASSERT_TRUE(std::filesystem::remove(file)) << file;
    }
    EXPECT_EQ(
        run("copy_items_to_vault", {{"item_meta_list", list({{uuidN(1), "primary"}})}, {"vault_uuid", kFirst}}, kFirst),
        json({{"success", true}}));
    const auto copies = uuidsOf(kFirst);
    ASSERT_EQ(copies.size(), 1u);
    // Only "small.txt" arrives. The copy still reports success, whereas the move below treats the
    // same loss as a failure.
    EXPECT_EQ(attachmentsOf(kFirst, copies[0]).size(), 1u);

    const json data = {{"item_meta_list", list({{uuidN(1), "primary"}, {uuidN(2), "primary"}})},
                       {"vault_uuid", kSecond}};
    // Drops the events of the copy so that only those of the move are counted.
    recorder().take();
    // The reply is false as soon as one item is held back, even though item 2 did move.
    EXPECT_EQ(run("move_items_to_vault", data, kSecond), json({{"success", false}}));
    EXPECT_EQ(uuidsOf("primary"), std::vector<std::string>{uuidN(1)});
    // The deletion event names only the item that left the vault.
    std::vector<json> deletions;
    for (const auto& event : recorder().take())
        if (event.name == "item_deleted")
            deletions.push_back(json::parse(event.data));
    ASSERT_EQ(deletions.size(), 1u);
    // On a partial move the event's list is cut down to the items that really left, here item 2
    // alone, instead of repeating the request.
    EXPECT_EQ(deletions[0]["item_meta_list"], list({{uuidN(2), "primary"}}));
    EXPECT_EQ(deletions[0]["vault_uuid"], kSecond);
    // Still two entries: "small.txt" with its bytes and "large.bin" as "<unreadable>", because its
    // row was kept.
    EXPECT_EQ(attachmentsOf("primary", uuidN(1)).size(), 2u);
    EXPECT_EQ(tagPathsOf("primary", uuidN(1)), std::vector<std::string>{"/Work/Projects"});
    const auto moved = uuidsOf(kSecond);
    ASSERT_EQ(moved.size(), 1u);
    {
        auto v = vault(kSecond);
        auto lock = v->lock();
        auto copy = v->itemManager()->getItem(moved[0]);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->title, "Item 2");
        // No attachment or tag link of the held-back copy is left behind.
        EXPECT_EQ(liveRows(*v, "attachment"), 0);
        EXPECT_EQ(liveRows(*v, "folder_items"), 0);
    }
}

// A target that refuses the copies keeps none of their attachments or tag
// links, and the sources stay where they were.
TEST_F(VaultTransfer, RefusedStoreLeavesTheSourcesAndNoOrphansInTheTarget)
{
    addRichItem("primary", 1);
    {
        auto v = vault(kFirst);
        auto lock = v->lock();
        // The trigger aborts every insert into "item" but leaves the other tables writable.
        // Attachments and tag links can therefore be written before the store fails, and must be
        // taken back.
        ASSERT_TRUE(db::exec(v->connection(), "CREATE TRIGGER refuse_items BEFORE INSERT ON item "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    EXPECT_EQ(
        run("move_items_to_vault", {{"item_meta_list", list({{uuidN(1), "primary"}})}, {"vault_uuid", kFirst}}, kFirst),
        json({{"success", false}}));
    // This lock is held to the end of the test. The helpers called below lock only the primary
    // vault, a different one.
    auto v = vault(kFirst);
    auto lock = v->lock();
    // SetUp() deletes rows and not triggers, so one left behind would break later tests that store
    // items in this vault.
    ASSERT_TRUE(db::exec(v->connection(), "DROP TRIGGER refuse_items;"));
    // No item, attachment or tag link remains in the target, so the failed move is undone there as
    // a whole.
    EXPECT_TRUE(v->itemManager()->getAllItemUUIDs().empty());
    EXPECT_EQ(liveRows(*v, "attachment"), 0);
    EXPECT_EQ(liveRows(*v, "folder_items"), 0);
    EXPECT_EQ(uuidsOf("primary"), std::vector<std::string>{uuidN(1)});
    EXPECT_EQ(attachmentsOf("primary", uuidN(1)).size(), 2u);
    for (const auto& e : recorder().take())
        EXPECT_NE(e.name, "item_deleted");
}

TEST_F(VaultTransfer, UnknownTargetsAndSourcesCopyNothingOrAreSkipped)
{
    addItem("primary", 1, "Pw-1!");
    // One request made to the item processor, the reply it must give, and the number of items the
    // first vault holds afterwards.
    struct Case {
        std::string action;
        json data;
        json reply;
        size_t copiesInFirst;
    };
    // Nothing is cleared between cases, so the counts add up: 0, 0 and then 1. The case that
    // copies comes last for that reason. "move_items" is not a known action and must change
    // nothing, although its data is valid.
    const std::vector<Case> cases = {
        {"move_items_to_vault",
         {{"item_meta_list", list({{uuidN(1), "primary"}})}, {"vault_uuid", "nosuch"}},
         {{"success", false}},
         0},
        {"move_items",
         {{"item_meta_list", list({{uuidN(1), "primary"}})}, {"vault_uuid", kFirst}},
         {{"success", false}},
         0},
        // Elements naming no vault or no item are skipped; the rest is copied.
        {"copy_items_to_vault",
         {{"item_meta_list", list({{uuidN(1), "nosuch"}, {uuidN(9), "primary"}, {uuidN(1), "primary"}})},
          {"vault_uuid", kFirst}},
         {{"success", true}},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.dump());
        // Calls the processor directly instead of through run(), so the reply is checked without
        // the command entry around it.
        EXPECT_EQ(json(ItemProcessor::processVaultItems(c.action, c.data)), c.reply);
        EXPECT_EQ(uuidsOf(kFirst).size(), c.copiesInFirst);
        // The source must survive every case: the refused moves delete nothing, and a copy leaves
        // it in place.
        EXPECT_EQ(uuidsOf("primary"), std::vector<std::string>{uuidN(1)});
    }
    // A malformed element or target is a type error for the command entry, before anything is written.
    for (const json& data : {json{{"item_meta_list", {{{"uuid", uuidN(1)}}}}, {"vault_uuid", kSecond}},
                             json{{"item_meta_list", list({{uuidN(1), "primary"}})}, {"vault_uuid", 5}}}) {
        // The first request has an element without "vault_uuid", the second a number as its
        // target. Both must be answered as errors instead of being skipped like the unknown uuids
        // above.
        const json reply = run("move_items_to_vault", data, kSecond);
        // The default of 0 makes a reply without an error code fail the comparison.
        EXPECT_EQ(reply.value("error_code", 0), -990) << reply.dump();
    }
    // The first request did name this vault as a valid target, so its being empty shows that the
    // error came before any copy was stored.
    EXPECT_TRUE(uuidsOf(kSecond).empty());
    EXPECT_EQ(uuidsOf("primary"), std::vector<std::string>{uuidN(1)});
}

} // namespace
