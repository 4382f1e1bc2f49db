#include "utils/SecureMemory.h"
#include "utils/Utility.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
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

// Writes beyond `bytes` fail with EFBIG for the scope: a full disk that also hits root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : previous_(std::signal(SIGXFSZ, SIG_IGN)), limit_(RLIMIT_FSIZE, bytes) {}
    ~FileSizeLimit() { std::signal(SIGXFSZ, previous_); }

private:
    void (*previous_)(int);
    KelvraTest::ScopedLimit limit_;
};

} // namespace

TEST(CopyFile, CopiesAndMoves)
{
    TempDir dir;
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    writeText(dir / "src.bin", content);
    writeText(dir / "empty", "");
    writeText(dir / "old-dest", "old content");

    EXPECT_TRUE(Utility::copyFile(dir / "src.bin", dir / "old-dest", false));
    EXPECT_EQ(readText(dir / "old-dest"), content);
    EXPECT_TRUE(Utility::copyFile(dir / "empty", dir / "empty-copy", false));
    EXPECT_TRUE(exists(dir / "empty-copy"));
    EXPECT_EQ(readText(dir / "empty-copy"), "");

    EXPECT_TRUE(Utility::copyFile(dir / "src.bin", dir / "moved.bin", true));
    EXPECT_FALSE(exists(dir / "src.bin"));
    EXPECT_EQ(readText(dir / "moved.bin"), content);
    EXPECT_EQ(namesIn(dir.path()), (Names{"empty", "empty-copy", "moved.bin", "old-dest"})); // no leftovers
}

TEST(CopyFile, FailuresLeaveBothSidesAlone)
{
    TempDir dir;
    writeText(dir / "dest", "keep me");
    writeText(dir / "src", "source");
    writeText(dir / "blocker", "a file where a folder should be");

    EXPECT_FALSE(Utility::copyFile(dir / "missing", dir / "dest", false));
    EXPECT_EQ(readText(dir / "dest"), "keep me");

    EXPECT_FALSE(Utility::copyFile(dir / "src", dir / "blocker/dest", true));
    EXPECT_EQ(readText(dir / "src"), "source");

    std::filesystem::create_directories(dir / "folder");
    EXPECT_FALSE(Utility::copyFile(dir / "folder", dir / "dest", true)); // a folder has no bytes to copy
    EXPECT_EQ(readText(dir / "dest"), "keep me");
    EXPECT_TRUE(exists(dir / "folder"));
}

TEST(CopyFile, AFailedWriteKeepsTheOldDestination)
{
    TempDir dir;
    writeText(dir / "big", std::string(100000, 'n'));
    writeText(dir / "dest", "previous vault");
    bool copied = true;
    {
        FileSizeLimit limit(4096);
        copied = Utility::copyFile(dir / "big", dir / "dest", true);
    }
    EXPECT_FALSE(copied);
    EXPECT_EQ(readText(dir / "dest"), "previous vault");
    EXPECT_TRUE(exists(dir / "big")); // a failed move keeps its source
    EXPECT_EQ(namesIn(dir.path()), (Names{"big", "dest"}));
}

TEST(CopyFile, MovingAFileOntoItselfKeepsIt)
{
    TempDir dir;
    writeText(dir / "same", "data");
    EXPECT_TRUE(Utility::copyFile(dir / "same", dir / "./same", true));
    EXPECT_EQ(readText(dir / "same"), "data");
}

TEST(CopyFile, ReplacedFileKeepsItsModeNewFilesAreOwnerOnly)
{
    TempDir dir;
    writeText(dir / "src", "s");
    writeText(dir / "shared", "old");
    ::chmod((dir / "shared").c_str(), 0644);
    ASSERT_TRUE(Utility::copyFile(dir / "src", dir / "shared", false));
    ASSERT_TRUE(Utility::copyFile(dir / "src", dir / "fresh", false));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "shared").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat((dir / "fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DeleteFile, TrueWhenNoRegularFileIsLeft)
{
    TempDir dir;
    writeText(dir / "file", "x");
    writeText(dir / "target", "t");
    std::filesystem::create_directories(dir / "folder");
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);

    EXPECT_TRUE(Utility::deleteFileAtPath(dir / "file"));
    EXPECT_FALSE(exists(dir / "file"));
    EXPECT_TRUE(Utility::deleteFileAtPath(dir / "missing"));
    EXPECT_TRUE(Utility::deleteFileAtPath(dir / "folder"));
    EXPECT_TRUE(exists(dir / "folder"));
    EXPECT_TRUE(Utility::deleteFileAtPath(dir / "link"));
    EXPECT_FALSE(exists(dir / "link"));
    EXPECT_EQ(readText(dir / "target"), "t");
}

TEST(DuplicatePath, NumbersAccumulate)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "my.folder");
    struct Case {
        std::vector<std::string> present;
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "photo.jpg", "photo.jpg"},
        {{"photo.jpg"}, "photo.jpg", "photo(1).jpg"},
        {{"photo.jpg", "photo(1).jpg"}, "photo.jpg", "photo(1)(2).jpg"},
        {{"photo.jpg", "photo(1).jpg", "photo(1)(2).jpg"}, "photo.jpg", "photo(1)(2)(3).jpg"},
        {{"archive.tar.gz"}, "archive.tar.gz", "archive(1).tar.gz"},
        {{"README"}, "README", "README(1)"},
        {{"README", "README(1)"}, "README", "README(1)(2)"},
        {{"my.folder/a"}, "my.folder/a", "my.folder/a(1)"},
    };
    for (const Case& c : cases) {
        for (const std::string& name : c.present)
            writeText(dir / name, "x");
        EXPECT_EQ(Utility::createDuplicatePathIfFileAlreadyExists(dir / c.path), dir / c.expected) << c.path;
        for (const std::string& name : c.present)
            ::unlink((dir / name).c_str());
    }
    // A folder bearing the next name does not count as taken.
    writeText(dir / "doc.txt", "x");
    std::filesystem::create_directories(dir / "doc(1).txt");
    EXPECT_EQ(Utility::createDuplicatePathIfFileAlreadyExists(dir / "doc.txt"), dir / "doc(1).txt");
}

