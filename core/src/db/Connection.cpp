#include "db/Connection.h"

#include "db/StatementCache.h"

#include <sqlcipher/sqlite3.h>

namespace Kelvra {
namespace db {

void ConnectionCloser::operator()(sqlite3* connection) const
{
    dropStatementCache(connection);
    sqlite3_close(connection);
}

ConnectionPtr openConnection(const std::string& path, std::string* error, bool create)
{
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    ConnectionPtr connection(raw);
    if (rc != SQLITE_OK) {
        if (error)
            *error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        connection.reset();
    }
    return connection;
}

int closeConnection(ConnectionPtr& connection)
{
    if (!connection)
        return SQLITE_OK;
    sqlite3* raw = connection.release();
    dropStatementCache(raw);
    const int rc = sqlite3_close(raw);
    // A statement still alive elsewhere keeps the connection busy; let SQLite
    // close it as soon as that statement ends instead of losing the handle.
    if (rc != SQLITE_OK)
        sqlite3_close_v2(raw);
    return rc;
}

} // namespace db
} // namespace Kelvra
