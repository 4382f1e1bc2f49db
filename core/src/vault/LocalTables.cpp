/*
 * Replaces this device's own rows in a database copy with those of the live database.
 * copyLocalTables opens one transaction on the copy and runs copyRows for each entry of
 * kLocalRows. Each run compares the two tables' columns, deletes the copy's matching rows and then
 * moves the live ones across value by value. The live side is only read, and the first table that
 * fails ends the work before the commit.
 */
#include "vault/LocalTables.h"

#include "db/Statement.h"
#include "db/Transaction.h"
#include "utils/Log.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

namespace {

constexpr const char* kTag = "LocalTables";

// The table and the rows of it that belong to this device. The sync credentials in vault_info
// are the merge's own: it writes them into the copy it installs, under a row id of its own, so
// the rows kept beside them take new ids.
struct LocalRows {
    const char* table;
    // Used after "where" in both the delete on the copy and the select on the live side, so the
    // rows removed and the rows brought in follow one rule. "1" takes the whole table.
    const char* condition;
    // When clear, ID is taken out of the column list and the insert leaves it to the copy's table.
    bool keepIds;
};

constexpr LocalRows kLocalRows[] = {
    {"password_history", "1", true},
    {"preferences", "1", true},
    {"vault_info", "vault_uuid<>'sync'", false},
};

struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using RawStatement = std::unique_ptr<sqlite3_stmt, Finalizer>;

RawStatement prepare(sqlite3* connection, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return RawStatement(statement);
}

std::vector<std::string> columnsOf(sqlite3* connection, const std::string& table)
{
    std::vector<std::string> columns;
    // The names are this file's own constants.
    db::Statement s(connection, "PRAGMA table_info(\"" + table + "\")");
    if (!s)
        return columns;
    while (s.step() == db::Statement::Step::Row)
        columns.push_back(s.text(1));
    // Names come in table order. A table that does not exist gives no rows and so an empty list,
    // which copyRows treats as a failure.
    return columns;
}

bool hasTable(sqlite3* connection, const char* table)
{
    db::Statement s(connection, "select 1 from sqlite_master where type='table' and name=?");
    return s && s.bind(1, std::string(table)) && s.step() == db::Statement::Step::Row;
}

bool copyRows(sqlite3* live, sqlite3* copy, const LocalRows& rows)
{
    // A table not found on the live side counts as done, and the copy's rows stay untouched.
    if (!hasTable(live, rows.table))
        return true;
    std::vector<std::string> columns = columnsOf(live, rows.table);
    // The comparison covers names and their order, so a table of another shape is refused before
    // anything is deleted.
    if (columns.empty() || columnsOf(copy, rows.table) != columns)
        return false;
    if (!rows.keepIds)
        columns.erase(std::remove(columns.begin(), columns.end(), std::string("ID")), columns.end());
    std::string names;
    std::string marks;
    // For columns a and b this builds "a","b" and ?,? so that names and marks stay in step.
    for (const auto& column : columns) {
        names += (names.empty() ? "\"" : ",\"") + column + "\"";
        marks += marks.empty() ? "?" : ",?";
    }
    const std::string where = std::string(" where ") + rows.condition;
    if (!db::exec(copy, std::string("delete from ") + rows.table + where))
        return false;
    RawStatement select = prepare(live, "select " + names + " from " + rows.table + where);
    RawStatement insert =
        prepare(copy, std::string("insert into ") + rows.table + "(" + names + ") values(" + marks + ")");
    if (!select || !insert)
        return false;
    const int count = static_cast<int>(columns.size());
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        // Result columns count from 0 and parameters from 1. Binding the value itself keeps its
        // type, nulls and blobs included.
        for (int i = 0; i < count; ++i)
            sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(select.get(), i));
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
            return false;
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(insert.get());
        sqlite3_clear_bindings(insert.get());
    }
    // The loop also ends on a read error; only SQLITE_DONE shows that every row was seen.
    return step == SQLITE_DONE;
}

} // namespace

bool copyLocalTables(sqlite3* live, sqlite3* copy)
{
    db::Transaction tx(copy);
    if (!tx.active())
        return false;
    for (const auto& rows : kLocalRows) {
        if (!copyRows(live, copy, rows)) {
            KLOG(LogDebug, kTag) << "the rows of" << rows.table << "cannot be kept:" << db::errorText(copy);
            return false;
        }
    }
    return tx.commit();
}

} // namespace Kelvra
