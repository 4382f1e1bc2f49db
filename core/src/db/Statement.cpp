/*
 * Wraps the SQLite statement calls in an object that owns its handle, plus a few helpers that work
 * on a bare connection. A statement is prepared directly or taken from the cache, then bound,
 * stepped and read, and its handle is finalized or given back on release. A failed preparation
 * leaves a null handle, which the binding, stepping and reading methods answer with false, an
 * error or an empty value. Failing codes from preparing, stepping and exec are passed to
 * noteResult, which counts damaged reads. The connection is borrowed and must outlive the
 * statement.
 */
#include "db/Statement.h"

#include "db/DamagedReads.h"
#include "db/StatementCache.h"

#include <sqlcipher/sqlite3.h>

#include <utility>

namespace Kelvra {
namespace db {

Statement::Statement(sqlite3* connection, const std::string& sql) : connection_(connection), sql_(sql)
{
    // Without a connection the handle stays null and ok() is false.
    if (!connection_)
        return;
    const int rc = sqlite3_prepare_v2(connection_, sql_.c_str(), -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        noteResult(connection_, rc);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement Statement::cached(sqlite3* connection, const std::string& sql)
{
    Statement s;
    s.connection_ = connection;
    s.sql_ = sql;
    s.cached_ = true;
    // The epoch arrives with the handle and is handed back with it on release. The SQL text is
    // kept as well, because the cache is given it again at that point.
    const CachedStatement taken = takeCachedStatement(connection, sql);
    s.stmt_ = taken.stmt;
    s.epoch_ = taken.epoch;
    return s;
}

Statement::~Statement() { release(); }

// Clearing the handle afterwards keeps a second call from finalizing it twice. A cached statement
// that was moved from still takes the first branch, with a null handle.
void Statement::release()
{
    if (cached_)
        returnCachedStatement(connection_, sql_, {stmt_, epoch_});
    else
        sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

// Taking the handle out of the source leaves one owner, so the source's destructor has nothing to
// finalize.
Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), stmt_(std::exchange(other.stmt_, nullptr)), sql_(std::move(other.sql_)),
      cached_(other.cached_), epoch_(other.epoch_)
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // The current handle must go first, while connection_, sql_ and epoch_ still describe it.
        // The check for self-assignment keeps the statement from releasing its own handle.
        release();
        connection_ = other.connection_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        sql_ = std::move(other.sql_);
        cached_ = other.cached_;
        epoch_ = other.epoch_;
    }
    return *this;
}

bool Statement::bind(int index, const std::string& text)
{
    // Passing the size keeps text after an embedded NUL, which a length found by scanning would
    // cut off.
    return bind(index, text.data(), static_cast<int>(text.size()));
}

bool Statement::bind(int index, const char* text, int length)
{
    if (!stmt_)
        return false;
    // An empty text binds as '' rather than NULL, so comparisons with '' hold.
    return sqlite3_bind_text(stmt_, index, text ? text : "", text ? length : 0, SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::bind(int index, int value) { return stmt_ && sqlite3_bind_int(stmt_, index, value) == SQLITE_OK; }

bool Statement::bind(int index, int64_t value)
{
    return stmt_ && sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(value)) == SQLITE_OK;
}

bool Statement::bindBlob(int index, const void* data, int length)
{
    if (!stmt_)
        return false;
    // sqlite3_bind_blob with a null pointer would bind NULL, so missing or empty data is bound as
    // a zero-length blob.
    if (!data || length <= 0)
        return sqlite3_bind_zeroblob(stmt_, index, 0) == SQLITE_OK;
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the caller may free or
    // change its buffer at once.
    return sqlite3_bind_blob(stmt_, index, data, length, SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::bindNull(int index) { return stmt_ && sqlite3_bind_null(stmt_, index) == SQLITE_OK; }

// Row means that columns can be read and more steps may follow. Busy and constraint codes fall
// under Error together with the rest, so callers needing the cause must ask the connection.
Statement::Step Statement::step()
{
    if (!stmt_)
        return Step::Error;
    const int rc = sqlite3_step(stmt_);
    switch (rc) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        noteResult(connection_, rc);
        return Step::Error;
    }
}

// A statement that yields a row returns false here, even though nothing failed.
bool Statement::run() { return step() == Step::Done; }

bool Statement::reset()
{
    if (!stmt_)
        return false;
    // sqlite3_reset repeats the error of the last step, so false can mean that the earlier step
    // failed. The bindings are cleared either way, as a reset alone would keep the old values.
    const bool ok = sqlite3_reset(stmt_) == SQLITE_OK;
    sqlite3_clear_bindings(stmt_);
    return ok;
}

int Statement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

// An unprepared statement reports its columns as NULL.
bool Statement::isNull(int column) const { return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string Statement::text(int column) const
{
    if (!stmt_)
        return {};
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    if (!p)
        return {};
    // The text is fetched before its size, because sqlite3_column_text may convert the value and
    // the byte count must describe the converted form.
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

int Statement::integer(int column) const { return stmt_ ? sqlite3_column_int(stmt_, column) : 0; }

int64_t Statement::integer64(int column) const
{
    return stmt_ ? static_cast<int64_t>(sqlite3_column_int64(stmt_, column)) : 0;
}

std::string_view Statement::textView(int column) const
{
    if (!stmt_)
        return {};
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    if (!p)
        return {};
    // Nothing is copied: the view points into SQLite's own buffer, so it also dies when the
    // statement is reset or released. Use text() for a value that must last longer.
    return {reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, column))};
}

// The pointer belongs to SQLite and is null for a zero-length blob as well as for NULL.
const unsigned char* Statement::blob(int column) const
{
    return stmt_ ? static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column)) : nullptr;
}

int Statement::bytes(int column) const { return stmt_ ? sqlite3_column_bytes(stmt_, column) : 0; }

std::string Statement::errorText() const { return db::errorText(connection_); }

// Runs all statements in the text and stops at the first that fails. Rows are discarded, as no
// callback is given, and error is written only on failure.
bool exec(sqlite3* connection, const std::string& sql, std::string* error)
{
    if (!connection) {
        if (error)
            *error = "no database connection";
        return false;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &message);
    noteResult(connection, rc);
    // The text is copied into the string before sqlite3_free releases it. Freeing a null message
    // is harmless, so success needs no branch of its own.
    if (rc != SQLITE_OK && error)
        *error = message ? message : sqlite3_errmsg(connection);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

std::string errorText(sqlite3* connection)
{
    if (!connection)
        return "no database connection";
    const char* message = sqlite3_errmsg(connection);
    return message ? message : "";
}

// SQLite counts rows for INSERT, UPDATE and DELETE only, so after a SELECT this still gives the
// count of the write before it.
int changes(sqlite3* connection) { return connection ? sqlite3_changes(connection) : 0; }

} // namespace db
} // namespace Kelvra
