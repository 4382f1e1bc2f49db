#include "db/ChangeStamp.h"

#include "db/Statement.h"

#include <sqlcipher/sqlite3.h>

#include <atomic>

namespace Kelvra::db {

namespace {

// Each failed read takes a value of its own, so that it never matches.
int64_t unreadVersion()
{
    static std::atomic<int64_t> next{-2};
    return next--;
}

} // namespace

ChangeStamp changeStampOf(sqlite3* connection)
{
    ChangeStamp stamp;
    if (!connection)
        return {-1, unreadVersion()};
    stamp.ownChanges = sqlite3_total_changes(connection);
    Statement s = Statement::cached(connection, "PRAGMA data_version");
    stamp.dataVersion = s && s.step() == Statement::Step::Row ? s.integer64(0) : unreadVersion();
    return stamp;
}

} // namespace Kelvra::db
