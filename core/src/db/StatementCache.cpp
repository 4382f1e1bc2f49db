#include "db/StatementCache.h"

#include <sqlcipher/sqlite3.h>

#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace Kelvra {
namespace db {

namespace {

constexpr size_t kMaxPerConnection = 16;

// Idle statements, the most recently given back first. A full cache drops its
// oldest: a connection that runs many different statements (the settings
// database) keeps the ones in use now instead of the first sixteen it saw.
struct ConnectionCache {
    uint64_t epoch = 0;
    std::list<std::pair<std::string, sqlite3_stmt*>> idle;
};

struct Registry {
    std::mutex mutex;
    uint64_t nextEpoch = 1;
    // A closed handle's address may come back for a new connection: the epoch
    // tells a statement of the old one apart.
    std::unordered_map<sqlite3*, ConnectionCache> caches;
};

// Never destroyed: connections held by other statics close during exit, after a
// static registry would be gone, and their idle statements must still be found.
Registry& registry()
{
    static Registry* const r = new Registry;
    return *r;
}

} // namespace

CachedStatement takeCachedStatement(sqlite3* connection, const std::string& sql)
{
    CachedStatement taken;
    if (!connection)
        return taken;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto [it, created] = r.caches.try_emplace(connection);
        if (created)
            it->second.epoch = r.nextEpoch++;
        taken.epoch = it->second.epoch;
        auto& idle = it->second.idle;
        for (auto found = idle.begin(); found != idle.end(); ++found)
            if (found->first == sql) {
                taken.stmt = found->second;
                idle.erase(found);
                return taken;
            }
    }
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &taken.stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(taken.stmt);
        taken.stmt = nullptr;
    }
    return taken;
}

void returnCachedStatement(sqlite3* connection, const std::string& sql, const CachedStatement& statement)
{
    if (!statement.stmt)
        return;
    sqlite3_reset(statement.stmt);
    sqlite3_clear_bindings(statement.stmt);
    sqlite3_stmt* dropped = statement.stmt;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.caches.find(connection);
        if (it != r.caches.end() && it->second.epoch == statement.epoch) {
            auto& idle = it->second.idle;
            bool duplicate = false;
            for (const auto& entry : idle)
                duplicate = duplicate || entry.first == sql;
            // A second copy of a statement taken twice at once is not kept.
            if (!duplicate) {
                idle.emplace_front(sql, statement.stmt);
                dropped = nullptr;
                if (idle.size() > kMaxPerConnection) {
                    dropped = idle.back().second;
                    idle.pop_back();
                }
            }
        }
    }
    sqlite3_finalize(dropped);
}

void dropStatementCache(sqlite3* connection)
{
    ConnectionCache dropped;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.caches.find(connection);
        if (it == r.caches.end())
            return;
        dropped = std::move(it->second);
        r.caches.erase(it);
    }
    for (auto& entry : dropped.idle)
        sqlite3_finalize(entry.second);
}

} // namespace db
} // namespace Kelvra
