#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Kelvra {
namespace db {

// One prepared statement on a borrowed connection. Every value reaches SQL
// through bind(); the statement is finalized by the destructor on every path.
class Statement {
public:
    Statement(sqlite3* connection, const std::string& sql);
    // The same statement, taken from the connection's small cache and given
    // back to it (reset, without bindings) when this object goes away.
    static Statement cached(sqlite3* connection, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;

    // False when the statement could not be prepared.
    bool ok() const { return stmt_ != nullptr; }
    explicit operator bool() const { return ok(); }

    // Parameter positions start at 1, as in SQLite. Each returns whether the bind worked.
    bool bind(int index, const std::string& text);
    bool bind(int index, const char* text, int length);
    bool bind(int index, int value);
    bool bind(int index, int64_t value);
    bool bindBlob(int index, const void* data, int length);
    bool bindNull(int index);

    enum class Step { Row, Done, Error };
    Step step();
    // Steps once and reports whether the statement completed (SQLITE_DONE).
    bool run();
    bool reset();

    int columnCount() const;
    bool isNull(int column) const;
    std::string text(int column) const;
    // The column's text in place, valid until the next step; empty for NULL.
    std::string_view textView(int column) const;
    int integer(int column) const;
    int64_t integer64(int column) const;
    const unsigned char* blob(int column) const;
    int bytes(int column) const;

    // The connection's last error text, for log lines.
    std::string errorText() const;
    const std::string& sql() const { return sql_; }

private:
    Statement() = default;
    void release();

    sqlite3* connection_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::string sql_;
    bool cached_ = false;
    uint64_t epoch_ = 0;
};

// Runs statements without parameters (DDL, transaction control). The error
// text of a failure is written to `error` when given.
bool exec(sqlite3* connection, const std::string& sql, std::string* error = nullptr);

std::string errorText(sqlite3* connection);
// Rows changed by the connection's last statement.
int changes(sqlite3* connection);

} // namespace db
} // namespace Kelvra
