/*
 * Holds the queries that readers of former-generation files share: uuid lists, the child folders
 * of one parent, the newest card time and the integrity check. They run on the connection that a
 * derived reader has opened, and derived readers pass their own SQL or table name to the two read
 * helpers. A list query that cannot be prepared is logged and comes back empty, so a caller cannot
 * tell it from a table without rows.
 */
#include "legacy/Keychain.h"

#include "db/Statement.h"
#include "utils/Clock.h"
#include "utils/Log.h"
#include "utils/Uuid.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>

namespace Kelvra {

Keychain::~Keychain() = default;

// A non-null `parameter` fills the first placeholder of the SQL. Reading ends at the first step
// that is not a row, so an error midway returns the uuids gathered up to then.
std::vector<std::string> Keychain::readUuids(const char* tag, const std::string& sql, const std::string* parameter,
                                             bool skipEmpty, const char* prepareError)
{
    std::vector<std::string> uuids;
    db::Statement s(connection_.get(), sql);
    if (!s) {
        KLOG(LogDebug, tag) << prepareError << s.errorText();
        return uuids;
    }
    if (parameter)
        s.bind(1, *parameter);
    while (s.step() == db::Statement::Step::Row) {
        std::string uuid = s.text(0);
        if (skipEmpty && uuid.empty())
            continue;
        uuids.push_back(std::move(uuid));
    }
    return uuids;
}

std::vector<std::string> Keychain::getCardUuids()
{
    return readUuids(logTag_, "SELECT UUID FROM Cards where Trashed=0", nullptr, true,
                     "Error while preparing query of getting old cards data from database.");
}

std::vector<std::string> Keychain::getFavoriteUuids()
{
    return readUuids(logTag_, "select CardUUID from Favorites where Trashed=0", nullptr, true,
                     "Error while preparing query of getting favorite uuids from database.");
}

// The table name is joined into the SQL because SQLite binds values, not identifiers; it must come
// from code, not from file content. Both forms of the condition keep one placeholder, so the same
// bind serves them.
std::vector<std::unique_ptr<LegacyFolder>> Keychain::readChildFolders(const char* tag, const std::string& table,
                                                                      const std::string& parentUuid)
{
    std::vector<std::unique_ptr<LegacyFolder>> folders;
    // Top-level folders carry an empty (or, in some files, a NULL) parent.
    const std::string sql =
        "select UUID,Title,IconID,UpdateTime from " + table +
        (parentUuid.empty() ? " where (Parent=? or Parent is null) and Trashed=0" : " where Parent=? and Trashed=0");
    db::Statement s(connection_.get(), sql);
    if (!s) {
        KLOG(LogDebug, tag) << "Error while preparing query of get child folders from database." << s.errorText();
        return folders;
    }
    s.bind(1, parentUuid);
    while (s.step() == db::Statement::Step::Row) {
        auto folder = std::make_unique<LegacyFolder>();
        folder->uuid = s.text(0);
        folder->title = s.text(1);
        folder->icon = std::to_string(s.integer(2));
        // Takes the parent asked for, not a column: a row with a NULL parent comes back with an
        // empty one.
        folder->parentUuid = parentUuid;
        folder->updatedAt = s.integer(3);
        folders.push_back(std::move(folder));
    }
    return folders;
}

std::vector<std::unique_ptr<LegacyAttachment>> Keychain::getAttachments() { return {}; }

std::vector<std::unique_ptr<PasswordHistoryRecord>> Keychain::getPasswordHistory() { return {}; }

std::int64_t Keychain::getLastUpdateTime()
{
    std::int64_t time = currentTimeSeconds();
    db::Statement s(connection_.get(), "select MAX(UpdateTime) from Cards");
    if (!s) {
        KLOG(LogDebug, "Zezezado5") << "Error while preparing query of get history_password from database."
                                    << s.errorText();
        return time;
    }
    // MAX yields a row even for a table without cards, so the current time is returned only when
    // preparing or stepping fails.
    if (s.step() == db::Statement::Step::Row)
        time = s.integer64(0);
    return time;
}

int Keychain::checkIntegrity()
{
    if (!opened_ || !connection_)
        return 0;
    int verdict = 0;
    db::Statement s(connection_.get(), "PRAGMA integrity_check;");
    if (!s)
        return -1;
    db::Statement::Step step;
    while ((step = s.step()) == db::Statement::Step::Row) {
        if (s.isNull(0))
            continue;
        // A single "ok" row gives 1 and a row describing a problem gives -1; without a non-null
        // row the verdict stays 0, not run.
        verdict = s.text(0).rfind("ok", 0) == 0 ? 1 : -1;
    }
    // A check that cannot finish has met damage of its own.
    return step == db::Statement::Step::Error ? -1 : verdict;
}

int Keychain::close()
{
    // Cleared first, so a later checkIntegrity answers 0 instead of using the closed connection.
    opened_ = false;
    return db::closeConnection(connection_);
}

} // namespace Kelvra
