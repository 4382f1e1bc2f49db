/*
 * Runs Utility's directory calls on real temporary trees: creating, joining paths, deleting,
 * clearing and copying. Recursive deletion is bounded by a root set for the whole process, which
 * the fixture points at its own tree and empties afterwards. A folder beside that root holds a
 * file that must survive. Failures are provoked with links, paths that leave the root and a
 * lowered descriptor limit.
 */
#include "utils/Utility.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kelvra;
using KelvraTest::exists;
using KelvraTest::namesIn;
using KelvraTest::readText;
using KelvraTest::TempDir;
using KelvraTest::writeText;
using Names = std::vector<std::string>;

namespace {

// The count includes the two dot entries and the descriptor opendir itself holds, so it is three
// above what stays open afterwards. It is 0 if the folder cannot be opened.
std::size_t openDescriptors()
{
    std::size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

// A data root with a tree that has read-only parts: root/Vaults/<uuid>/{vault.kelvradb, att/, ro/}
class DeletionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir / "root";
        vault = root + "/Vaults/0b7a1c3e-0000-4000-8000-000000000001";
        std::filesystem::create_directories(vault + "/att/deep");
        std::filesystem::create_directories(vault + "/ro");
        writeText(vault + "/vault.kelvradb", "db");
        writeText(vault + "/att/deep/a.kelvraattach", "a");
        // Written before the modes drop, since an ordinary user cannot add entries to a folder of
        // mode 0500. For the same reason deletion has to make that folder writable before it can
        // remove the file.
        writeText(vault + "/ro/locked", "r");
        ::chmod((vault + "/ro/locked").c_str(), 0400);
        ::chmod((vault + "/ro").c_str(), 0500);
        outside = dir / "outside";
        std::filesystem::create_directories(outside);
        writeText(outside + "/keep.txt", "precious");
        Utility::setDeletionRoot(root);
    }
    void TearDown() override { Utility::setDeletionRoot(""); }

    TempDir dir;
    std::string root;
    std::string vault;
    std::string outside;
};

} // namespace

