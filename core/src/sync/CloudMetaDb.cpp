/*
 * Stores the sync settings of one vault as key and value texts in a single SQLite table, over a
 * connection shared with other users. The constructor creates the table if needed; a failure there
 * is only logged, and reads then fall back to their defaults while writes return false. Integers
 * pass through the string methods, so both kinds share one set of keys.
 */
#include "sync/CloudMetaDb.h"

#include "db/Statement.h"
#include "utils/FormatString.h"
#include "utils/Log.h"

#include <cerrno>
#include <cstdlib>

namespace Kelvra {

namespace {

constexpr const char* kTag = "CloudMetaDb";
constexpr const char* kTable = "main";
constexpr const char* kKey = "key";
constexpr const char* kValue = "value";

} // namespace

CloudMetaDb::CloudMetaDb(std::shared_ptr<sqlite3> connection) : connection_(std::move(connection)) { createTable(); }

CloudMetaDb::~CloudMetaDb() { KLOG(LogDebug, kTag) << "Kelvra::CloudMetaDb::~CloudMetaDb"; }

bool CloudMetaDb::createTable()
{
    const std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + kTable +
                            "(ID INTEGER PRIMARY KEY AUTOINCREMENT," + kKey + " TEXT UNIQUE NOT NULL," + kValue +
                            " TEXT);";
    std::string error;
    if (db::exec(connection_.get(), sql, &error))
        return true;
    KLOG(LogDebug, kTag) << "Error creating sync settings table." << error;
    return false;
}

// A failed query and an absent key both give the default, so the caller cannot tell them apart.
std::string CloudMetaDb::getString(const std::string& key, const std::string& defaultValue)
{
    db::Statement select(connection_.get(), formatString("select %s from %s where %s=?", kValue, kTable, kKey));
    if (!select) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getting sync settings from database."
                             << select.errorText();
        return defaultValue;
    }
    select.bind(1, key);
    if (select.step() != db::Statement::Step::Row)
        return defaultValue;
    return select.text(0);
}

int64_t CloudMetaDb::getInt(const std::string& key, int64_t defaultValue)
{
    // The default takes part as text, so an absent key parses back to it. "42" gives 42 and "42x"
    // also gives 42, while "" or a number beyond the range of long long gives the default.
    const std::string text = getString(key, std::to_string(defaultValue));
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE)
        return defaultValue;
    return static_cast<int64_t>(value);
}

bool CloudMetaDb::setString(const std::string& key, const std::string& value)
{
    // The lookup only chooses between update and insert. If it cannot be prepared, an insert is
    // tried, and for an existing key the UNIQUE constraint rejects it rather than adding a second
    // row.
    bool exists = false;
    {
        db::Statement select(connection_.get(), formatString("select %s from %s where %s=?", kValue, kTable, kKey));
        if (select) {
            select.bind(1, key);
            while (select.step() == db::Statement::Step::Row)
                exists = true;
        }
    }
    // Both statements take the value as the first parameter and the key as the second, so the
    // binds below fit either; keep that order when changing one.
    const std::string sql = exists ? formatString("update %s set %s=? where %s=?", kTable, kValue, kKey)
                                   : formatString("INSERT INTO %s(%s,%s) VALUES(?,?);", kTable, kValue, kKey);
    db::Statement write(connection_.get(), sql);
    if (!write) {
        KLOG(LogDebug, kTag) << "Error while preparing query of adding/updating sync meta string to database."
                             << write.errorText();
        return false;
    }
    write.bind(1, value);
    write.bind(2, key);
    if (write.run())
        return true;
    KLOG(LogDebug, kTag) << "Error executing query of adding/updating sync meta string." << write.errorText();
    return false;
}

bool CloudMetaDb::setInt(const std::string& key, int64_t value) { return setString(key, std::to_string(value)); }

bool CloudMetaDb::clear()
{
    std::string error;
    // Removes the rows but keeps the table, so later writes still work.
    if (db::exec(connection_.get(), formatString("delete from %s", kTable), &error))
        return true;
    KLOG(LogDebug, kTag) << "Error deleting all rows from sync settings table." << error;
    return false;
}

} // namespace Kelvra
