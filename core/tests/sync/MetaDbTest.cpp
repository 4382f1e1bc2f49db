// The key/value store of syncmeta.db and the sync error numbers.
#include "SyncTestSupport.h"

#include "db/Connection.h"
#include "db/Statement.h"
#include "sync/CloudMetaDb.h"
#include "sync/CloudWorker.h"
#include "sync/SyncErrorCode.h"
#include "utils/Utility.h"

#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

using namespace Kelvra;

namespace {

// Hands the connection over to shared ownership, so that the fixture and the stores can use one
// handle. The closer must be named again because release returns a bare pointer, and shared_ptr
// would otherwise call delete on it.
std::shared_ptr<sqlite3> openPlain(const std::string& path)
{
    db::ConnectionPtr c = db::openConnection(path);
    return std::shared_ptr<sqlite3>(c.release(), db::ConnectionCloser());
}

std::string declaredValueType(sqlite3* connection)
{
    // Each row of table_info describes one column, with the name at index 1 and the declared type
    // at index 2. Without the table there are no rows and the result is empty.
    db::Statement columns(connection, "PRAGMA table_info(main);");
    while (columns.step() == db::Statement::Step::Row)
        if (columns.text(1) == "value")
            return columns.text(2);
    return {};
}

class MetaDb : public ::testing::Test {
protected:
    TestSupport::TempDir dir;
    // Declared after dir because its initialiser needs the path; members are also destroyed in
    // reverse, so this reference goes before the folder does.
    std::shared_ptr<sqlite3> connection = openPlain(dir / "syncmeta.db");
};

TEST_F(MetaDb, ValuesReadBackAsWrittenAndDefaultsOtherwise)
{
    CloudMetaDb meta(connection);
    EXPECT_EQ(meta.getString("revision", ""), "");
    EXPECT_EQ(meta.getInt("sync_last_done_time", 7), 7);

    ASSERT_TRUE(meta.setString("revision", "r1"));
    ASSERT_TRUE(meta.setString("revision", "r2"));
    EXPECT_EQ(meta.getString("revision", ""), "r2");
    // The second write must replace the first; a plain insert could leave two rows for the key.
    db::Statement count(connection.get(), "select count(*) from main where key='revision'");
    ASSERT_EQ(count.step(), db::Statement::Step::Row);
    EXPECT_EQ(count.integer(0), 1);

    ASSERT_TRUE(meta.clear());
    // The default differs from "" here, so a row left behind with an empty value would be noticed.
    EXPECT_EQ(meta.getString("revision", "none"), "none");
}

// Times are 64-bit: a value past 2038 reads back whole.
TEST_F(MetaDb, NumbersAreSixtyFourBitDecimalText)
{
    CloudMetaDb meta(connection);
    // Leading spaces and a sign are accepted and trailing text is ignored, so "12abc" gives 12.
    // Text without digits, empty text and a number beyond 64 bits give the default 99. 4294967296
    // is 2^32, which would become 0 if cut to 32 bits.
    const struct {
        const char* stored;
        int64_t expected;
    } cases[] = {{"4294967296", 4294967296LL}, {"12abc", 12}, {"  -5", -5}, {"abc", 99},
                 {"99999999999999999999", 99}, {"", 99}};
    for (const auto& c : cases) {
        meta.setString("n", c.stored);
        EXPECT_EQ(meta.getInt("n", 99), c.expected) << c.stored;
    }
    meta.setInt("sync_last_done_time", 4102444800LL);
    EXPECT_EQ(meta.getString("sync_last_done_time", ""), "4102444800");
}

// The cloud worker makes the table first (value BLOB); the store then reads and writes text on it.
TEST_F(MetaDb, WorksOnTheTableAsTheCloudWorkerDeclaresIt)
{
    CloudWorker worker(connection, nullptr);
    CloudMetaDb meta(connection);
    EXPECT_EQ(declaredValueType(connection.get()), "BLOB");
    for (const char* key : {"revision", "download_revision", "sync_vault_dirty", "sync_error_code_new",
                            "sync_last_attempt_time", "sync_last_done_time"}) {
        ASSERT_TRUE(meta.setString(key, std::string(key) + "-v"));
        EXPECT_EQ(meta.getString(key, ""), std::string(key) + "-v");
    }
    // A BLOB column converts nothing on storing, so typeof shows how the value was bound: as text.
    db::Statement type(connection.get(), "select typeof(value) from main where key='revision'");
    ASSERT_EQ(type.step(), db::Statement::Step::Row);
    EXPECT_EQ(type.text(0), "text");
}

TEST_F(MetaDb, AnExistingTextTableIsLeftAsItIs)
{
    // The order is the reverse of the test above: whichever object comes first on a new file
    // decides the declared type.
    CloudMetaDb first(connection);
    CloudWorker worker(connection, nullptr);
    EXPECT_EQ(declaredValueType(connection.get()), "TEXT");
}

// The file is plain SQLite: no key opens it.
TEST_F(MetaDb, TheFileIsPlainSqlite)
{
    CloudMetaDb meta(connection);
    // SQLite writes the file header with the first change, so storing a value makes sure there is
    // a header to check.
    meta.setString("revision", "r");
    connection.reset();
    EXPECT_TRUE(Utility::isPlainSQLiteFile(dir / "syncmeta.db"));
}

// The expected numbers are type * 100000 + step * 1000 + the code without its sign: 8, 4 and -977
// give 800000 + 4000 + 977 = 804977. A two-digit type such as 14 makes the number seven digits
// long.
TEST(SyncErrorNumber, ComposesTypeStepAndCode)
{
    const struct {
        int type, step, code, expected;
    } cases[] = {{2, 15, -993, 215993}, {6, 4, 404, 604404},  {1, 10, -996, 110996},
                 {8, 4, -977, 804977},  {9, 10, 401, 910401}, {14, 10, 401, 1410401}};
    for (const auto& c : cases)
        EXPECT_EQ(makeSyncErrorCode(c.type, c.step, c.code), c.expected) << c.type << "/" << c.step << "/" << c.code;
}

} // namespace
