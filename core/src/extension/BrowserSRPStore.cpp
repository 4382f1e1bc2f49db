#include "extension/BrowserSRPStore.h"

#include "db/Statement.h"
#include "settings/SecureSettings.h"
#include "utils/Log.h"

namespace Kelvra {

namespace {

constexpr const char* kTag = "BrowserSRPStore";
constexpr const char* kCreatePaired =
    "CREATE TABLE IF NOT EXISTS srpauth_new (ID INTEGER PRIMARY KEY AUTOINCREMENT,username TEXT,salt TEXT,"
    "verifier TEXT,info TEXT,UNIQUE(username) ON CONFLICT REPLACE);";
constexpr const char* kCreateBrowser =
    "CREATE TABLE IF NOT EXISTS browser (ID INTEGER PRIMARY KEY AUTOINCREMENT,path TEXT UNIQUE NOT NULL,info TEXT,"
    "status INTEGER,UNIQUE(path) ON CONFLICT REPLACE);";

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
    const bool ok = SecureSettings::instance().withConnection([&](sqlite3* db) {
        if (!createOn(db))
            return false;
        db::Statement s(db, sql);
        return s && (!text || s.bind(1, *text)) && s.run();
    });
    if (!ok) {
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
        db::Statement s(db, "select status,info from browser where status<0");
        while (s && s.step() == db::Statement::Step::Row)
            list.push_back({s.integer(0), s.text(1)});
        return true;
    });
    return list;
}

} // namespace Kelvra
