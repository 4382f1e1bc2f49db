/*
 * Counts reads that failed on a damaged database file, for connections registered with a label.
 * Result codes arrive through noteResult, which drops those that do not mean damage or whose
 * connection is not registered. The registry is shared by all threads under one mutex, while the
 * count belongs to the calling thread.
 */
#include "db/DamagedReads.h"

#include "utils/Log.h"

#include <sqlcipher/sqlite3.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace Kelvra {
namespace db {

namespace {

std::mutex& watchMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unordered_map<sqlite3*, std::string>& watched()
{
    static std::unordered_map<sqlite3*, std::string> connections;
    return connections;
}

thread_local uint64_t damagedReads = 0;
std::atomic<bool> loggedOnce{false};

} // namespace

void watchConnection(sqlite3* connection, const std::string& label)
{
    if (!connection)
        return;
    std::lock_guard<std::mutex> lock(watchMutex());
    watched()[connection] = label;
}

void unwatchConnection(sqlite3* connection)
{
    std::lock_guard<std::mutex> lock(watchMutex());
    // Erasing an unregistered connection does nothing. It has to happen before the handle is
    // closed, because a later connection may get the same address and would inherit the label.
    watched().erase(connection);
}

uint64_t damagedReadCount() { return damagedReads; }

bool isDamageCode(int rc)
{
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void noteResult(sqlite3* connection, int rc)
{
    if (!connection || !isDamageCode(rc))
        return;
    // The label is copied out so that the mutex is released before logging.
    std::string label;
    {
        std::lock_guard<std::mutex> lock(watchMutex());
        const auto it = watched().find(connection);
        if (it == watched().end())
            return;
        label = it->second;
    }
    ++damagedReads;
    // exchange returns the old value, so just one thread sees false and logs.
    if (!loggedOnce.exchange(true)) {
        KLOG(LogError, "VAULT") << "a read of vault" << label << "failed, its file is damaged:" << sqlite3_errstr(rc);
    }
}

} // namespace db
} // namespace Kelvra
