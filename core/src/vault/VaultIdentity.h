#pragma once

#include "db/KeyedConnection.h"

#include <string>

struct sqlite3;

namespace Kelvra {

namespace SecureMemory {
struct ByteArray;
}

constexpr int kVaultDatabaseVersion = 6;
constexpr const char* kVaultSignature = "TarnovaDb";

// OpenResult 0 to 4 from the Identity row of a keyed connection.
int checkVaultIdentity(sqlite3* connection);

// Opens another vault file with a raw key, checks its identity and closes it.
int validateVaultFile(const std::string& path, const SecureMemory::ByteArray& rawKey);

} // namespace Kelvra
