#include "db/Connection.h"

#include "db/DamagedReads.h"
#include "db/StatementCache.h"

#include <sqlcipher/sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace Kelvra {
namespace db {

void ConnectionCloser::operator()(sqlite3* connection) const
{
    dropStatementCache(connection);
    unwatchConnection(connection);
    sqlite3_close(connection);
}

namespace {

// SQLite would create the file with 0644 less the umask; a database holds
// vault data, so it is made 0600 first (its journals follow its mode).
void createPrivateFile(const std::string& path)
{
    if (path.empty() || path == ":memory:")
        return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

ConnectionPtr openConnection(const std::string& path, std::string* error, bool create)
{
    if (create)
        createPrivateFile(path);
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
    unwatchConnection(raw);
    const int rc = sqlite3_close(raw);
    // A statement still alive elsewhere keeps the connection busy; let SQLite
    // close it as soon as that statement ends instead of losing the handle.
    if (rc != SQLITE_OK)
        sqlite3_close_v2(raw);
    return rc;
}

} // namespace db
} // namespace Kelvra
