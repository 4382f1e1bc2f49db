#include "records/TemplatesManager.h"

#include "db/Statement.h"
#include "utils/Log.h"

namespace Kelvra {

TemplatesManager::TemplatesManager(sqlite3* connection) : connection_(connection) {}

bool TemplatesManager::createTables()
{
    // "cateogry_uuid" is the stored column name.
    const char* const statements[] = {
        "CREATE TABLE IF NOT EXISTS template(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT UNIQUE NOT NULL,title "
        "TEXT,cateogry_uuid TEXT,icon TEXT,field_json TEXT,updated_at INTEGER,deleted INTEGER,extra TEXT DEFAULT "
        "'');",
        "CREATE TABLE IF NOT EXISTS category(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT,title TEXT,icon "
        "TEXT,updated_at INTEGER,deleted INTEGER,extra TEXT DEFAULT '');",
    };
    bool ok = true;
    for (const char* sql : statements) {
        std::string error;
        if (!db::exec(connection_, sql, &error)) {
            KLOG(LogDebug, "TemplatesManager") << "Error creating template tables." << error;
            lastError_ = error;
            ok = false;
        }
    }
    return ok;
}

} // namespace Kelvra
