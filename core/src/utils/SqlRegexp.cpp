#include "utils/SqlRegexp.h"

#include <sqlcipher/sqlite3.h>

#include <QString>

namespace Kelvra {
namespace {

QString argumentText(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!text)
        return QString();
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

void deletePattern(void* pattern) { delete static_cast<QString*>(pattern); }

void regexpFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 2) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The pattern is usually a bound constant: convert it once per statement, not once per row.
    auto* pattern = static_cast<QString*>(sqlite3_get_auxdata(context, 0));
    if (!pattern) {
        pattern = new QString(argumentText(argv[0]));
        sqlite3_set_auxdata(context, 0, pattern, &deletePattern);
        // SQLite may have dropped it at once (pattern not constant); read it back before use.
        pattern = static_cast<QString*>(sqlite3_get_auxdata(context, 0));
    }
    const QString patternNow = pattern ? *pattern : argumentText(argv[0]);
    const bool found = argumentText(argv[1]).contains(patternNow, Qt::CaseInsensitive);
    sqlite3_result_int(context, found ? 1 : 0);
}

} // namespace

bool registerRegexpFunction(sqlite3* db)
{
    if (!db)
        return false;
    return sqlite3_create_function_v2(db, "regexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &regexpFunction,
                                      nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace Kelvra
