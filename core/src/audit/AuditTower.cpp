/*
 * Owns the audit's access to its database and the registry of checkers. Checkers supply their
 * table's SQL and receive their section of a data document through update(); they call back into
 * replaceRows() and the query methods, which run each call in a Statement scope holding the
 * connection lock and a transaction. The connection lock is recursive because these calls nest,
 * whereas stateMutex_ is a plain mutex guarding the path, settings and registry. A connection must
 * be set before tables are created, and tables must exist before data is loaded.
 */
#include "audit/AuditTower.h"

#include "audit/BreachChecker.h"
#include "audit/SettingsAccess.h"
#include "audit/TwoFAChecker.h"
#include "db/Statement.h"
#include "utils/Clock.h"
#include "utils/FileUtils.h"
#include "utils/Log.h"
#include "utils/StringUtils.h"

#include <nlohmann/json.hpp>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace Kelvra {

namespace {

constexpr const char* kPrimaryVault = "primary";

bool bindValue(db::Statement& s, int index, const AuditTower::Value& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return s.bind(index, *text);
    if (const auto* wide = std::get_if<int64_t>(&value))
        return s.bind(index, *wide);
    // std::get throws if Value ever holds a type not handled above, so a new alternative needs its
    // own branch.
    return s.bind(index, std::get<int32_t>(value));
}

bool bindRow(db::Statement& s, const AuditTower::Row& row)
{
    for (size_t i = 0; i < row.size(); ++i) {
        // SQL parameters are numbered from 1, so row[0] goes to the first placeholder.
        if (!bindValue(s, static_cast<int>(i + 1), row[i]))
            return false;
    }
    return true;
}

std::string timestampText(const nlohmann::json& document, const char* key)
{
    const auto it = document.find(key);
    return (it != document.end() && it->is_string()) ? it->get<std::string>() : std::string("0");
}

} // namespace

AuditTower& AuditTower::getInstance()
{
    static AuditTower tower;
    return tower;
}

void AuditTower::setDataPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    dataPath_ = path;
}

std::string AuditTower::dataPath() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return dataPath_;
}

// The owner's mutex is taken before the tower's own. Code that takes both must keep this order, or
// two threads could each wait for the other. The owner pointer is read before any lock is held,
// hence the atomic load.
AuditTower::ConnectionLock::ConnectionLock(AuditTower& tower)
{
    if (std::recursive_mutex* owner = tower.ownerMutex_.load())
        owner_ = std::unique_lock<std::recursive_mutex>(*owner);
    own_ = std::unique_lock<std::recursive_mutex>(tower.connectionMutex_);
}

void AuditTower::setDatabase(sqlite3* connection, std::recursive_mutex* ownerMutex)
{
    // The lock is taken with the previous owner's mutex, so the swap waits for a statement still
    // running on the old connection. The new mutex must stay alive until another call replaces it.
    ConnectionLock lock(*this);
    connection_ = connection;
    ownerMutex_.store(connection ? ownerMutex : nullptr);
}

void AuditTower::setSettings(std::shared_ptr<SettingsAccess> settings)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    settings_ = std::move(settings);
}

std::shared_ptr<SettingsAccess> AuditTower::settings() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return settings_;
}

bool AuditTower::registerChecker(const std::string& key, const std::function<std::shared_ptr<IAudit>()>& make)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (checkers_.count(key))
        return false;
    // make() runs under stateMutex_, so a factory that calls settings(), dataPath() or
    // getChecker() on this tower would deadlock. It is not called for a key already registered.
    checkers_.emplace(key, make());
    return true;
}

std::shared_ptr<IAudit> AuditTower::getChecker(const std::string& registryKey) const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    const auto it = checkers_.find(registryKey);
    return it == checkers_.end() ? nullptr : it->second;
}

std::shared_ptr<BreachChecker> AuditTower::getBreachChecker() const
{
    return getChecker<BreachChecker>(BreachChecker::kRegistryKey);
}

std::shared_ptr<TwoFAChecker> AuditTower::getTwoFAChecker() const
{
    return getChecker<TwoFAChecker>(TwoFAChecker::kRegistryKey);
}

bool AuditTower::execute(const std::string& sql, std::string* error)
{
    ConnectionLock lock(*this);
    char* message = nullptr;
    // Without a connection, SQLITE_MISUSE leads to the error branch with message still null.
    const int rc = connection_ ? sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, &message) : SQLITE_MISUSE;
    if (rc == SQLITE_OK)
        return true;
    // sqlite3_errmsg() describes the connection's latest call, so it is read while the lock is
    // held.
    if (error) {
        *error = "AuditTower::simpleQueryExecutor:45:" + sql + ": " + (message ? message : "no connection") + ":" +
                 (connection_ ? sqlite3_errmsg(connection_) : "");
    }
    sqlite3_free(message);
    return false;
}

bool AuditTower::simpleQueryExecutor(const std::string& sql)
{
    std::string error;
    if (!execute(sql, &error))
        throw std::runtime_error(error);
    return true;
}

bool AuditTower::simpleQueryExecutor(const std::string& sql, std::nothrow_t) { return execute(sql, nullptr); }

