/*
 * Applies a raw key to an open SQLCipher connection and proves that it can read the file. The
 * order is fixed: key, compatibility setting, then a first read. Each failure is logged and ends
 * in false, with the connection left open for the caller to deal with.
 */
#include "db/KeyedConnection.h"

#include "db/Statement.h"
#include "utils/Crypto.h"
#include "utils/Log.h"
#include "utils/SecureMemory.h"

#include <sqlcipher/sqlite3.h>

#include <string>

namespace Kelvra {

namespace {
constexpr const char* kTag = "VAULT";
}

bool keyVaultConnection(sqlite3* connection, const SecureMemory::ByteArray& rawKey)
{
    if (!connection || rawKey.empty() || rawKey.length != Crypto::kRawKeyLength) {
        KLOG(LogDebug, kTag) << "error in opening sqlcipher database:"
                             << "the raw key is missing or malformed";
        return false;
    }
    // Success here does not show that the key is right, as nothing has been decrypted yet.
    const int rc = sqlite3_key(connection, rawKey.data, rawKey.length);
    if (rc != SQLITE_OK) {
        KLOG(LogDebug, kTag) << "error in opening sqlcipher database:" << sqlite3_errstr(rc);
        return false;
    }
    std::string error;
    // The setting must follow the key and come before the first page is read, since it decides how
    // pages are decrypted.
    if (!db::exec(connection, "PRAGMA cipher_compatibility = 3;", &error)) {
        KLOG(LogDebug, kTag) << "error in Operating in compatiblity mode. Error: " << db::errorText(connection)
                             << error;
        return false;
    }
    KLOG(LogDebug, kTag) << "Operating in compatiblity mode. Is error: " << db::errorText(connection) << error;
    // Counting the schema rows forces a read of the file, which fails when the key or the settings
    // do not fit.
    if (!db::exec(connection, "SELECT count(*) FROM sqlite_master;", &error)) {
        KLOG(LogDebug, kTag) << "error in executing master query from sqlcipher database:" << db::errorText(connection)
                             << error;
        return false;
    }
    return true;
}

} // namespace Kelvra
