/*
 * Two tests for damage to a vault database. The first looks at the raw bytes of the file and needs
 * no key, the second asks SQLite and needs a connection that is already keyed; both hand back a
 * text for the first problem they meet.
 */
#include "vault/VaultDamage.h"

#include "db/Statement.h"
#include "utils/Utility.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <fstream>

namespace Kelvra {

namespace {

// Page size of the database format the vaults use; a file always ends on a page.
constexpr std::streamoff kPageSize = 1024;
constexpr std::streamsize kSaltLength = 16;

} // namespace

std::string damageOfDatabaseFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return "the file cannot be read";
    // The stream was opened at its end, so tellg gives the size. A file of 1536 bytes passes the
    // one-page test but leaves 512 over and is refused below.
    const std::streamoff size = in.tellg();
    if (size < kPageSize)
        return "the file is shorter than one page";
    if (size % kPageSize != 0)
        return "the file ends inside a page";
    char salt[kSaltLength] = {};
    in.seekg(0);
    if (!in.read(salt, kSaltLength))
        return "the file cannot be read";
    if (std::all_of(salt, salt + kSaltLength, [](char c) { return c == 0; }))
        return "the file's salt is zeroed";
    if (Utility::isPlainSQLiteFile(path))
        return "an unencrypted database is never a vault";
    return {};
}

bool passesQuickCheck(sqlite3* connection, std::string* detail)
{
    db::Statement check(connection, "PRAGMA quick_check(1);");
    if (!check) {
        *detail = db::errorText(connection);
        return false;
    }
    if (check.step() != db::Statement::Step::Row) {
        *detail = db::errorText(connection);
        return false;
    }
    const std::string answer = check.text(0);
    if (answer == "ok")
        return true;
    *detail = answer;
    return false;
}

} // namespace Kelvra
