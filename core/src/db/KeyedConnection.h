#pragma once

struct sqlite3;

namespace Kelvra {

namespace SecureMemory {
struct ByteArray;
}

// Keys an open connection with the 99-character raw key, selects the
// compatibility settings and probes the schema (where a wrong key shows).
// Refuses any key of another length: a refused or absent key would leave the
// file readable as plain SQLite.
bool keyVaultConnection(sqlite3* connection, const SecureMemory::ByteArray& rawKey);

} // namespace Kelvra
