/*
 * Converts between epoch seconds and calendar text. parseRfc3339 checks fixed character positions,
 * then ranges, then the fraction and zone, and computes the day count arithmetically, so its
 * result does not depend on the local time zone. The functions with "local" in their names go
 * through localtime_r and do depend on it.
 */
#include "utils/TimeText.h"

#include <ctime>

namespace ImportHelper {

namespace {

// Reads exactly count digits. On failure value may be untouched or hold a partial number, so it
// may be used only after a true result.
bool digits(std::string_view text, size_t at, size_t count, int& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, as it indexes the table; parseRfc3339 tests the month before it calls
// this.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, so that a leap day falls at the end of its year; January and
    // February belong to the year before.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 is the number of days in 400 years, and 719468 moves day zero to the epoch.
    // 1970-01-01 has era 4 and dayOfEra 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

} // namespace

std::optional<int64_t> parseRfc3339(std::string_view text)
{
    int year, month, day, hour, minute, second;
    // The shortest accepted text has 20 characters, 19 for date and time plus "Z". The length test
    // comes before the direct indexing, which would otherwise run past the end.
    if (!digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2, month) ||
        text[7] != '-' || !digits(text, 8, 2, day) || text[10] != 'T' || !digits(text, 11, 2, hour) ||
        text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second))
        return std::nullopt;
    // A leap second written as 60 is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    size_t at = 19;
    if (text[at] == '.' || text[at] == ',') {
        const size_t start = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == start)
            return std::nullopt;
    }
    int64_t offset = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int offsetHours, offsetMinutes;
        if (!digits(text, at + 1, 2, offsetHours) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !digits(text, at + 4, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offset = (offsetHours * 3600 + offsetMinutes * 60) * (text[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    const int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The offset is subtracted because the text gives local time: 01:00:00+01:00 is 3600 - 3600,
    // the same moment as 00:00:00Z.
    return days * 86400 + hour * 3600 + minute * 60 + second - offset;
}

int64_t localUtcOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return 0;
    return local.tm_gmtoff;
}

std::optional<std::string> localDayMonthYear(int64_t seconds)
{
    const auto time = static_cast<std::time_t>(seconds);
    // The round trip detects a value that does not fit where time_t is narrower than 64 bits.
    if (static_cast<int64_t>(time) != seconds)
        return std::nullopt;
    std::tm local{};
    if (!localtime_r(&time, &local))
        return std::nullopt;
    // tm_mon counts from 0 and tm_year from 1900; widening the year first keeps the addition from
    // overflowing int.
    return std::to_string(local.tm_mday) + "/" + std::to_string(local.tm_mon + 1) + "/" +
           std::to_string(static_cast<int64_t>(local.tm_year) + 1900);
}

int64_t nowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

} // namespace ImportHelper
