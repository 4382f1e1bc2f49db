#include "utils/FileHandle.h"
#include "utils/Utility.h"

#include "FileTestSupport.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kelvra;
using KelvraTest::TempDir;
using KelvraTest::writeText;

namespace {

void makeSqliteDb(const std::string& path, const char* key)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    if (key) {
        ASSERT_EQ(sqlite3_key(db, key, static_cast<int>(strlen(key))), SQLITE_OK);
    }
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

TEST(FileQueries, KindsOfEntries)
{
    TempDir dir;
    writeText(dir / "file.txt", "abc");
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((dir / "file.txt").c_str(), (dir / "link-to-file").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "sub").c_str(), (dir / "link-to-dir").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
    writeText(dir / "\xc3\xbc \xe6\x97\xa5\xe6\x9c\xac.kelvradb", "12345"); // ü 日本

    struct Case {
        std::string name;
        bool isFile;
        bool isDir;
        int64_t size;
    };
    const Case cases[] = {
        {"file.txt", true, false, 3},
        {"sub", false, true, 0},
        {"link-to-file", true, false, 3},
        {"link-to-dir", false, true, 0},
        {"dangling", false, false, 0},
        {"missing", false, false, 0},
        {"\xc3\xbc \xe6\x97\xa5\xe6\x9c\xac.kelvradb", true, false, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utility::isFile(dir / c.name), c.isFile) << c.name;
        EXPECT_EQ(Utility::pathExists(dir / c.name), c.isDir) << c.name;
        EXPECT_EQ(Utility::getFileSize(dir / c.name), c.size) << c.name;
    }
    EXPECT_FALSE(Utility::isFile(""));
    EXPECT_FALSE(Utility::pathExists(""));
}

TEST(FileQueries, ModificationTime)
{
    TempDir dir;
    writeText(dir / "f", "x");
    const timespec times[2] = {{1600000000, 0}, {1700000000, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "f").c_str(), times, 0), 0);
    EXPECT_EQ(Utility::fileModificationTime(dir / "f"), 1700000000);
    EXPECT_EQ(Utility::fileModificationTime(dir / "missing"), -1);
}

TEST(FileQueries, PlainSqliteHeader)
{
    TempDir dir;
    makeSqliteDb(dir / "plain.db", nullptr);
    makeSqliteDb(dir / "vault.kelvradb", "correct horse");
    writeText(dir / "upper", "SQLITE and more");
    writeText(dir / "lower", "sqlite");
    writeText(dir / "short-line", "sqli\nte format");
    writeText(dir / "short", "SQLIT");
    writeText(dir / "other", "PK\x03\x04 zip");

    struct Case {
        std::string name;
        bool plain;
    };
    const Case cases[] = {
        {"plain.db", true},    {"vault.kelvradb", false}, {"upper", true},  {"lower", true},
        {"short-line", false}, {"short", false},          {"other", false}, {"missing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utility::isPlainSQLiteFile(dir / c.name), c.plain) << c.name;
}

TEST(OpenFile, ReadsWritesAndReportsFailure)
{
    TempDir dir;
    {
        FileHandle out = openFile(dir / "\xc3\xa9t\xc3\xa9.bin", true);
        ASSERT_TRUE(out);
        ASSERT_EQ(std::fwrite("a\r\nb", 1, 4, out.get()), 4u);
    }
    FileHandle in = openFile(dir / "\xc3\xa9t\xc3\xa9.bin", false);
    ASSERT_TRUE(in);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in.get()), 4u); // binary: no line-end translation
    EXPECT_EQ(std::string(buffer, 4), "a\r\nb");

    EXPECT_FALSE(openFile(dir / "missing", false));
    EXPECT_FALSE(openFile(dir / "no-such-dir/f", true));
}
