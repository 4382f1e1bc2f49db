/*
 * Writes a parent folder and its child to an in-memory database through FolderManager, then reads
 * them back by five different routes. A table of lambdas brings the readers to one shape, a
 * function returning one owned folder, so a single loop can check them alike. The readers that
 * return a list are narrowed to the folder under test first.
 */
#include "db/Connection.h"
#include "db/Statement.h"
#include "records/Folder.h"
#include "records/FolderManager.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kelvra;

namespace {

const std::string kParent = "aaaaaaaa-0000-4000-8000-000000000001";
const std::string kChild = "aaaaaaaa-0000-4000-8000-000000000002";

// Every reader of the folder table gives back the stored update time and a live folder.
TEST(FolderReadBack, EveryReaderKeepsTheUpdateTimeAndTheLiveState)
{
    auto connection = db::openConnection(":memory:");
    ASSERT_TRUE(connection);
    ASSERT_TRUE(db::exec(connection.get(), "CREATE TABLE item(uuid TEXT, created_at INTEGER, trashed INTEGER, "
                                           "archived INTEGER, deleted INTEGER)"));
    FolderManager folders(connection.get());
    ASSERT_TRUE(folders.createTables());
    ASSERT_TRUE(folders.addFolder(Folder(kParent, "Work", "", "1008", 1700000001, false)));
    // The two update times differ by one second, so a reader that answers with the wrong row is
    // caught: the child must give 1700000002 and its parent 1700000001.
    ASSERT_TRUE(folders.addFolder(Folder(kChild, "Mail", kParent, "1008", 1700000002, false)));

    using Reader = std::function<std::unique_ptr<Folder>()>;
    const struct {
        const char* name;
        Reader read;
        int64_t updatedAt;
    } cases[] = {
        {"getFolder", [&] { return folders.getFolder(kChild); }, 1700000002},
        {"getFolderByTitle", [&] { return folders.getFolderByTitle("Mail"); }, 1700000002},
        {"getParentFolder", [&] { return folders.getParentFolder(kChild); }, 1700000001},
        {"getAllFolders",
         [&] {
             auto all = folders.getAllFolders();
             // The reference is not const because the unique_ptr is moved out of the list. Both
             // returns must yield std::unique_ptr<Folder>, or the lambda's return type cannot be
             // deduced.
             for (auto& folder : all)
                 if (folder->uuid == kChild)
                     return std::move(folder);
             return std::unique_ptr<Folder>();
         },
         1700000002},
        {"getChildFolders",
         [&] {
             auto children = folders.getChildFolders(kParent, "Work");
             return children.empty() ? std::unique_ptr<Folder>() : std::move(children.front());
         },
         1700000002},
    };
    for (const auto& c : cases) {
        const auto folder = c.read();
        // A null folder must end the test here, since the next lines dereference it.
        ASSERT_TRUE(folder) << c.name;
        EXPECT_EQ(folder->updatedAt, c.updatedAt) << c.name;
        EXPECT_FALSE(folder->deleted) << c.name;
    }
}

} // namespace
