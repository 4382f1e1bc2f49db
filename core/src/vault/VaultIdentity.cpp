/*
 * Tells whether a database is a vault and how its version compares with the one supported here.
 * validateVaultFile works on a connection of its own: it turns away plain SQLite files, opens and
 * keys the file, then passes the connection to checkVaultIdentity, which reads the Identity row
 * and maps signature and version to an OpenResult.
 */
#include "vault/VaultIdentity.h"

#include "db/Connection.h"
#include "db/Statement.h"
#include "utils/Crypto.h"
#include "utils/Log.h"
#include "utils/SecureMemory.h"
#include "utils/Utility.h"
#include "vault/OpenResult.h"

#include <sqlcipher/sqlite3.h>

namespace Kelvra {

namespace {
constexpr const char* kTag = "VAULT";
}

int checkVaultIdentity(sqlite3* connection)
{
    db::Statement s(connection, "SELECT Version,Signature from Identity where ID=1");
    // With SQLCipher a wrong key shows when the first page is read, so this statement can fail for
    // a bad key as well as for a missing table; the schema query tells the two apart.
    if (!s) {
        // A readable database without an Identity table is not a vault; one that
        // cannot be read at all (a wrong key) is a failure.
        db::Statement schema(connection, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='Identity'");
        if (schema && schema.step() == db::Statement::Step::Row && schema.integer(0) == 0)
            return OpenResult::NotAVault;
        return OpenResult::Failed;
    }
    if (s.step() != db::Statement::Step::Row)
        return OpenResult::NotAVault;
    if (s.text(1) != kVaultSignature)
        return OpenResult::NotAVault;
    const int version = s.integer(0);
    if (version == kVaultDatabaseVersion)
        return OpenResult::Ready;
    // With a supported version of 6, a stored 5 gives OlderVersion and a stored 7 NewerVersion.
    return version < kVaultDatabaseVersion ? OpenResult::OlderVersion : OpenResult::NewerVersion;
}

int validateVaultFile(const std::string& path, const SecureMemory::ByteArray& rawKey)
{
    if (Utility::isPlainSQLiteFile(path)) {
        KLOG(LogDebug, kTag) << "error in opening sqlcipher database:"
                             << "an unencrypted database is never a vault" << path;
        return OpenResult::Failed;
    }
    std::string error;
    db::ConnectionPtr connection = db::openConnection(path, &error, false);
    if (!connection) {
        KLOG(LogDebug, kTag) << "error in opening sqlcipher database:" << error;
        return OpenResult::Failed;
    }
    if (!keyVaultConnection(connection.get(), rawKey))
        return OpenResult::Failed;
    return checkVaultIdentity(connection.get());
}

} // namespace Kelvra
