/*
 * Tests folders, which also serve as tags, and their links to items, on an in-memory database made
 * anew for each test. Folders form a tree through the parent uuid, with an empty parent at the
 * top; folder_items joins them to items. Deleting sets a flag on rows instead of removing them, so
 * tests count rows by direct SQL as well as asking the manager. The item table is the fixture's
 * own, because item state decides which members are listed or counted. Two tests use a trigger to
 * make one chosen insert fail.
 */
#include "records/FolderManager.h"
#include "db/Connection.h"
#include "db/Statement.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Kelvra;

namespace {

// A vault database of its own with the item columns the folder queries read.
class FolderManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = db::openConnection(":memory:");
        ASSERT_TRUE(connection);
        ASSERT_TRUE(db::exec(db(), "CREATE TABLE item(uuid TEXT, created_at INTEGER, trashed INTEGER, archived "
                                   "INTEGER, deleted INTEGER)"));
        // The member starts with a null handle, so it is replaced here once the database is open.
        folders = FolderManager(db());
        ASSERT_TRUE(folders.createTables());
    }
    sqlite3* db() const { return connection.get(); }

    void addItem(const std::string& uuid, int trashed = 0, int archived = 0, int deleted = 0)
    {
        db::Statement s(db(), "insert into item values(?,1,?,?,?)");
        ASSERT_TRUE(s.bind(1, uuid) && s.bind(2, trashed) && s.bind(3, archived) && s.bind(4, deleted) && s.run());
    }
    int64_t scalar(const std::string& sql)
    {
        db::Statement s(db(), sql);
        return s.step() == db::Statement::Step::Row ? s.integer64(0) : -999;
    }

    // Declared before the manager, which uses its raw handle, so it is destroyed after it.
    db::ConnectionPtr connection;
    FolderManager folders{nullptr};
};

} // namespace

TEST_F(FolderManagerTest, TagPathsAreFoundOrCreatedByTitles)
{
    // An empty path names no tag: the answer is empty and nothing is written.
    EXPECT_EQ(folders.getOrCreateTagPath({}), "");
    EXPECT_EQ(scalar("select count(*) from folder"), 0);

    const std::string projects = folders.getOrCreateTagPath({"Work", "Projects"});
    ASSERT_FALSE(projects.empty());
    EXPECT_EQ(scalar("select count(*) from folder where icon='1008'"), 2);
    const std::string work = folders.getTagWithName("Work", "");
    EXPECT_EQ(folders.getFolder(projects)->parentUuid, work);
    // Both levels exist now, so the same uuid comes back and the row count stays at two.
    EXPECT_EQ(folders.getOrCreateTagPath({"Work", "Projects"}), projects);
    EXPECT_EQ(scalar("select count(*) from folder"), 2);
    EXPECT_NE(folders.getOrCreateTagPath({"work"}), work) << "titles compare exactly";

    EXPECT_EQ(folders.getFullNameForTag(projects), "Work:Projects");
    EXPECT_EQ(folders.getFullNameForTag(work), "Work");
    EXPECT_EQ(folders.getFullNameForTag("0f8fad5b-d9cb-469f-a165-70867728950e"), "");

    // The same path through JSON, as a move between vaults sends it.
    nlohmann::json path = nlohmann::json::array({{{"title", "Work"}}, {{"title", "Projects"}}});
    EXPECT_EQ(folders.getOrCreateTagPathFromJson(path), projects);
    EXPECT_EQ(folders.getOrCreateTagPathFromJson(nullptr), "");

    auto p = folders.getFolder(projects);
    p->deleted = true;
    ASSERT_TRUE(folders.updateFolder(*p));
    EXPECT_EQ(folders.getFullNameForTag(projects), "Work") << "a deleted tag names its live ancestors";
}

