/*
 * Gives tests an in-memory SQLite database with the regexp function registered, and wraps
 * connections and statements in owning pointers.
 */
#pragma once

#include "utils/SqlRegexp.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <memory>

namespace KelvraTest {

struct DbCloser {
    // sqlite3_close refuses while statements remain, so a Stmt must be destroyed before its Db.
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// A database in memory with the program's regexp function.
inline Db openRegexpDb()
{
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    Db db(raw);
    EXPECT_TRUE(Kelvra::registerRegexpFunction(db.get()));
    return db;
}

inline Stmt prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    // On failure raw stays null and an empty Stmt is returned.
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &raw, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    return Stmt(raw);
}

} // namespace KelvraTest
