#pragma once
// Small fixtures of the audit tests: settings in a map and an in-memory database.

#include "audit/SettingsAccess.h"
#include "db/Statement.h"

#include <sqlcipher/sqlite3.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace AuditTest {

class MapSettings : public Kelvra::SettingsAccess {
public:
    // The key and the vault uuid together form the map key, so the same key may hold different
    // values in two vaults.
    std::string stringForKey(const std::string& key, const std::string& vaultUuid, const std::string& fallback) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = values_.find({key, vaultUuid});
        return it == values_.end() ? fallback : it->second;
    }
    bool setStringForKey(const std::string& key, const std::string& value, const std::string& vaultUuid) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        values_[{key, vaultUuid}] = value;
        return true;
    }
    bool has(const std::string& key, const std::string& vaultUuid)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_.count({key, vaultUuid}) != 0;
    }

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> values_;
};

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

// A private in-memory database, usable from several threads.
inline Database openMemoryDatabase()
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, so it has to be closed here
        // too.
        sqlite3_close_v2(db);
        throw std::runtime_error("cannot open an in-memory database");
    }
    return Database(db);
}

inline void exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before SQLite's own buffer is freed, because the exception needs
        // it afterwards.
        std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(message + " in " + sql);
    }
}

inline int64_t countRows(sqlite3* db, const std::string& table)
{
    Kelvra::db::Statement s(db, "SELECT count(*) FROM " + table);
    // Without a result row the answer is -1, which no real count can equal.
    return s.step() == Kelvra::db::Statement::Step::Row ? s.integer64(0) : -1;
}

} // namespace AuditTest
