/*
 * Exercises ZipArchive mostly on archives built with libzip directly, so that extraction is judged
 * independently of the class's own writing. The fixture makes a fresh temporary folder with the
 * destination D inside it, puts the archives beside D and removes the whole tree afterwards.
 * Extraction tests compare the files found below D, and sometimes below the whole folder, with the
 * expected set. Writing tests add files, let close or the destructor write the archive, and reopen
 * it to see the result.
 */
#include "utils/ZipArchive.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

using Kelvra::ZipArchive;
namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A file that cannot be opened reads as an empty string, so a test that expects empty content must
// check existence separately.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream's destructor flushes and closes the file, so the content can be read back as soon as
// this returns. Truncation leaves no tail of a longer old file.
void writeFile(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Every regular file below `root`, as relative paths.
std::set<std::string> filesBelow(const fs::path& root)
{
    // Folders are left out, so an empty one needs its own check. The iterator does not descend
    // through directory links, and fs::relative resolves links, so a link is listed under its
    // target's path.
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() || e.is_symlink())
            out.insert(fs::relative(e.path(), root).string());
    return out;
}

class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the
        // string holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "kelvra-zip-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The destination sits one level below the root, so an entry such as ../evil.txt would
        // land where the tests can see it and TearDown removes it.
        dest_ = root_ / "D";
        fs::create_directory(dest_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Written with libzip directly, in the given order; names ending with "/" become folder entries.
    fs::path makeArchive(const Entries& entries, bool stored = false)
    {
        const fs::path path = root_ / ("fixture" + std::to_string(counter_++) + ".zip");
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(z, nullptr);
        for (const auto& [name, content] : entries) {
            // A folder entry has no data, so its content is ignored. The emptiness test must come
            // first, as back() on an empty string is undefined.
            if (!name.empty() && name.back() == '/') {
                EXPECT_GE(zip_dir_add(z, name.c_str(), 0), 0);
                continue;
            }
            // libzip copies nothing: the buffer must live until the archive is written.
            buffers_.push_back(content);
            // The last argument 0 leaves ownership of the bytes with buffers_; libzip must not
            // free them.
            zip_source_t* src = zip_source_buffer(z, buffers_.back().data(), content.size(), 0);
            const zip_int64_t index = zip_file_add(z, name.c_str(), src, 0);
            EXPECT_GE(index, 0) << name;
            // Stored entries appear byte for byte in the file, which lets a test find and damage
            // their content.
            if (stored)
                zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        // Only here does libzip read the buffers and write the file; the handle is gone after a
        // successful close.
        EXPECT_EQ(zip_close(z), 0);
        return path;
    }

    fs::path root_;
    fs::path dest_;
    // Gives each archive of one test its own name: fixture0.zip, then fixture1.zip.
    int counter_ = 0;
    // A list, because adding to it never moves the earlier strings. In a growing vector, short
    // strings would move with their inline characters and leave libzip with dangling pointers.
    std::list<std::string> buffers_;
};

TEST_F(ZipArchiveTest, ExtractAllKeepsTheFolderStructure)
{
    const std::string big(100000, 'x');
    // There are no entries for a/ or a/b/, so extraction has to create the parent folders itself.
    const fs::path path =
        makeArchive({{"a/b/c.txt", "c"}, {"a/d.txt", "d"}, {"empty/", ""}, {"zero.bin", ""}, {"big.bin", big}});
    ZipArchive archive(path.string());
    ASSERT_TRUE(archive.extractAll(dest_.string()));
    EXPECT_EQ(filesBelow(dest_), (std::set<std::string>{"a/b/c.txt", "a/d.txt", "zero.bin", "big.bin"}));
    EXPECT_EQ(readFile(dest_ / "a/b/c.txt"), "c");
    EXPECT_EQ(readFile(dest_ / "a/d.txt"), "d");
    EXPECT_TRUE(fs::is_directory(dest_ / "empty"));
    EXPECT_TRUE(fs::exists(dest_ / "zero.bin"));
    EXPECT_EQ(fs::file_size(dest_ / "zero.bin"), 0u);
    EXPECT_EQ(readFile(dest_ / "big.bin"), big);

    // A second run over the same destination overwrites files and reuses directories.
    writeFile(dest_ / "a/d.txt", "older and longer");
    // The content now in a/d.txt is longer than the entry, so a file that was not truncated would
    // show a leftover tail. The trailing slash on the destination must make no difference.
    ASSERT_TRUE(archive.extractAll(dest_.string() + "/"));
    EXPECT_EQ(readFile(dest_ / "a/d.txt"), "d");
}

TEST_F(ZipArchiveTest, ExtractFolderFlattensItsFiles)
{
    const fs::path path = makeArchive({{"Kelvra/", ""},
                                       {"Kelvra/vault.kelvradb", "db"},
                                       {"Kelvra/sub/x.txt", "x"},
                                       {"KelvraOther/z.txt", "z"},
                                       {"other/y.txt", "y"}});
    ZipArchive archive(path.string());
    ASSERT_TRUE(archive.extractFolder("Kelvra", dest_.string()));
    // Kelvra/sub/x.txt loses its subfolder and lands as x.txt. KelvraOther/z.txt stays out, so the
    // folder name has to match up to the separator and not merely as a prefix.
    EXPECT_EQ(filesBelow(dest_), (std::set<std::string>{"vault.kelvradb", "x.txt"}));
    EXPECT_EQ(readFile(dest_ / "vault.kelvradb"), "db");
    EXPECT_EQ(readFile(dest_ / "x.txt"), "x");
}

// Names that would leave the destination end the extraction wherever they stand.
class ZipUnsafeNames : public ZipArchiveTest, public ::testing::WithParamInterface<std::string> {};

// The bad name is the third of four entries, which shows both what is kept before it and what is
// not reached after it.
TEST_P(ZipUnsafeNames, RefusedAndNothingWrittenOutside)
{
    std::string name = GetParam();
    // The temporary folder is unknown when the parameter table is built, so ABS is swapped here
    // for an absolute path inside it.
    if (name.rfind("ABS", 0) == 0)
        name = (root_ / "abs.txt").string() + name.substr(3);
    const fs::path path = makeArchive({{"one.txt", "1"}, {"two/two.txt", "2"}, {name, "evil"}, {"four.txt", "4"}});
    // Taken after the archive is made, so the archive itself does not count as a new file later.
    const auto before = filesBelow(root_);

    ZipArchive all(path.string());
    EXPECT_FALSE(all.extractAll(dest_.string()));
    // Extraction stops at the bad name without undoing earlier work: the first two files remain
    // and four.txt is never written.
    EXPECT_EQ(filesBelow(dest_), (std::set<std::string>{"one.txt", "two/two.txt"}));

    fs::remove_all(dest_);
    fs::create_directory(dest_);
    ZipArchive folder(path.string());
    // Most of the bad names are not inside the folder two, yet each of them must still fail the
    // call. two/../../evil.txt would flatten to a harmless evil.txt and is refused as well.
    EXPECT_FALSE(folder.extractFolder("two", dest_.string()));
    EXPECT_EQ(filesBelow(dest_), (std::set<std::string>{"two.txt"}));

    // Removing the files in D and those present before leaves just what was written elsewhere.
    std::set<std::string> after = filesBelow(root_);
    for (const std::string& f : filesBelow(dest_))
        after.erase("D/" + f);
    for (const std::string& f : before)
        after.erase(f);
    // The streamed name is evaluated only when the expectation fails, so begin() is never
    // dereferenced on an empty set.
    EXPECT_TRUE(after.empty()) << *after.begin();
}

// Backslashes count as separators here too, and two/.. is refused although it resolves to the
// destination itself.
INSTANTIATE_TEST_SUITE_P(Table, ZipUnsafeNames,
                         ::testing::Values("../evil.txt", "..\\evil.txt", "a/../../evil.txt", "two/../../evil.txt",
                                           "two/..", "..", "a\\..\\..\\evil.txt", "ABS", "/evil.txt"));

TEST_F(ZipArchiveTest, NeverWritesThroughSymbolicLinks)
{
    const fs::path outside = root_ / "outside";
    fs::create_directory(outside);
    writeFile(outside / "target.txt", "keep");
    // The entry names below are ordinary relative paths; only these links, already in the
    // destination, lead outside.
    fs::create_directory_symlink(outside, dest_ / "linked");
    fs::create_symlink(outside / "target.txt", dest_ / "file.txt");

    ZipArchive viaDirectory(makeArchive({{"linked/x.txt", "evil"}}).string());
    EXPECT_FALSE(viaDirectory.extractAll(dest_.string()));
    ZipArchive viaFile(makeArchive({{"file.txt", "evil"}}).string());
    EXPECT_FALSE(viaFile.extractAll(dest_.string()));

    // The file list would reveal a new x.txt behind the directory link, and the content check an
    // overwrite through the file link.
    EXPECT_EQ(filesBelow(outside), (std::set<std::string>{"target.txt"}));
    EXPECT_EQ(readFile(outside / "target.txt"), "keep");
}

TEST_F(ZipArchiveTest, CorruptEntryDataFailsTheExtraction)
{
    const std::string content = "0123456789abcdefghij-payload-that-will-be-damaged";
    // Stored without compression, so the payload can be found in the raw archive.
    const fs::path path = makeArchive({{"ok.txt", "fine"}, {"bad.txt", content}}, true);
    std::string bytes = readFile(path);
    const std::size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    // Flips one bit, turning the character 5 into 4. Sizes and offsets stay valid, so the archive
    // still opens and only the entry's checksum disagrees.
    bytes[at + 5] ^= 0x01;
    writeFile(path, bytes);

    ZipArchive archive(path.string());
    EXPECT_FALSE(archive.extractAll(dest_.string()));
    EXPECT_EQ(readFile(dest_ / "ok.txt"), "fine");
}

TEST_F(ZipArchiveTest, ExtractionEdgeCases)
{
    // libzip does not write an archive without entries: the end record alone is one.
    writeFile(root_ / "empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    ZipArchive empty((root_ / "empty.zip").string());
    EXPECT_TRUE(empty.extractAll(dest_.string()));
    // With no entries there is nothing to write, so a missing destination is no error. The same
    // path fails below once there is an entry, and it is not created.
    EXPECT_TRUE(empty.extractAll((root_ / "missing").string()));

    ZipArchive some(makeArchive({{"a/x.txt", "x"}}).string());
    EXPECT_FALSE(some.extractAll(""));
    EXPECT_FALSE(some.extractAll((root_ / "missing").string()));
    EXPECT_FALSE(fs::exists(root_ / "missing"));
    // A file where a directory is needed.
    writeFile(dest_ / "a", "file");
    // a/x.txt needs a folder named a, but a plain file holds that name.
    EXPECT_FALSE(some.extractAll(dest_.string()));
}

TEST_F(ZipArchiveTest, HasEntryMatchesExactNames)
{
    ZipArchive archive(makeArchive({{"Kelvra/vault.json", "{}"}}).string());
    // The whole stored path has to match, including its folder and its letter case.
    EXPECT_TRUE(archive.hasEntry("Kelvra/vault.json"));
    EXPECT_FALSE(archive.hasEntry("vault.json"));
    EXPECT_FALSE(archive.hasEntry("kelvra/vault.json"));
}

TEST_F(ZipArchiveTest, AddFileWritesAtCloseAndReplacesSameName)
{
    writeFile(root_ / "first.txt", "first");
    writeFile(root_ / "second.txt", "second");
    const std::string path = (root_ / "out.zip").string();
    {
        // No close call follows: the destructor at the end of this scope writes the archive.
        ZipArchive archive(path, ZipArchive::Mode::Write);
        archive.addFile("Kelvra/vault.json", (root_ / "first.txt").string());
        archive.addFile("Kelvra/vault.json", (root_ / "second.txt").string());
        archive.addFile("other.txt", (root_ / "first.txt").string());
        // Added entries can be looked up before anything is on disk.
        EXPECT_TRUE(archive.hasEntry("Kelvra/vault.json"));
        for (const auto& [entry, source] : std::vector<std::pair<std::string, std::string>>{{"", "x"}, {"x", ""}}) {
            try {
                archive.addFile(entry, source);
                ADD_FAILURE() << "accepted an empty name";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Dest or Src is empty");
            }
        }
        EXPECT_FALSE(fs::exists(path));
    }
    ASSERT_TRUE(fs::exists(path));
    {
        ZipArchive archive(path);
        ASSERT_TRUE(archive.extractAll(dest_.string()));
        EXPECT_EQ(filesBelow(dest_), (std::set<std::string>{"Kelvra/vault.json", "other.txt"}));
        EXPECT_EQ(readFile(dest_ / "Kelvra/vault.json"), "second");
        // An archive opened without a mode is for reading, so adding to it throws.
        EXPECT_THROW(archive.addFile("new.txt", (root_ / "first.txt").string()), std::runtime_error);
    }

    // Opening for writing replaces the old archive.
    ZipArchive again(path, ZipArchive::Mode::Write);
    again.addFile("only.txt", (root_ / "first.txt").string());
    EXPECT_TRUE(again.close());
    // The first close ended the archive, so a second one reports false instead of writing again.
    EXPECT_FALSE(again.close());
    ZipArchive check(path);
    EXPECT_TRUE(check.hasEntry("only.txt"));
    EXPECT_FALSE(check.hasEntry("other.txt"));
}

TEST_F(ZipArchiveTest, OpenAndWriteFailuresAreReported)
{
    const std::string missing = (root_ / "missing.zip").string();
    try {
        ZipArchive archive(missing);
        // Reached only if the constructor did not throw.
        FAIL();
    } catch (const std::runtime_error& e) {
        const std::string prefix = "Failed to open output file " + missing + ": ";
        EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
        // The message must carry a reason after the prefix, not just the path.
        EXPECT_GT(std::string(e.what()).size(), prefix.size());
    }
    writeFile(root_ / "not.zip", "this is not a zip archive at all");
    EXPECT_THROW(ZipArchive((root_ / "not.zip").string()), std::runtime_error);
    {
        ZipArchive archive((root_ / "unused.zip").string(), ZipArchive::Mode::Write);
        // A missing source or a directory is rejected when it is added, not at close.
        EXPECT_THROW(archive.addFile("a", (root_ / "nonexistent").string()), std::runtime_error);
        EXPECT_THROW(archive.addFile("a", root_.string()), std::runtime_error);
    }

    // A source that disappears before closing: the write fails and no archive appears.
    writeFile(root_ / "gone.txt", "x");
    const std::string path = (root_ / "gone.zip").string();
    ZipArchive archive(path, ZipArchive::Mode::Write);
    archive.addFile("gone.txt", (root_ / "gone.txt").string());
    fs::remove(root_ / "gone.txt");
    // The source existed when it was added, but its content is read only now, so the loss shows up
    // as false rather than as an exception.
    EXPECT_FALSE(archive.close());
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
