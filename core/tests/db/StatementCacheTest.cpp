#include "db/Connection.h"
#include "db/Statement.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Kelvra;

namespace {

int openStatements(sqlite3* connection)
{
    int count = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(connection, nullptr); s; s = sqlite3_next_stmt(connection, s))
        ++count;
    return count;
}

} // namespace

TEST(StatementCache, ACachedStatementComesBackResetAndUnbound)
{
    db::ConnectionPtr connection = db::openConnection(":memory:");
    ASSERT_TRUE(connection);
    ASSERT_TRUE(db::exec(connection.get(), "create table t(v); insert into t values(1),(2),(3);"));
    const std::string sql = "select ?1, count(*) from t";
    {
        db::Statement s = db::Statement::cached(connection.get(), sql);
        ASSERT_TRUE(s.bind(1, std::string("bound")));
        ASSERT_EQ(s.step(), db::Statement::Step::Row);
        EXPECT_EQ(s.text(0), "bound");
        // Left in the middle of its rows, as a reader that found what it wanted.
    }
    EXPECT_EQ(openStatements(connection.get()), 1) << "kept for the next use";
    {
        db::Statement s = db::Statement::cached(connection.get(), sql);
        ASSERT_EQ(s.step(), db::Statement::Step::Row);
        EXPECT_TRUE(s.isNull(0)) << "no binding survives";
        EXPECT_EQ(s.integer(1), 3);
        // A second use of the same text while the first is out gets its own statement.
        db::Statement other = db::Statement::cached(connection.get(), sql);
        ASSERT_EQ(other.step(), db::Statement::Step::Row);
        EXPECT_EQ(openStatements(connection.get()), 2);
    }
    EXPECT_EQ(openStatements(connection.get()), 1);
    // A write through the table is not blocked by the idle statement.
    EXPECT_TRUE(db::exec(connection.get(), "drop table t"));
    EXPECT_EQ(db::closeConnection(connection), SQLITE_OK) << "idle statements go with the connection";
}

TEST(StatementCache, AStatementOutAtCloseIsFinalizedWhenItEnds)
{
    db::ConnectionPtr connection = db::openConnection(":memory:");
    ASSERT_TRUE(connection);
    sqlite3* old = connection.get();
    {
        db::Statement out = db::Statement::cached(old, "select 1");
        ASSERT_TRUE(out.ok());
        EXPECT_NE(db::closeConnection(connection), SQLITE_OK) << "busy: SQLite closes it when the statement ends";
        // A new connection (perhaps at the same address) must not receive the old statement.
        connection = db::openConnection(":memory:");
        ASSERT_TRUE(connection);
    }
    db::Statement fresh = db::Statement::cached(connection.get(), "select 1");
    ASSERT_EQ(fresh.step(), db::Statement::Step::Row);
    EXPECT_EQ(fresh.integer(0), 1);
    EXPECT_EQ(openStatements(connection.get()), 1);
}

namespace {

// A connection owned by a static made before the cache was first used: it closes during
// exit, after statics made later are gone. Its close must still find the idle statements.
struct ClosedAtExit {
    db::ConnectionPtr connection = db::openConnection(":memory:");
    ~ClosedAtExit()
    {
        if (db::closeConnection(connection) != SQLITE_OK)
            _exit(3);
    }
};

void cacheAStatementThenExit()
{
    static ClosedAtExit holder;
    {
        db::Statement s = db::Statement::cached(holder.connection.get(), "select 1");
        if (s.step() != db::Statement::Step::Row)
            _exit(2);
    }
    std::exit(0);
}

} // namespace

TEST(StatementCache, AConnectionClosedDuringExitFindsItsIdleStatements)
{
    // "threadsafe" runs the check in a fresh process, so no earlier test made the cache.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(cacheAStatementThenExit(), ::testing::ExitedWithCode(0), "");
}

TEST(StatementCache, AFullCacheKeepsTheStatementUsedLastAndDropsTheOldest)
{
    db::ConnectionPtr connection = db::openConnection(":memory:");
    ASSERT_TRUE(connection);
    auto idleTexts = [&] {
        std::vector<std::string> texts;
        for (sqlite3_stmt* s = sqlite3_next_stmt(connection.get(), nullptr); s;
             s = sqlite3_next_stmt(connection.get(), s))
            texts.push_back(sqlite3_sql(s));
        return texts;
    };
    for (int i = 0; i < 40; ++i) {
        db::Statement s = db::Statement::cached(connection.get(), "select " + std::to_string(i));
        ASSERT_EQ(s.step(), db::Statement::Step::Row);
    }
    const auto full = idleTexts();
    EXPECT_EQ(full.size(), 16u) << "the cache stays small";
    EXPECT_NE(std::find(full.begin(), full.end(), "select 39"), full.end()) << "the statement used last is kept";
    EXPECT_EQ(std::find(full.begin(), full.end(), "select 0"), full.end()) << "the oldest went";
    {
        db::Statement hot = db::Statement::cached(connection.get(), "select 24");
        ASSERT_EQ(hot.step(), db::Statement::Step::Row);
        EXPECT_EQ(idleTexts().size(), 16u) << "taken from the cache, not prepared again";
    }
    EXPECT_EQ(db::closeConnection(connection), SQLITE_OK);
}