TEST(Directories, CreateOneLevel)
{
    TempDir dir;
    writeText(dir / "file", "x");
    struct Case {
        std::string path;
        bool hidden;
        bool result;
        // What pathExists should say afterwards. It is false for the plain file although that
        // exists, so only folders count.
        bool isDir;
    };
    const Case cases[] = {
        {dir / "new", false, true, true},        {dir / ".sync/", true, true, true},
        {dir / "new", false, true, true},    // already there
        {dir / "a/b", false, false, false},  // no parents are made
        {dir / "file", false, false, false}, // a file is in the way
        {dir / "file/sub", false, false, false}, {"", false, false, false},
    };
    // The order matters: the first case makes the folder that the third one finds and still
    // reports as success.
    for (const Case& c : cases) {
        EXPECT_EQ(Utility::createDirAtPath(c.path, c.hidden), c.result) << c.path;
        EXPECT_EQ(Utility::pathExists(c.path), c.isDir) << c.path;
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new").c_str(), &st), 0);
    // The mask drops the file type bits; what remains gives access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Asking for the path creates the folder as a side effect, but not the file.
    EXPECT_EQ(Utility::pathInCreatedDir("vault.json", dir / "made/"), dir / "made/vault.json");
    EXPECT_TRUE(Utility::pathExists(dir / "made"));
}

TEST(Directories, AppendPathComponent)
{
    EXPECT_EQ(Utility::appendPathComponent("/data", "Vaults"), "/data/Vaults/");
    EXPECT_EQ(Utility::appendPathComponent("/data/", "Vaults"), "/data/Vaults/");
    // A separator is put in even after an empty base, so the result is an absolute path.
    EXPECT_EQ(Utility::appendPathComponent("", "Vaults"), "/Vaults/");
    EXPECT_EQ(Utility::pathSeparator(), "/");
}

TEST_F(DeletionTest, RemovesATreeWithReadOnlyParts)
{
    EXPECT_TRUE(Utility::deleteDirAtPath(vault));
    EXPECT_FALSE(exists(vault));
    // Only the named folder goes; its parent stays although it is now empty.
    EXPECT_TRUE(exists(root + "/Vaults"));
    EXPECT_TRUE(Utility::deleteDirAtPath(vault)); // nothing left: still true
    EXPECT_TRUE(Utility::deleteDirAtPath(root + "/Vaults/"));
    EXPECT_FALSE(exists(root + "/Vaults"));
}

TEST_F(DeletionTest, RefusesPathsOutsideTheRoot)
{
    const std::string cases[] = {
        outside,
        root,                           // the root itself
        root + "/Vaults/../../outside", // climbs out
        root + "/../outside",
        root + "x/sibling", // shares a prefix, is no child
    };
    // The sibling must really exist, or the check that it survived would prove nothing.
    std::filesystem::create_directories(root + "x/sibling");
    for (const std::string& path : cases)
        EXPECT_FALSE(Utility::deleteDirAtPath(path)) << path;
    EXPECT_EQ(readText(outside + "/keep.txt"), "precious");
    EXPECT_TRUE(exists(root + "x/sibling"));
    EXPECT_TRUE(exists(vault + "/vault.kelvradb"));
}

TEST_F(DeletionTest, RefusesEverythingWithoutARoot)
{
    Utility::setDeletionRoot("");
    EXPECT_FALSE(Utility::deleteDirAtPath(vault));
    EXPECT_FALSE(Utility::clearDirectory(vault));
    EXPECT_TRUE(exists(vault + "/vault.kelvradb"));
    // As a root, "/" would take in every absolute path, so it has to count as no root at all.
    Utility::setDeletionRoot("/");
    EXPECT_FALSE(Utility::deleteDirAtPath(vault));
    EXPECT_TRUE(exists(vault + "/vault.kelvradb"));
}

// The second argument names the root for that one call. "/tmp/abcde" has exactly 10 bytes and lies
// under "/tmp", so only its length can refuse it.
TEST_F(DeletionTest, ShortPathsAreRefused)
{
    // Ten bytes or fewer never go, whatever the root says.
    EXPECT_FALSE(Utility::deleteDirAtPath("/tmp/abcde", "/tmp"));
    EXPECT_FALSE(Utility::deleteDirAtPath("Vaults/"));
    // Started after the first two refusals, so the message must come from the call that follows.
    KelvraTest::LogCapture log;
    EXPECT_FALSE(Utility::deleteDirAtPath("/", root));
    EXPECT_TRUE(
        log.contains("Attention you are trying to delete a directory whose length is less than 10 characters."));
}

TEST_F(DeletionTest, SymbolicLinksAreRemovedNeverEntered)
{
    // A link inside the tree to a folder outside: the link goes, the folder stays whole.
    ASSERT_EQ(::symlink(outside.c_str(), (vault + "/att/escape").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/keep.txt").c_str(), (vault + "/file-link").c_str()), 0);
    EXPECT_TRUE(Utility::deleteDirAtPath(vault));
    EXPECT_FALSE(exists(vault));
    EXPECT_EQ(readText(outside + "/keep.txt"), "precious");

    // The path itself, or a folder on the way to it, being a link: refused.
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/Vaults/linked").c_str()), 0);
    EXPECT_FALSE(Utility::deleteDirAtPath(root + "/Vaults/linked"));
    std::filesystem::create_directories(outside + "/inner");
    // The last component is a real folder, so looking at it alone would miss the link on the way.
    EXPECT_FALSE(Utility::deleteDirAtPath(root + "/Vaults/linked/inner"));
    EXPECT_FALSE(Utility::clearDirectory(root + "/Vaults/linked"));
    EXPECT_TRUE(exists(outside + "/inner"));
    EXPECT_EQ(readText(outside + "/keep.txt"), "precious");
}

TEST_F(DeletionTest, TheRootMayBeALink)
{
    const std::string linkedRoot = dir / "root-link";
    ASSERT_EQ(::symlink(root.c_str(), linkedRoot.c_str()), 0);
    // Links are refused below the root, not in the root itself, so the real tree behind the link
    // is deleted.
    EXPECT_TRUE(Utility::deleteDirAtPath(linkedRoot + "/Vaults", linkedRoot));
    EXPECT_FALSE(exists(root + "/Vaults"));
}

TEST_F(DeletionTest, ClearKeepsTheFolderAndReportsEveryFailure)
{
    const std::string temp = root + "/temp";
    std::filesystem::create_directories(temp + "/a/b");
    writeText(temp + "/one", "1");
    writeText(temp + "/a/b/two", "2");
    EXPECT_TRUE(Utility::clearDirectory(temp));
    EXPECT_TRUE(Utility::pathExists(temp));
    EXPECT_EQ(namesIn(temp), Names{});
    EXPECT_TRUE(Utility::clearDirectory(temp));           // empty
    EXPECT_TRUE(Utility::clearDirectory(root + "/none")); // missing
    EXPECT_FALSE(Utility::clearDirectory(outside));
    EXPECT_EQ(readText(outside + "/keep.txt"), "precious");

    // A subtree deeper than the descriptors left to the process cannot go. The entries beside it
    // still go, and the failure is reported even though it is not the last entry handled.
    std::string deep = temp + "/deep";
    // 40 nested folders, far more than the few descriptors left under the limit below.
    for (int i = 0; i < 40; ++i)
        deep += "/d";
    std::filesystem::create_directories(deep);
    writeText(temp + "/aaa", "x");
    writeText(temp + "/zzz", "x");
    bool cleared = true;
    {
        // The limit ends with this block, before namesIn needs descriptors of its own.
        KelvraTest::ScopedLimit limit(RLIMIT_NOFILE, openDescriptors() + 8);
        cleared = Utility::clearDirectory(temp);
    }
    EXPECT_FALSE(cleared);
    // Both files are gone, one named to sort before the folder and one after it, so the failure
    // did not end the pass.
    EXPECT_EQ(namesIn(temp), Names{"deep"});
    EXPECT_TRUE(Utility::clearDirectory(temp)); // with descriptors back it completes
    EXPECT_EQ(namesIn(temp), Names{});
}

TEST_F(DeletionTest, DeletionStopsAtTheFirstFailure)
{
    std::string deep = vault + "/att/x";
    for (int i = 0; i < 40; ++i)
        deep += "/d";
    std::filesystem::create_directories(deep);
    bool deleted = true;
    {
        KelvraTest::ScopedLimit limit(RLIMIT_NOFILE, openDescriptors() + 8);
        deleted = Utility::deleteDirAtPath(vault);
    }
    EXPECT_FALSE(deleted);
    // Only the folder itself is checked: how much inside it went before the failure depends on the
    // order of the entries.
    EXPECT_TRUE(exists(vault));
}

TEST(Directories, DeleteFilesWithExtension)
{
    TempDir dir;
    const std::string sync = dir / "sync/";
    std::filesystem::create_directories(sync + "sub");
    for (const char* name : {"a.kelvradbsync", "b.kelvradbsync", "c.kelvraattach", "keep.json", "sub/d.kelvradbsync"})
        writeText(sync + name, "x");
    // A folder with a matching name, which must stay because only files are deleted.
    std::filesystem::create_directories(sync + "folder.kelvradbsync");

    EXPECT_FALSE(Utility::deleteFilesWithExtension(".kelvradbsync", dir / "sync")); // no final "/"
    // An empty extension would match every name, so it is refused.
    EXPECT_FALSE(Utility::deleteFilesWithExtension("", sync));
    EXPECT_FALSE(Utility::deleteFilesWithExtension(".kelvradbsync", dir / "missing/"));
    // Four files and two folders at the top level: the refused calls removed nothing.
    EXPECT_EQ(namesIn(sync).size(), 6u);

    EXPECT_TRUE(Utility::deleteFilesWithExtension(".kelvradbsync", sync));
    EXPECT_EQ(namesIn(sync), (Names{"c.kelvraattach", "folder.kelvradbsync", "keep.json", "sub"}));
    // The match does not reach into subfolders.
    EXPECT_TRUE(exists(sync + "sub/d.kelvradbsync"));
    EXPECT_TRUE(Utility::deleteFilesWithExtension(".none", sync)); // nothing matched
}

TEST(Directories, CopyTreeAndFlatCopy)
{
    TempDir dir;
    const std::string source = dir / "src";
    std::filesystem::create_directories(source + "/sub/inner");
    writeText(source + "/vault.kelvradb", "db");
    writeText(source + "/vault.json", "{}");
    writeText(source + "/sub/inner/file", "deep");
    writeText(source + "/sub/name with \\ backslash", "b");
    ASSERT_EQ(::symlink(source.c_str(), (source + "/loop").c_str()), 0);

    EXPECT_TRUE(Utility::copyDirectory(source, dir / "full/", false));
    // The link named loop is absent: links are skipped, and following this one would copy the tree
    // into itself without end.
    EXPECT_EQ(namesIn(dir / "full"), (Names{"sub", "vault.json", "vault.kelvradb"}));
    EXPECT_EQ(readText(dir / "full/sub/inner/file"), "deep");
    EXPECT_EQ(readText(dir / "full/sub/name with \\ backslash"), "b");

    // With the flag set only the files at the top level are copied.
    EXPECT_TRUE(Utility::copyDirectory(source, dir / "flat", true));
    EXPECT_EQ(namesIn(dir / "flat"), (Names{"vault.json", "vault.kelvradb"}));

    // A missing source counts as success and still creates the empty target.
    EXPECT_TRUE(Utility::copyDirectory(dir / "missing", dir / "empty/", false));
    EXPECT_EQ(namesIn(dir / "empty"), Names{});

    // A target inside the source would grow while it is being read, so it is refused before any
    // folder is made.
    EXPECT_FALSE(Utility::copyDirectory(source, source + "/sub/copy/", false)); // into itself
    EXPECT_FALSE(exists(source + "/sub/copy"));
    // The target may be new, but its parent has to exist.
    EXPECT_FALSE(Utility::copyDirectory(source, dir / "no/such/parent/", false));
}
