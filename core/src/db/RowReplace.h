#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace Kelvra {
namespace db {

// One column of a row to write; the key columns make up the table's unique key.
struct RowColumn {
    const char* name;
    std::variant<std::string, int64_t> value;
    bool key = false;
};

// What "REPLACE INTO" does for a table with one unique key, without its
// statement journal: inside a transaction REPLACE journals every page it
// touches (it may delete rows), and a keyed connection encrypts each of them.
// The row is inserted; when its key is taken, that row is deleted and the row
// inserted in one savepoint. False, with nothing changed, when a statement
// fails; a row that breaks another unique constraint is refused, where
// REPLACE would delete that row too.
bool replaceRow(sqlite3* connection, const std::string& table, const std::vector<RowColumn>& row);

} // namespace db
} // namespace Kelvra
