#include "db/RowReplace.h"
#include "db/Connection.h"
#include "db/Statement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelvra;

namespace {

// Both tables as the stored caches make them: a unique key in the middle of
// the columns, NOT NULL columns, and one with ON CONFLICT REPLACE of its own.
const char* const kSchema = "create table plain(v TEXT NOT NULL, k TEXT NOT NULL, n INTEGER NOT NULL, h TEXT, "
                            "unique(v, k, n));"
                            "create table own(k TEXT NOT NULL, list TEXT DEFAULT '[]', extra TEXT DEFAULT 'x', "
                            "v TEXT, at INTEGER NOT NULL, UNIQUE(k, v) ON CONFLICT REPLACE);";

std::string rows(sqlite3* connection, const std::string& table)
{
    db::Statement s(connection, "select * from " + table + " order by 1, 2");
    std::string out;
    while (s.step() == db::Statement::Step::Row) {
        for (int c = 0; c < s.columnCount(); ++c)
            out += (s.isNull(c) ? std::string("NULL") : s.text(c)) + (c + 1 < s.columnCount() ? "," : ";");
    }
    return out;
}

} // namespace

// Every write ends as REPLACE INTO would leave the table, inside a transaction or not.
TEST(RowReplace, LeavesTheTableAsReplaceWould)
{
    struct Write {
        const char* table;
        std::vector<db::RowColumn> row;
        const char* replaceSql;
    };
    const std::vector<Write> writes = {
        {"plain",
         {{"v", "a", true}, {"k", "1", true}, {"n", int64_t(1), true}, {"h", "first"}},
         "replace into plain(v,k,n,h) values('a','1',1,'first')"},
        {"plain",
         {{"v", "a", true}, {"k", "2", true}, {"n", int64_t(1), true}, {"h", "other"}},
         "replace into plain(v,k,n,h) values('a','2',1,'other')"},
        {"plain",
         {{"v", "a", true}, {"k", "1", true}, {"n", int64_t(1), true}, {"h", "second"}},
         "replace into plain(v,k,n,h) values('a','1',1,'second')"},
        {"own",
         {{"k", "site", true}, {"list", "[\"u1\"]"}, {"v", "vault", true}, {"at", int64_t(5)}},
         "replace into own(k,list,v,at) values('site','[\"u1\"]','vault',5)"},
        {"own",
         {{"k", "site", true}, {"list", "[\"u2\"]"}, {"v", "other", true}, {"at", int64_t(6)}},
         "replace into own(k,list,v,at) values('site','[\"u2\"]','other',6)"},
        {"own",
         {{"k", "site", true}, {"list", "[\"u1\",\"u3\"]"}, {"v", "vault", true}, {"at", int64_t(7)}},
         "replace into own(k,list,v,at) values('site','[\"u1\",\"u3\"]','vault',7)"},
    };
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        db::ConnectionPtr ours = db::openConnection(":memory:");
        db::ConnectionPtr theirs = db::openConnection(":memory:");
        ASSERT_TRUE(db::exec(ours.get(), kSchema) && db::exec(theirs.get(), kSchema));
        // A changed default column goes back to its default, as REPLACE makes a new row.
        ASSERT_TRUE(db::exec(ours.get(), "insert into own(k,v,extra,at) values('site','vault','changed',1)"));
        ASSERT_TRUE(db::exec(theirs.get(), "insert into own(k,v,extra,at) values('site','vault','changed',1)"));
        if (inTransaction)
            ASSERT_TRUE(db::exec(ours.get(), "begin"));
        for (const Write& write : writes) {
            EXPECT_TRUE(db::replaceRow(ours.get(), write.table, write.row)) << write.replaceSql;
            ASSERT_TRUE(db::exec(theirs.get(), write.replaceSql));
        }
        if (inTransaction)
            ASSERT_TRUE(db::exec(ours.get(), "commit"));
        EXPECT_EQ(rows(ours.get(), "plain"), rows(theirs.get(), "plain"));
        EXPECT_EQ(rows(ours.get(), "own"), rows(theirs.get(), "own"));
        EXPECT_EQ(rows(ours.get(), "plain"), "a,1,1,second;a,2,1,other;");
    }
}

TEST(RowReplace, AFailedWriteChangesNothing)
{
    db::ConnectionPtr connection = db::openConnection(":memory:");
    ASSERT_TRUE(db::exec(connection.get(), kSchema));
    ASSERT_TRUE(db::exec(connection.get(), "insert into plain values('a','1',1,'kept')"));
    ASSERT_TRUE(db::exec(connection.get(), "insert into own(k,v,at) values('site','vault',1)"));
    // A column the table lacks, and an existing key whose new row breaks a NOT NULL column.
    EXPECT_FALSE(db::replaceRow(connection.get(), "plain", {{"v", "a", true}, {"missing", "x"}}));
    EXPECT_FALSE(db::replaceRow(connection.get(), "own", {{"k", "site", true}, {"v", "vault", true}}));
    EXPECT_FALSE(db::replaceRow(connection.get(), "missing_table", {{"k", "site", true}}));
    EXPECT_EQ(rows(connection.get(), "plain"), "a,1,1,kept;");
    EXPECT_EQ(rows(connection.get(), "own"), "site,[],x,vault,1;");
}

// A second unique column that the new row breaks: the old row, deleted for
// the new one, comes back, alone or inside a caller's transaction.
TEST(RowReplace, ARefusedReplacementKeepsTheOldRow)
{
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        db::ConnectionPtr connection = db::openConnection(":memory:");
        ASSERT_TRUE(db::exec(connection.get(), "create table t(k INTEGER UNIQUE, u TEXT UNIQUE);"
                                               "insert into t values(1,'A'),(2,'B');"));
        if (inTransaction)
            ASSERT_TRUE(db::exec(connection.get(), "begin"));
        EXPECT_FALSE(db::replaceRow(connection.get(), "t", {{"k", int64_t(1), true}, {"u", "B"}}));
        if (inTransaction)
            ASSERT_TRUE(db::exec(connection.get(), "commit"));
        EXPECT_EQ(rows(connection.get(), "t"), "1,A;2,B;");
    }
}
