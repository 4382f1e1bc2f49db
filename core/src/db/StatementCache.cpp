#include "db/StatementCache.h"

#include <sqlcipher/sqlite3.h>

#include <map>
#include <mutex>
#include <unordered_map>

namespace Kelvra {
namespace db {

namespace {

constexpr size_t kMaxPerConnection = 16;

struct ConnectionCache {
    uint64_t epoch = 0;
    std::map<std::string, sqlite3_stmt*> idle;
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
        auto found = it->second.idle.find(sql);
        if (found != it->second.idle.end()) {
            taken.stmt = found->second;
            it->second.idle.erase(found);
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
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.caches.find(connection);
        if (it != r.caches.end() && it->second.epoch == statement.epoch && it->second.idle.size() < kMaxPerConnection &&
            it->second.idle.emplace(sql, statement.stmt).second)
            return;
    }
    sqlite3_finalize(statement.stmt);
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
