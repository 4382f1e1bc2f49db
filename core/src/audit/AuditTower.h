#pragma once

#include "audit/IAudit.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace Kelvra {

namespace db {
class Statement;
}
class BreachChecker;
class SettingsAccess;
class TwoFAChecker;

// The audit reference store: known breaches, two-factor sites and app-to-domain
// associations in three tables of the secure settings database, loaded once from
// the shipped data file and updated from the update service's replies.
//
// Every use of the connection runs under one lock, so that two callers never meet
// inside each other's transaction (which would make one of them fail and answer an
// empty result). The settings are read and written outside that lock.
class AuditTower {
public:
    using Value = std::variant<std::string, int64_t, int32_t>;
    using Row = std::vector<Value>;
    using RowReader = std::function<void(const db::Statement&)>;

    static constexpr const char* kTimestampKey = "auditTowerUpdatedAt_New1";

    static AuditTower& getInstance();

    AuditTower(const AuditTower&) = delete;
    AuditTower& operator=(const AuditTower&) = delete;

    // The shipped data file (from the core's configuration).
    void setDataPath(const std::string& path);
    std::string dataPath() const;

    // The secure settings database's connection, not owned. Set each time that
    // database opens; cleared (null) before it closes. `ownerMutex` is the lock under
    // which the connection's owner runs its own statements: the store takes it before
    // its own, so that neither ever begins a transaction inside the other's.
    void setDatabase(sqlite3* connection, std::recursive_mutex* ownerMutex = nullptr);
    // Where the store timestamp lives; null for none.
    void setSettings(std::shared_ptr<SettingsAccess> settings);

    // Registers a checker type once under its registry key; false when the key is taken.
    template <typename Checker>
    bool registerChecker()
    {
        return registerChecker(Checker::kRegistryKey, [] { return std::make_shared<Checker>(); });
    }
    std::shared_ptr<IAudit> getChecker(const std::string& registryKey) const;
    template <typename Checker>
    std::shared_ptr<Checker> getChecker(const std::string& registryKey) const
    {
        return std::dynamic_pointer_cast<Checker>(getChecker(registryKey));
    }
    // The checkers under their own keys; empty when none (or one of another type) is registered.
    std::shared_ptr<BreachChecker> getBreachChecker() const;
    std::shared_ptr<TwoFAChecker> getTwoFAChecker() const;

    // Creates every registered checker's table; throws std::runtime_error on failure.
    bool createTables();
    // Loads the shipped file when the store timestamp is still 0.
    void loadBundledData();
    // Stores every section of the document that a checker knows; on success the
    // store timestamp becomes now. A failed section leaves the timestamp as it was.
    bool update(const nlohmann::json& document);

    std::string getLastUpdateTimeText();
    void setLastUpdateTimeNow();

    // Runs one statement without results. The throwing form throws std::runtime_error.
    bool simpleQueryExecutor(const std::string& sql);
    bool simpleQueryExecutor(const std::string& sql, std::nothrow_t);

    // Writes every row through one prepared statement in one transaction; rows that
    // fail do not stop the others. True when all were stored.
    bool replaceRows(const std::string& sql, const std::vector<Row>& rows);
    // Reads rows; true when the statement ran to its end.
    bool queryRows(const std::string& sql, const RowReader& onRow);
    bool queryRowsWithParams(const std::string& sql, const std::vector<Row>& parameterSets, const RowReader& onRow);

    // The owner's lock (when there is one), then the store's own.
    class ConnectionLock {
    public:
        explicit ConnectionLock(AuditTower& tower);

    private:
        std::unique_lock<std::recursive_mutex> owner_;
        std::unique_lock<std::recursive_mutex> own_;
    };

    // One prepared statement inside a transaction of its own, holding the
    // connection lock for its lifetime. Throws std::runtime_error when it
    // cannot be prepared or the transaction cannot begin.
    class Statement {
    public:
        Statement(AuditTower& tower, const std::string& sql);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        db::Statement& get() { return *statement_; }

    private:
        AuditTower& tower_;
        ConnectionLock lock_;
        std::unique_ptr<db::Statement> statement_;
        bool began_ = false;
    };

private:
    AuditTower() = default;
    std::shared_ptr<SettingsAccess> settings() const;
    bool registerChecker(const std::string& key, const std::function<std::shared_ptr<IAudit>()>& make);
    bool execute(const std::string& sql, std::string* error);

    mutable std::mutex stateMutex_; // data path, settings, registry
    std::string dataPath_;
    std::map<std::string, std::shared_ptr<IAudit>> checkers_;
    std::shared_ptr<SettingsAccess> settings_;

    std::recursive_mutex connectionMutex_; // every use of the connection
    std::atomic<std::recursive_mutex*> ownerMutex_{nullptr};
    sqlite3* connection_ = nullptr;
};

} // namespace Kelvra