TEST_F(FolderManagerTest, TagPathStopsWhereATagCannotBeMade)
{
    ASSERT_TRUE(db::exec(db(), "CREATE TRIGGER refuse BEFORE INSERT ON folder WHEN NEW.title='Broken' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    // Work can be made, Broken is refused, and the walk ends there. Going on with the empty uuid
    // as parent would put Leaf at the top level, since an empty parent means just that.
    EXPECT_EQ(folders.getOrCreateTagPath({"Work", "Broken", "Leaf"}), "");
    EXPECT_EQ(folders.getTagWithName("Leaf", ""), "") << "the rest of the path is not made at the top level";
    EXPECT_EQ(scalar("select count(*) from folder where title='Leaf'"), 0);
}

TEST_F(FolderManagerTest, ItemFoldersWithParentsAndChildPaths)
{
    addItem("i1");
    const std::string alpha = folders.getOrCreateTagPath({" Work ", "Alpha"});
    ASSERT_TRUE(folders.addItemToFolder("i1", alpha, -1));
    const auto paths = folders.getFoldersOfItemWithParents("i1");
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0].size(), 2u);
    // Titles come back as stored, blanks included; the full path below uses them trimmed.
    EXPECT_EQ(paths[0][0]["title"], " Work ");
    EXPECT_EQ(paths[0][0]["parent_uuid"], "");
    EXPECT_EQ(paths[0][1]["uuid"], alpha);
    EXPECT_EQ(paths[0][1]["vault_uuid"], "");

    const auto top = folders.getChildFolders("", "");
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->getFullPath(), "/Work");
    EXPECT_EQ(top[0]->title, " Work ");
    // Children extend the path passed in, so the parent's full path has to be handed over: /Work
    // plus Alpha gives /Work/Alpha.
    const auto children = folders.getChildFolders(top[0]->uuid, top[0]->getFullPath());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->getFullPath(), "/Work/Alpha");
}

TEST_F(FolderManagerTest, ParentLoopsEndEveryWalk)
{
    // a -> b -> c -> a, as a merge of two copies can leave it.
    ASSERT_TRUE(folders.addFolder(Folder("a", "A", "c", "1008", 1, false)));
    ASSERT_TRUE(folders.addFolder(Folder("b", "B", "a", "1008", 1, false)));
    ASSERT_TRUE(folders.addFolder(Folder("c", "C", "b", "1008", 1, false)));
    addItem("i1");
    ASSERT_TRUE(folders.addItemToFolder("i1", "b", 5));
    // From a the parents are c, then b, then a again, which ends the walk. Written from the top
    // down that gives B:C:A.
    EXPECT_EQ(folders.getFullNameForTag("a"), "B:C:A");
    EXPECT_EQ(folders.getFoldersOfItemWithParents("i1")[0].size(), 3u);
    // The way down loops as well: a has child b, b has c, and c has a. Three rows are marked.
    EXPECT_TRUE(folders.deleteFolders({"a"}));
    EXPECT_EQ(scalar("select count(*) from folder where deleted=1"), 3);
}

TEST_F(FolderManagerTest, LinksAreRevivedInPlace)
{
    addItem("i1");
    const std::string tag = folders.createTag("T", "");
    ASSERT_TRUE(folders.addItemToFolder("i1", tag, 10));
    ASSERT_TRUE(folders.removeItemFromAllFolders("i1"));
    EXPECT_TRUE(folders.getFolderUuidsOfItem("i1").empty());
    // Removing only marked the link. Adding it again must use that row, so its ID stays and its
    // time becomes 20.
    const int64_t id = scalar("select ID from folder_items");
    ASSERT_TRUE(folders.addItemToFolder("i1", tag, 20));
    EXPECT_EQ(scalar("select count(*) from folder_items"), 1);
    EXPECT_EQ(scalar("select ID from folder_items"), id);
    EXPECT_EQ(scalar("select updated_at from folder_items where deleted=0"), 20);

    EXPECT_FALSE(folders.addItemToFolder("", tag, 1));
    EXPECT_EQ(folders.lastError(), "ITEM UUID can not be empty.");
    EXPECT_FALSE(folders.addItemToFolder("i1", "", 1));
    EXPECT_EQ(folders.lastError(), "Folder UUID can not be empty.");
    // Removal needs an existing link, so an item that was never added is an error and not a silent
    // success.
    EXPECT_FALSE(folders.removeItemsFromFolder({"never"}, tag));
    EXPECT_EQ(folders.lastError(), "folder or item uuid does not exist in database.");
    EXPECT_TRUE(folders.removeItemsFromFolder({"i1"}, tag));
}