TEST(FileReaders, WholeFileAndFirstBytes)
{
    TempDir dir;
    writeText(dir / "empty", "");
    writeText(dir / "sixteen", std::string("0123456789abcdef"));
    writeText(dir / "seventeen", std::string("0123456789abcdefg"));
    std::filesystem::create_directories(dir / "folder");

    struct Case {
        std::string name;
        int32_t count;
        bool present;
        std::string bytes;
    };
    const Case firstBytes[] = {
        {"sixteen", 16, false, ""}, {"seventeen", 16, true, "0123456789abcdef"},
        {"seventeen", 0, true, ""}, {"seventeen", -1, false, ""},
        {"empty", 0, false, ""},    {"missing", 1, false, ""},
        {"folder", 1, false, ""},
    };
    for (const Case& c : firstBytes) {
        auto buffer = Utility::readFirstBytesFromFile(dir / c.name, c.count);
        ASSERT_EQ(buffer != nullptr, c.present) << c.name << " " << c.count;
        if (buffer) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data), static_cast<std::size_t>(buffer->length)),
                      c.bytes);
            EXPECT_EQ(buffer->data[buffer->length], 0) << "a zero byte follows the data";
        }
    }

    EXPECT_EQ(Utility::readDataFromfilePath(dir / "empty"), nullptr);
    EXPECT_EQ(Utility::readDataFromfilePath(dir / "missing"), nullptr);
    EXPECT_EQ(Utility::readDataFromfilePath(dir / "folder"), nullptr);
    auto whole = Utility::readDataFromfilePath(dir / "seventeen");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->length, 17);
    EXPECT_STREQ(reinterpret_cast<char*>(whole->data), "0123456789abcdefg");
}

TEST(FileReaders, FilesTooLargeForABufferAreRefused)
{
    TempDir dir;
    // Sparse: 2 GiB of size, no blocks on disk.
    const std::string path = dir / "huge";
    writeText(path, "");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(1) << 31), 0);
    EXPECT_EQ(Utility::readDataFromfilePath(path), nullptr);
    auto head = Utility::readFirstBytesFromFile(path, 4);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->length, 4);
}

TEST(FileWriters, ReplaceOnlyWhenComplete)
{
    TempDir dir;
    const std::string path = dir / "vault.kelvradb";
    const std::string bytes("\x00\x01\x02\r\n\xff", 6);
    EXPECT_TRUE(writeDataToFilePath(path, bytes.data(), static_cast<int64_t>(bytes.size())));
    EXPECT_EQ(readText(path), bytes);
    EXPECT_TRUE(writeDataToFilePath(path, bytes.data(), 0));
    EXPECT_EQ(readText(path), "");
    EXPECT_TRUE(writeDataToFilePath(path, bytes.data(), -5));
    EXPECT_EQ(readText(path), "");

    EXPECT_FALSE(writeDataToFilePath(dir / "missing/file", bytes.data(), 6));
    EXPECT_FALSE(writeDataToFilePath(dir.path() + "/", bytes.data(), 6));

    writeText(path, "old");
    const std::string large(50000, 'z');
    bool written = true;
    {
        FileSizeLimit limit(1024);
        written = writeDataToFilePath(path, large.data(), static_cast<int64_t>(large.size()));
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(readText(path), "old");
    EXPECT_EQ(namesIn(dir.path()), Names{"vault.kelvradb"});
}

TEST(FileWriters, ByteArrayRoundTrip)
{
    TempDir dir;
    SecureMemory::ByteArray buffer(5, false);
    std::memcpy(buffer.data, "k\0e\0y", 5);
    ASSERT_TRUE(Utility::writeByteArrayToFile(buffer, dir / "key"));
    auto back = Utility::readDataFromfilePath(dir / "key");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->length, 5);
    EXPECT_EQ(std::memcmp(back->data, "k\0e\0y", 5), 0);

    SecureMemory::ByteArray failed(-1, false);
    EXPECT_TRUE(Utility::writeByteArrayToFile(failed, dir / "key"));
    EXPECT_EQ(readText(dir / "key"), "");
}
