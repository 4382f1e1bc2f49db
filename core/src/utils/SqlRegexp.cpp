#include "utils/SqlRegexp.h"

#include <sqlcipher/sqlite3.h>

#include <QString>

#include <string>

namespace Kelvra {
namespace {

QString argumentText(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!text)
        return QString();
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

bool isAscii(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The pattern as the function compares it, made once per statement. An ASCII
// pattern against an ASCII value needs no conversion: case folding of ASCII
// letters is the ASCII lower case, and no other ASCII character folds. Any
// other pair goes through QString, where characters outside ASCII may fold
// onto ASCII ones (the Kelvin sign onto "k").
struct Pattern {
    QString text;
    std::string asciiLower;
    bool ascii = false;
};

Pattern patternOf(sqlite3_value* value)
{
    Pattern pattern;
    pattern.text = argumentText(value);
    const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const size_t length = raw ? static_cast<size_t>(sqlite3_value_bytes(value)) : 0;
    pattern.ascii = raw && isAscii(raw, length);
    if (pattern.ascii) {
        pattern.asciiLower.assign(raw, length);
        for (char& c : pattern.asciiLower)
            c = lowerAscii(c);
    }
    return pattern;
}

void deletePattern(void* pattern) { delete static_cast<Pattern*>(pattern); }

bool containsAsciiFolded(const char* text, size_t length, const std::string& lowerPattern)
{
    const size_t n = lowerPattern.size();
    if (n == 0)
        return true;
    if (length < n)
        return false;
    const char first = lowerPattern[0];
    const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
    const size_t last = length - n;
    for (size_t i = 0; i <= last; ++i) {
        const char c = text[i];
        if (c != first && c != firstUpper)
            continue;
        size_t k = 1;
        while (k < n && lowerAscii(text[i + k]) == lowerPattern[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

bool matches(const Pattern& pattern, sqlite3_value* value)
{
    const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (raw && pattern.ascii) {
        const size_t length = static_cast<size_t>(sqlite3_value_bytes(value));
        if (isAscii(raw, length))
            return containsAsciiFolded(raw, length, pattern.asciiLower);
    }
    return argumentText(value).contains(pattern.text, Qt::CaseInsensitive);
}

void regexpFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 2) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The pattern is usually a bound constant: prepare it once per statement, not once per row.
    auto* pattern = static_cast<Pattern*>(sqlite3_get_auxdata(context, 0));
    if (!pattern) {
        sqlite3_set_auxdata(context, 0, new Pattern(patternOf(argv[0])), &deletePattern);
        // SQLite may have dropped it at once (pattern not constant); read it back before use.
        pattern = static_cast<Pattern*>(sqlite3_get_auxdata(context, 0));
    }
    const bool found = pattern ? matches(*pattern, argv[1]) : matches(patternOf(argv[0]), argv[1]);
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
