/*
 * Cuts text into pieces and reads integers, turning unusable numbers into 0.
 */
#include "utils/StringUtils.h"

#include "utils/Log.h"

#include <cerrno>
#include <cstdlib>

namespace Kelvra {
namespace StringUtils {

std::vector<std::string> split(const std::string& text, char delimiter, int maxPieces)
{
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    int count = 0;
    // With limit 1, "a,b,c" gives "a" and then "b,c". With limit 2, "a,b" reaches the end of the
    // text, so exhausted stops an extra empty piece. Limit 0 skips the loop and returns the whole
    // text as one piece.
    bool exhausted = false;
    while ((maxPieces < 0 || count < maxPieces) && pos < text.size()) {
        const std::size_t found = text.find(delimiter, pos);
        if (found == std::string::npos) {
            pieces.push_back(text.substr(pos));
            pos = text.size();
            exhausted = true;
        } else {
            pieces.push_back(text.substr(pos, found - pos));
            pos = found + 1;
        }
        ++count;
    }
    // The limit was reached while the text still had a delimiter-terminated piece read:
    // whatever follows (possibly nothing) is the last piece.
    if (maxPieces >= 0 && count == maxPieces && !exhausted)
        pieces.push_back(text.substr(pos));
    return pieces;
}

int64_t stringToLong(const std::string& text)
{
    if (text.empty())
        return 0;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // make a good number look out of range.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    const char* failure = nullptr;
    if (end == begin)
        failure = "invalid stoll argument";
    else if (errno == ERANGE)
        failure = "stoll argument out of range";
    if (failure) {
        KLOG(LogDebug, "StringUtils::stringToLong") << failure;
        return 0;
    }
    return static_cast<int64_t>(value);
}

} // namespace StringUtils
} // namespace Kelvra
