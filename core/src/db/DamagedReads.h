#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace Kelvra {
namespace db {

// Reads of a watched connection (an open vault) that failed because its file
// is damaged: SQLITE_CORRUPT, or SQLITE_NOTADB from a page that fails its
// check. Counted per thread, so a command can tell that its own reads failed
// and answer an error instead of an empty list.
void watchConnection(sqlite3* connection, const std::string& label);
void unwatchConnection(sqlite3* connection);
uint64_t damagedReadCount();

// Notes a result code of a watched connection; the first damaged read of the
// process is logged once with the connection's label.
void noteResult(sqlite3* connection, int rc);
bool isDamageCode(int rc);

} // namespace db
} // namespace Kelvra
