#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace Kelvra {
namespace db {

// A few idle prepared statements per connection, so that statements run once
// per row of a large write are prepared once. Statements come back reset and
// without bindings; closing the connection finalizes them (closeConnection and
// ConnectionCloser call dropStatementCache).
struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    uint64_t epoch = 0; // which life of the connection handle it belongs to
};
CachedStatement takeCachedStatement(sqlite3* connection, const std::string& sql);
void returnCachedStatement(sqlite3* connection, const std::string& sql, const CachedStatement& statement);
void dropStatementCache(sqlite3* connection);

} // namespace db
} // namespace Kelvra
