/*
 * Reads and inserts single rows of the versions table through prepared statements, and reports
 * failures in the returned value.
 */
#include "db/VersionFlags.h"

#include "db/Statement.h"

namespace Kelvra::db {

VersionFlagRead readVersionFlag(sqlite3* connection, const std::string& key)
{
    VersionFlagRead read;
    Statement s(connection, "SELECT verison_value from versions where verison_key=?");
    if (!s || !s.bind(1, key)) {
        read.failed = true;
        read.error = errorText(connection);
        return read;
    }
    // No row leaves value empty while failed stays false, which sets it apart from a statement
    // that could not be prepared or bound.
    if (s.step() == Statement::Step::Row)
        read.value = s.integer(0);
    return read;
}

VersionFlagWrite writeVersionFlag(sqlite3* connection, const std::string& key, int32_t value)
{
    // A plain INSERT: it does not update a row already present for the key.
    Statement s(connection, "INSERT INTO versions(verison_key,verison_value) VALUES(?,?);");
    if (!s)
        return VersionFlagWrite::PrepareFailed;
    if (!s.bind(1, key) || !s.bind(2, value) || !s.run())
        return VersionFlagWrite::RunFailed;
    return VersionFlagWrite::Written;
}

} // namespace Kelvra::db