TEST_F(FolderManagerTest, LinkingAListIsAllOrNothing)
{
    const std::string tag = folders.createTag("T", "");
    std::vector<std::string> many;
    for (int i = 0; i < 1200; ++i)
        many.push_back("item-" + std::to_string(i));
    ASSERT_TRUE(folders.addItemsToFolder(many, tag, -1)) << "more uuids than one statement binds";
    EXPECT_EQ(scalar("select count(*) from folder_items where deleted=0"), 1200);
    ASSERT_TRUE(folders.removeItemsFromFolder(many, tag));
    EXPECT_EQ(scalar("select count(*) from folder_items where deleted=0"), 0);

    // A link that cannot be written undoes the ones before it.
    ASSERT_TRUE(db::exec(db(), "CREATE TRIGGER refuse BEFORE INSERT ON folder_items WHEN NEW.item_uuid='bad' BEGIN "
                               "SELECT RAISE(ABORT, 'refused'); END;"));
    // The item fresh is written first and bad is refused by the trigger; the count of zero shows
    // that the first insert was rolled back.
    EXPECT_FALSE(folders.addItemsToFolder({"fresh", "bad"}, tag, 1));
    EXPECT_EQ(scalar("select count(*) from folder_items where item_uuid='fresh'"), 0);
}

TEST_F(FolderManagerTest, DeletingFoldersMarksDescendantsAndLinks)
{
    addItem("i1");
    addItem("i2");
    const std::string projects = folders.getOrCreateTagPath({"Work", "Projects"});
    const std::string work = folders.getTagWithName("Work", "");
    ASSERT_TRUE(folders.addItemToFolder("i1", work, 1));
    ASSERT_TRUE(folders.addItemToFolder("i2", projects, 1));
    ASSERT_TRUE(folders.deleteFolders({work}));
    // The links were added with time 1, so a later time shows that deleting stamped them. Both
    // folders and both links count, although only Work was named.
    EXPECT_EQ(scalar("select count(*) from folder where deleted=1 and updated_at>1"), 2);
    EXPECT_EQ(scalar("select count(*) from folder_items where deleted=1 and updated_at>1"), 2);
    EXPECT_TRUE(folders.getChildItemUuids(work).empty());
    EXPECT_TRUE(folders.getChildItemUuids(projects).empty());

    const std::string lonely = folders.createTag("Lonely", "");
    EXPECT_TRUE(folders.deleteFolders({lonely})) << "a folder without links";
    // An unknown uuid is an error, while the known folder without links above is not.
    EXPECT_FALSE(folders.deleteFolders({"0f8fad5b-d9cb-469f-a165-70867728950e"}));
    EXPECT_EQ(folders.lastError(), "Folder uuid does not exist in database.");
    EXPECT_FALSE(folders.deleteFolders({}));
    EXPECT_EQ(folders.lastError(), "Error: UUID list can not be empty.");
}

