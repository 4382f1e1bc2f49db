#pragma once

#include <string>

struct sqlite3;

namespace Kelvra {

namespace SecureMemory {
struct ByteArray;
}

constexpr int kVaultDatabaseVersion = 6;
constexpr const char* kVaultSignature = "TarnovaDb";

// Keys an open connection with the 99-character raw key, selects the
// compatibility settings and probes the schema (where a wrong key shows).
// Refuses any key of another length: a refused or absent key would leave the
// file readable as plain SQLite.
bool keyVaultConnection(sqlite3* connection, const SecureMemory::ByteArray& rawKey);

// OpenResult 0 to 4 from the Identity row of a keyed connection.
int checkVaultIdentity(sqlite3* connection);

// Opens another vault file with a raw key, checks its identity and closes it.
int validateVaultFile(const std::string& path, const SecureMemory::ByteArray& rawKey);

} // namespace Kelvra
