#pragma once

struct sqlite3;

namespace Kelvra {

// Registers the SQL function regexp(pattern, text) on a connection, so that `X REGEXP Y`
// works in queries. Despite its name it is a literal, case-insensitive (Unicode) containment
// test: 1 when `text` contains `pattern`, else 0; NULL reads as the empty text, so an empty
// pattern matches everything. No regular expression is ever compiled from the pattern.
// Returns whether SQLite accepted the function.
bool registerRegexpFunction(sqlite3* db);

} // namespace Kelvra
