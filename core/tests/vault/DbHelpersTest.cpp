/*
 * Tests the statement, transaction and parameter list helpers on an in-memory SQLite database with
 * one table, whose text column is unique. The fixture's insert and count run through Statement
 * themselves, and the tests call them inside and after transactions to see which rows survive. A
 * duplicate value serves as the failing write.
 */
#include "db/ParamList.h"
#include "db/Statement.h"
#include "db/Transaction.h"

#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include <memory>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

// sqlite3_close refuses while statements are unfinalized. Statements are locals of the tests and
// helpers, so they end before the fixture's handle does.
struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

class DbHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An in-memory database belongs to its one connection, so everything must go through this
        // handle.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
        db.reset(raw);
        ASSERT_TRUE(db::exec(db.get(), "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT UNIQUE NOT NULL)"));
    }
    int count()
    {
        db::Statement s(db.get(), "SELECT count(*) FROM t");
        EXPECT_EQ(s.step(), db::Statement::Step::Row);
        return s.integer(0);
    }
    bool insert(const std::string& v)
    {
        // A duplicate value makes run() fail on the UNIQUE constraint, and insert returns false.
        db::Statement s(db.get(), "INSERT INTO t(v) VALUES(?)");
        return s.bind(1, v) && s.run();
    }
    std::unique_ptr<sqlite3, Closer> db;
};

} // namespace

TEST_F(DbHelpers, TransactionWithoutCommitRollsBack)
{
    {
        db::Transaction tx(db.get());
        ASSERT_TRUE(tx.active());
        EXPECT_TRUE(insert("a"));
        EXPECT_TRUE(insert("b"));
        EXPECT_FALSE(insert("a")); // the failing statement of a multi-statement write
    }
    // The failed insert undid only itself; a and b were still pending until the scope ended
    // without a commit.
    EXPECT_EQ(count(), 0);
    EXPECT_NE(sqlite3_get_autocommit(db.get()), 0) << "no transaction left open";

    db::Transaction tx(db.get());
    EXPECT_TRUE(insert("c"));
    EXPECT_TRUE(tx.commit());
    EXPECT_EQ(count(), 1);
}

TEST_F(DbHelpers, NestedTransactionRollsBackOnlyItsOwnPart)
{
    db::Transaction outer(db.get());
    ASSERT_TRUE(insert("kept"));
    {
        db::Transaction inner(db.get());
        ASSERT_TRUE(inner.active());
        EXPECT_TRUE(insert("dropped"));
    }
    // The same connection sees the outer transaction's uncommitted row, so 1 means that only the
    // inner insert was undone.
    EXPECT_EQ(count(), 1);
    {
        db::Transaction inner(db.get());
        EXPECT_TRUE(insert("also kept"));
        EXPECT_TRUE(inner.commit());
    }
    ASSERT_TRUE(outer.commit());
    EXPECT_EQ(count(), 2);
}

TEST_F(DbHelpers, BoundTextIsDataNeverSql)
{
    // Spliced into the INSERT, this text would close the value list and drop the table.
    const std::string hostile = "x'); DROP TABLE t; --";
    ASSERT_TRUE(insert(hostile));
    db::Statement s(db.get(), "SELECT v FROM t WHERE v=?");
    ASSERT_TRUE(s.bind(1, hostile));
    ASSERT_EQ(s.step(), db::Statement::Step::Row);
    EXPECT_EQ(s.text(0), hostile);
}

TEST_F(DbHelpers, ListsLongerThanTheParameterLimitGoInChunks)
{
    std::vector<std::string> values;
    for (int i = 0; i < 2500; ++i)
        values.push_back("v" + std::to_string(i));
    {
        db::Transaction tx(db.get());
        for (const auto& v : values)
            ASSERT_TRUE(insert(v));
        ASSERT_TRUE(tx.commit());
    }

    // One statement with all 2500 placeholders is refused by this SQLite.
    db::Statement tooLong(db.get(), "SELECT count(*) FROM t WHERE v IN (" + db::placeholders(values.size()) + ")");
    EXPECT_FALSE(tooLong.ok());

    int found = 0;
    std::vector<size_t> sizes;
    const bool ok = db::forEachChunk(values, db::kMaxBoundParameters, [&](auto first, auto last) {
        const size_t n = static_cast<size_t>(last - first);
        sizes.push_back(n);
        db::Statement s(db.get(), "SELECT count(*) FROM t WHERE v IN (" + db::placeholders(n) + ")");
        // Parameters are numbered from 1, while result columns start at 0.
        int index = 1;
        for (auto it = first; it != last; ++it)
            s.bind(index++, *it);
        if (s.step() != db::Statement::Step::Row)
            return false;
        found += s.integer(0);
        return true;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(found, 2500);
    // 2500 values split as 999 + 999 + 502, so the last chunk needs a shorter placeholder list.
    EXPECT_EQ(sizes, (std::vector<size_t>{999, 999, 502}));

    const std::vector<std::string> none;
    // An empty list counts as success without a single callback.
    EXPECT_TRUE(db::forEachChunk(none, 999, [](auto, auto) {
        ADD_FAILURE() << "an empty list runs no statement";
        return true;
    }));
    EXPECT_EQ(db::placeholders(3), "?,?,?");
}