TEST_F(FolderManagerTest, MembersByItemState)
{
    const std::string tag = folders.createTag("T", "");
    struct Member {
        const char* uuid;
        int trashed, archived, deleted;
        bool listed, counted;
    };
    // An archived item is counted but not listed; trashed and deleted ones are neither. That makes
    // two counted and one listed.
    const Member members[] = {{"live", 0, 0, 0, true, true},
                              {"archived", 0, 1, 0, false, true},
                              {"trashed", 1, 0, 0, false, false},
                              {"deleted", 0, 0, 1, false, false}};
    int counted = 0;
    for (const Member& m : members) {
        addItem(m.uuid, m.trashed, m.archived, m.deleted);
        ASSERT_TRUE(folders.addItemToFolder(m.uuid, tag, 1));
        counted += m.counted;
    }
    const auto listed = folders.getChildItemUuids(tag);
    EXPECT_EQ(listed, std::vector<std::string>{"live"});
    EXPECT_EQ(folders.getChildItemCount(tag), counted);

    // The clean-up touches only links whose item row is gone, and keeps their times.
    ASSERT_TRUE(folders.addItemToFolder("gone", tag, 7));
    ASSERT_TRUE(folders.removeInvalidFolderItems());
    EXPECT_EQ(scalar("select deleted from folder_items where item_uuid='gone'"), 1);
    EXPECT_EQ(scalar("select updated_at from folder_items where item_uuid='gone'"), 7);
    // The four members keep their links, even the one flagged deleted, because its row still
    // exists.
    EXPECT_EQ(scalar("select count(*) from folder_items where deleted=0"), 4);
}

TEST_F(FolderManagerTest, MatchingTagsByLiteralPrefix)
{
    const std::string projects = folders.createTag("Projects", "");
    const std::string pro = folders.createTag("PRO", "");
    const std::string percent = folders.createTag("50% off", "");
    folders.createTag("Other", "");
    folders.createTag("it's", "");
    // Both sides are sorted so that the check does not depend on the order of the matches.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Case is ignored, so pro finds Projects and PRO.
    EXPECT_EQ(sorted(folders.getMatchingTags("pro")), sorted({projects, pro}));
    EXPECT_EQ(folders.getMatchingTags("50%"), std::vector<std::string>{percent});
    // Read as a LIKE pattern, 5_% would match 50% off.
    EXPECT_TRUE(folders.getMatchingTags("5_%").empty()) << "wildcards in the prefix match literally";
    EXPECT_EQ(folders.getMatchingTags("it'").size(), 1u);
    EXPECT_EQ(folders.getMatchingTags("").size(), 5u);
}

TEST_F(FolderManagerTest, FoldersReadBackLiveWithTheirUpdateTime)
{
    ASSERT_TRUE(folders.addFolder(Folder("top", "Top", "", "1008", 1234, false)));
    ASSERT_TRUE(folders.addFolder(Folder("kid", "Kid", "top", "1009", 5678, false)));
    // One reader's result with the update time it should carry; the name labels a failure.
    struct Case {
        const char* reader;
        std::unique_ptr<Folder> folder;
        int64_t time;
    };
    auto children = folders.getChildFolders("top", "");
    auto all = folders.getAllFolders();
    // After sorting by uuid, kid comes before top, so all[0] is kid.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->uuid < b->uuid; });
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(all.size(), 2u);
    // The sizes were asserted first because elements are moved out below. getParentFolder is asked
    // about kid but returns top, hence 1234.
    Case cases[] = {{"getFolder", folders.getFolder("kid"), 5678},
                    {"getFolderByTitle", folders.getFolderByTitle("Kid"), 5678},
                    {"getParentFolder", folders.getParentFolder("kid"), 1234},
                    {"getChildFolders", std::move(children[0]), 5678},
                    {"getAllFolders", std::move(all[0]), 5678}};
    for (const auto& c : cases) {
        ASSERT_TRUE(c.folder) << c.reader;
        EXPECT_FALSE(c.folder->deleted) << c.reader;
        EXPECT_EQ(c.folder->updatedAt, c.time) << c.reader;
    }
    // A folder read and written back (a rename) stays live.
    auto renamed = folders.getFolder("kid");
    renamed->title = "Child";
    // updateFolder writes the deleted flag as well, so a reader that left it set would delete the
    // folder by a mere rename.
    ASSERT_TRUE(folders.updateFolder(*renamed));
    ASSERT_TRUE(folders.getFolder("kid"));
    EXPECT_EQ(folders.getFolder("kid")->title, "Child");
}
