/*
 * Turns date text into epoch seconds, asking libcurl's date parser first and trying two ISO 8601
 * layouts on the first word when that fails.
 */
#include "utils/IsoTimestamp.h"

#include <curl/curl.h>
#include <date/date.h>

#include <chrono>
#include <sstream>

namespace Kelvra {
namespace {

// Leaves `milliseconds` untouched unless the whole format matched.
bool parseWord(const std::string& word, const char* format, std::int64_t& milliseconds)
{
    std::istringstream in(word);
    date::sys_time<std::chrono::milliseconds> point;
    in >> date::parse(format, point);
    if (in.fail())
        return false;
    milliseconds = point.time_since_epoch().count();
    return true;
}

} // namespace

std::int64_t parseIsoTimestamp(const std::string& text)
{
    const time_t byLibrary = curl_getdate(text.c_str(), nullptr);
    if (byLibrary != -1)
        return static_cast<std::int64_t>(byLibrary);

    std::istringstream words(text);
    std::string word;
    words >> word;
    std::int64_t ms = 0;
    // With an offset the result is UTC: 10:20:30+01:00 counts as 09:20:30. The division then drops
    // the fraction, so 1614853230250 ms gives 1614853230.
    if (parseWord(word, "%FT%TZ", ms) || parseWord(word, "%FT%T%Ez", ms))
        return ms / 1000;
    return 0;
}

} // namespace Kelvra
