/*
 * Reads and writes two tables of the secure settings database: pairing credentials with one row
 * per username, and verdicts on browser programs with one row per path. Operations hand a callback
 * to SecureSettings::withConnection, which supplies the sqlite3 handle; the callback runs createOn
 * first, then prepares, binds and steps a db::Statement. Readers fill a local captured by
 * reference, so a failure before the first row leaves its empty or zero default as the result.
 * Verdicts share one status number, which addAllowBrowserResponse sets to 1 and addFailBrowser
 * lowers by one per refusal.
 */
#include "extension/BrowserSRPStore.h"

#include "db/Statement.h"
#include "settings/SecureSettings.h"
#include "utils/Log.h"

namespace Kelvra {

namespace {

constexpr const char* kTag = "BrowserSRPStore";
// The conflict clause turns a second insert for a username into a replacement: SQLite deletes the
// old row and adds the new one, so addSRPAuth needs no update statement.
constexpr const char* kCreatePaired =
    "CREATE TABLE IF NOT EXISTS srpauth_new (ID INTEGER PRIMARY KEY AUTOINCREMENT,username TEXT,salt TEXT,"
    "verifier TEXT,info TEXT,UNIQUE(username) ON CONFLICT REPLACE);";
// The same replacement rule by path lets addAllowBrowserResponse overwrite a refusal count with a
// plain insert.
constexpr const char* kCreateBrowser =
    "CREATE TABLE IF NOT EXISTS browser (ID INTEGER PRIMARY KEY AUTOINCREMENT,path TEXT UNIQUE NOT NULL,info TEXT,"
    "status INTEGER,UNIQUE(path) ON CONFLICT REPLACE);";

// Can be repeated before each operation, since IF NOT EXISTS leaves present tables untouched. It
// stops at the first failure, so false can mean that one table exists and the other does not.
bool createOn(sqlite3* db)
{
    for (const char* sql : {kCreatePaired, kCreateBrowser}) {
        db::Statement s(db, sql);
        if (!s || !s.run()) {
            KLOG(LogDebug, kTag) << "create table failed" << db::errorText(db);
            return false;
        }
    }
    return true;
}

// One statement with an optional text parameter, run once; the tables are
// made first, since the database may predate them.
bool runOnce(const char* sql, const std::string* text)
{
    // A null text skips the bind, for SQL without a placeholder. Deleting a row that is not there
    // succeeds in SQLite, so true does not tell that something was removed.
    const bool ok = SecureSettings::instance().withConnection([&](sqlite3* db) {
        if (!createOn(db))
            return false;
        db::Statement s(db, sql);
        return s && (!text || s.bind(1, *text)) && s.run();
    });
    if (!ok) {
        // The SQL is logged with its ? still in place, so the bound username or path stays out of
        // this line.
        KLOG(LogDebug, kTag) << "not opened or failed:" << sql;
    }
    return ok;
}

} // namespace

BrowserSRPStore& BrowserSRPStore::instance()
{
    static BrowserSRPStore store;
    return store;
}

bool BrowserSRPStore::createTables() { return SecureSettings::instance().withConnection(createOn); }

bool BrowserSRPStore::removeUser(const std::string& username)
{
    return runOnce("delete from srpauth_new where username=?;", &username);
}

bool BrowserSRPStore::removeAllUsers() { return runOnce("delete from srpauth_new;", nullptr); }

// Drops the verdict whatever its status, a granted permission included. The path then counts as 0
// and its next refusal is stored as -1.
bool BrowserSRPStore::clearBrowser(const std::string& path)
{
    return runOnce("delete from browser where path=?;", &path);
}

std::vector<BrowserSRPStore::PairedBrowser> BrowserSRPStore::getPairedBrowsers()
{
    std::vector<PairedBrowser> list;
    SecureSettings::instance().withConnection([&](sqlite3* db) {
        if (!createOn(db))
            return false;
        db::Statement s(db, "select username,info from srpauth_new");
        // A statement that failed to prepare skips the loop and leaves the list empty. The column
        // numbers follow the select list.
        while (s && s.step() == db::Statement::Step::Row)
            list.push_back({s.text(0), s.text(1)});
        return true;
    });
    return list;
}

std::vector<BrowserSRPStore::FailedBrowser> BrowserSRPStore::getFailedBrowsers()
{
    std::vector<FailedBrowser> list;
    SecureSettings::instance().withConnection([&](sqlite3* db) {
        if (!createOn(db))
            return false;
        // A path at 0, allowed once and then refused once, is missing here as well as from
        // getAllowedBrowsers.
        db::Statement s(db, "select status,info from browser where status<0");
        while (s && s.step() == db::Statement::Step::Row)
            list.push_back({s.integer(0), s.text(1)});
        return true;
    });
    return list;
}

// Existence is judged by the salt: a row with an empty salt counts as no user.
bool BrowserSRPStore::hasUser(const std::string& username) { return !getSalt(username).empty(); }

std::string BrowserSRPStore::getSalt(const std::string& username)
{
    std::string salt;
    if (username.empty())
        return salt;
    SecureSettings::instance().withConnection([&](sqlite3* db) {
        if (!createOn(db))
            return false;
        db::Statement s(db, "select salt from srpauth_new where username=?");
        if (!s || !s.bind(1, username)) {
            KLOG(LogDebug, kTag) << "Error while preparing query of get salt from database." << db::errorText(db);
            return false;
        }
        // UNIQUE(username) leaves at most one row, so the loop assigns at most once.
        while (s.step() == db::Statement::Step::Row)
            salt = s.text(0);
        return true;
    });
    return salt;
}

std::shared_ptr<SecureString> BrowserSRPStore::getVerifier(const std::string& username)
{
    std::shared_ptr<SecureString> verifier;
    if (username.empty())
        return verifier;
    SecureSettings::instance().withConnection([&](sqlite3* db) {
        if (!createOn(db))
            return false;
        db::Statement s(db, "select verifier from srpauth_new where username=?");
        if (!s || !s.bind(1, username)) {
            KLOG(LogDebug, kTag) << "Error while preparing query of get verifier from database." << db::errorText(db);
            return false;
        }
        while (s.step() == db::Statement::Step::Row)
            verifier = makeSharedSecureString(s.text(0).c_str());
        return true;
    });
    return verifier;
}

bool BrowserSRPStore::addSRPAuth(const std::string& username, const std::string& salt,
                                 const std::shared_ptr<SecureString>& verifier, const std::string& info)
{
    // Checked up front because the bind below dereferences the pointer.
    if (!verifier)
        return false;
    return SecureSettings::instance().withConnection([&](sqlite3* db) {
        if (!createOn(db))
            return false;
        // For a username already present this replaces the whole row, so an old salt cannot stay
        // beside a new verifier.
        db::Statement s(db, "INSERT INTO srpauth_new(username,salt,verifier,info) VALUES(?,?,?,?);");
        // The verifier is bound from its own buffer by pointer and length, with no std::string
        // copy made here.
        if (!s || !s.bind(1, username) || !s.bind(2, salt) ||
            !s.bind(3, verifier->c_str(), static_cast<int>(verifier->size())) || !s.bind(4, info)) {
            KLOG(LogDebug, kTag) << "Error while preparing query of adding srpauth." << db::errorText(db);
            return false;
        }
        if (!s.run()) {
            KLOG(LogDebug, kTag) << "Error executing query of adding srp auth." << db::errorText(db);
            return false;
        }
        return true;
    });
}

namespace {

// Binds by position, so the SQL passed in must have its placeholders in the order first, second,
// status.
bool writeBrowserRow(sqlite3* db, const char* sql, const std::string& first, const std::string& second, int32_t status,
                     const char* what)
{
    db::Statement s(db, sql);
    if (!s || !s.bind(1, first) || !s.bind(2, second) || !s.bind(3, status)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of" << what << db::errorText(db);
        return false;
    }
    if (!s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of" << what << db::errorText(db);
        return false;
    }
    return true;
}

} // namespace

bool BrowserSRPStore::addAllowBrowserResponse(const std::string& info, const std::string& path)
{
    return SecureSettings::instance().withConnection([&](sqlite3* db) {
        // The path goes first to match the SQL, the reverse of this method's parameters. A path at
        // -3 becomes 1 and its count of refusals is gone.
        return createOn(db) && writeBrowserRow(db, "INSERT INTO browser(path,info,status) VALUES(?,?,?);", path, info,
                                               1, "addAllowBrowserResponse.");
    });
}

bool BrowserSRPStore::addFailBrowser(const std::string& info, const std::string& path)
{
    return SecureSettings::instance().withConnection([&](sqlite3* db) {
        if (!createOn(db))
            return false;
        // The present verdict is read first because the new status is derived from it; without a
        // row these stay false and 0.
        bool exists = false;
        int32_t status = 0;
        db::Statement q(db, "select status from browser where path=?");
        if (!q || !q.bind(1, path)) {
            KLOG(LogDebug, kTag) << "Error while preparing query of adding failed browser in database."
                                 << db::errorText(db);
        } else {
            while (q.step() == db::Statement::Step::Row) {
                exists = true;
                status = q.integer(0);
            }
        }
        // No row gives 0 - 1 = -1, the next refusal -2, then -3. An allowed path goes from 1 to 0,
        // which ends the permission without yet counting as a failure.
        const int32_t next = status - 1;
        db::Statement w(db, exists ? "update browser set info=?,status=? where path=?;"
                                   : "INSERT INTO browser(path,info,status) VALUES(?,?,?);");
        // The update has the path last, in its where clause, while the insert has it first, so the
        // bind order must follow the statement chosen above.
        const bool bound = exists ? (w && w.bind(1, info) && w.bind(2, next) && w.bind(3, path))
                                  : (w && w.bind(1, path) && w.bind(2, info) && w.bind(3, next));
        if (!bound) {
            KLOG(LogDebug, kTag) << "Error while preparing query of addFailBrowser." << db::errorText(db);
            return false;
        }
        if (!w.run()) {
            KLOG(LogDebug, kTag) << "Error executing query of addFailBrowser." << db::errorText(db);
            return false;
        }
        return true;
    });
}

std::vector<std::string> BrowserSRPStore::getAllowedBrowsers()
{
    std::vector<std::string> list;
    SecureSettings::instance().withConnection([&](sqlite3* db) {
        if (!createOn(db))
            return false;
        db::Statement s(db, "select info from browser where status=1");
        while (s && s.step() == db::Statement::Step::Row)
            list.push_back(s.text(0));
        return true;
    });
    return list;
}

// The count is negative: three refusals of a new path give -3, which ExtensionClient's test for
// less than -2 catches. A path that was allowed first needs four, by way of 0.
int32_t BrowserSRPStore::getFailtCountForBrowserPath(const std::string& path)
{
    int32_t count = 0;
    SecureSettings::instance().withConnection([&](sqlite3* db) {
        if (!createOn(db))
            return false;
        db::Statement s(db, "select status from browser where status < 0 and path=?");
        if (!s || !s.bind(1, path)) {
            KLOG(LogDebug, kTag) << "Error while preparing query of getting fail count for browser path from database."
                                 << db::errorText(db);
            return false;
        }
        while (s.step() == db::Statement::Step::Row)
            count = s.integer(0);
        return true;
    });
    return count;
}

} // namespace Kelvra