// lock_ is taken before connection_ is read and stays held for the scope's life. SQLite does not
// nest transactions, so BEGIN throws if one is already open on the connection; a row callback must
// therefore not start another query through the tower.
AuditTower::Statement::Statement(AuditTower& tower, const std::string& sql) : tower_(tower), lock_(tower)
{
    statement_ = std::make_unique<db::Statement>(tower.connection_, sql);
    if (!statement_->ok())
        throw std::runtime_error("Cannot prepare stmt for query: " + sql);
    tower_.simpleQueryExecutor("BEGIN TRANSACTION");
    began_ = true;
}

AuditTower::Statement::~Statement()
{
    // END commits, also when an exception ends the scope, so rows stored up to then remain. The
    // non-throwing form is needed because an exception leaving a destructor ends the program.
    if (began_)
        tower_.simpleQueryExecutor("END TRANSACTION", std::nothrow);
    // Finalised here, while lock_ is still held.
    statement_.reset();
}

bool AuditTower::replaceRows(const std::string& sql, const std::vector<Row>& rows)
{
    Statement scope(*this, sql);
    db::Statement& s = scope.get();
    bool allStored = true;
    for (const Row& row : rows) {
        // One bad row does not stop the rest: if the second of three fails, the first and third
        // are stored and the result is false.
        if (!bindRow(s, row) || !s.run())
            allStored = false;
        // A statement that has been stepped must be reset before it can take new bindings.
        s.reset();
    }
    return allStored;
}

bool AuditTower::queryRows(const std::string& sql, const RowReader& onRow)
{
    Statement scope(*this, sql);
    db::Statement& s = scope.get();
    for (;;) {
        switch (s.step()) {
        case db::Statement::Step::Row:
            onRow(s);
            // This leaves only the switch; the loop goes on to the next row.
            break;
        case db::Statement::Step::Done:
            return true;
        case db::Statement::Step::Error:
            return false;
        }
    }
}

bool AuditTower::queryRowsWithParams(const std::string& sql, const std::vector<Row>& parameterSets,
                                     const RowReader& onRow)
{
    Statement scope(*this, sql);
    db::Statement& s = scope.get();
    // The result speaks for the last parameter set alone: if the first set fails and the second
    // completes, it is true. An empty list also gives true.
    bool lastDone = parameterSets.empty();
    for (const Row& parameters : parameterSets) {
        lastDone = false;
        if (!bindRow(s, parameters)) {
            s.reset();
            continue;
        }
        db::Statement::Step step;
        while ((step = s.step()) == db::Statement::Step::Row)
            onRow(s);
        lastDone = step == db::Statement::Step::Done;
        s.reset();
    }
    return lastDone;
}

bool AuditTower::createTables()
{
    // The registry is copied so that checkers are called without stateMutex_, which they would
    // otherwise block on when asking the tower for its settings or another checker.
    std::vector<std::shared_ptr<IAudit>> checkers;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        for (const auto& entry : checkers_)
            checkers.push_back(entry.second);
    }
    for (const auto& checker : checkers)
        simpleQueryExecutor(checker->createTableQuery());
    return true;
}

bool AuditTower::update(const nlohmann::json& document)
{
    std::vector<std::shared_ptr<IAudit>> checkers;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        for (const auto& entry : checkers_)
            checkers.push_back(entry.second);
    }
    bool failed = false;
    {
        // One lock for the whole document: a reader sees it before or after, never halfway.
        ConnectionLock lock(*this);
        for (const auto& checker : checkers) {
            if (failed || !document.is_object())
                break;
            // A checker whose section is absent is skipped without failing. The first failure
            // stops the loop, but sections stored before it keep their new rows, and the update
            // time stays as it was.
            const auto it = document.find(checker->dataKey());
            if (it != document.end() && !checker->update(*it))
                failed = true;
        }
    }
    if (failed)
        return false;
    setLastUpdateTimeNow();
    return true;
}

void AuditTower::loadBundledData()
{
    auto store = settings();
    const int64_t timestamp = store ? store->int64ForKey(kTimestampKey, 0, kPrimaryVault) : 0;
    const std::string path = dataPath();
    // A nonzero time means data has been loaded or updated before, and the file must not replace
    // it. Without settings the time reads as 0, so each call loads the file.
    if (timestamp != 0 || path.empty())
        return;
    const nlohmann::json document = FileUtils::readJSONFromFilePath(path);
    if (document.is_null())
        return;
    if (!update(document))
        return;
    // The file's own data time becomes the "after" value of the next update request.
    const int64_t breaches = StringUtils::stringToLong(timestampText(document, "breach_timestamp"));
    const int64_t twoFactor = StringUtils::stringToLong(timestampText(document, "two_factor_auth_timestamp"));
    // This must follow update(), which has just stored the current time. The earlier of the two
    // times is kept: with 500 and 300, the next request starts from 300 and neither list skips a
    // span.
    if (store)
        store->setInt64ForKey(kTimestampKey, std::min(breaches, twoFactor), kPrimaryVault);
}

std::string AuditTower::getLastUpdateTimeText()
{
    auto store = settings();
    const int64_t timestamp = store ? store->int64ForKey(kTimestampKey, 0, kPrimaryVault) : 0;
    // Without settings or a stored time the text is "0".
    return std::to_string(static_cast<uint64_t>(timestamp));
}

void AuditTower::setLastUpdateTimeNow()
{
    if (auto store = settings())
        store->setInt64ForKey(kTimestampKey, currentTimeSeconds(), kPrimaryVault);
}

} // namespace Kelvra
