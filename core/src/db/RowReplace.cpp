/*
 * Writes a row by a plain insert and falls back to delete and insert when its key is taken. The
 * common case therefore costs one statement, and the transaction is opened only for the fallback.
 * Table and column names are joined into the SQL text, so they must come from the program itself,
 * while values are bound.
 */
#include "db/RowReplace.h"

#include "db/Statement.h"
#include "db/Transaction.h"

#include <sqlcipher/sqlite3.h>

namespace Kelvra {
namespace db {

namespace {

bool bindValue(Statement& s, int index, const std::variant<std::string, int64_t>& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return s.bind(index, *text);
    return s.bind(index, std::get<int64_t>(value));
}

// One-row statements that can fail only before they write need no statement journal.
bool insertRow(sqlite3* connection, const std::string& table, const std::vector<RowColumn>& row)
{
    std::string names;
    std::string marks;
    for (const auto& column : row) {
        // Names and marks grow together: columns a and b give "a,b" and "?,?".
        names += (names.empty() ? "" : ",") + std::string(column.name);
        marks += marks.empty() ? "?" : ",?";
    }
    Statement insert =
        Statement::cached(connection, "INSERT OR ABORT INTO " + table + " (" + names + ") VALUES (" + marks + ")");
    bool bound = static_cast<bool>(insert);
    // Columns count from 0 and parameters from 1, hence the added one.
    for (size_t i = 0; bound && i < row.size(); ++i)
        bound = bindValue(insert, static_cast<int>(i) + 1, row[i].value);
    return bound && insert.step() == Statement::Step::Done;
}

// Deletes by the key columns alone. It succeeds even when no row matched, as the statement still
// runs to its end.
bool deleteKey(sqlite3* connection, const std::string& table, const std::vector<RowColumn>& row)
{
    std::string where;
    for (const auto& column : row)
        if (column.key)
            where += (where.empty() ? "" : " AND ") + std::string(column.name) + "=?";
    // Without a key column the condition would be empty, so the delete is refused before any SQL
    // is prepared.
    if (where.empty())
        return false;
    Statement remove = Statement::cached(connection, "DELETE FROM " + table + " WHERE " + where);
    bool bound = static_cast<bool>(remove);
    // The position advances for key columns only: keys in columns 0 and 3 bind to parameters 1 and
    // 2.
    int index = 1;
    for (const auto& column : row)
        if (bound && column.key)
            bound = bindValue(remove, index++, column.value);
    return bound && remove.run();
}

} // namespace

bool replaceRow(sqlite3* connection, const std::string& table, const std::vector<RowColumn>& row)
{
    if (insertRow(connection, table, row))
        return true;
    // Only a taken key is replaced; any other failure is REPLACE's failure too.
    const int code = sqlite3_extended_errcode(connection);
    // The extended code tells a taken key from other constraint failures such as NOT NULL. It is
    // read before the transaction starts, because further calls on the connection overwrite it.
    if (code != SQLITE_CONSTRAINT_UNIQUE && code != SQLITE_CONSTRAINT_PRIMARYKEY)
        return false;
    Transaction both(connection);
    // The chain stops at the first failure, so commit is reached only after both the delete and
    // the second insert worked.
    return both.active() && deleteKey(connection, table, row) && insertRow(connection, table, row) && both.commit();
}

} // namespace db
} // namespace Kelvra
