/*
 * String helpers that work on single bytes, without regard to locale or encoding. Most return a
 * new value, but truncateAtLast() and replaceFirst() edit their argument, and intersection() and
 * symmetricDifference() reorder both of theirs. Letter, digit and space tests cover ASCII only, so
 * the bytes of a multi-byte UTF-8 character belong to none of these classes.
 */
#include "utils/Utility.h"

#include <algorithm>
#include <iterator>

namespace Kelvra {
namespace Utility {
namespace {

// Character classes of the "C" locale, whatever locale the process runs in.
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The range from tab to carriage return also takes in newline, vertical tab and form feed.
bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Upper and lower case lie 32 apart in ASCII: 'A' is 65 and 'a' is 97.
unsigned char asciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

} // namespace

// compare() cuts the range at the end of the text, so a text shorter than the prefix is simply
// unequal. An empty prefix matches.
bool beginsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The size test must come first, or the subtraction would wrap around for a suffix longer than
    // the text.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The mark counts wherever it stands in the text, not just behind a leading scheme name.
std::string ensureUrlScheme(const std::string& url) { return contains(url, "://") ? url : "https://" + url; }

// The character itself goes too: a/b/c cut at '/' leaves a/b. A text without it stays as it is.
void truncateAtLast(std::string& text, char character)
{
    const std::size_t at = text.rfind(character);
    if (at != std::string::npos)
        text.erase(at);
}

// Only '\n' is dropped; a carriage return stays.
std::string removeNewlines(const std::string& text)
{
    std::string copy;
    copy.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(copy), [](char c) { return c != '\n'; });
    return copy;
}

// An empty search text is found at position 0, so the replacement is then put in front.
bool replaceFirst(std::string& text, const std::string& what, const std::string& replacement)
{
    const std::size_t at = text.find(what);
    if (at == std::string::npos)
        return false;
    text.replace(at, what.size(), replacement);
    return true;
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The second loop stops at begin, so a text of nothing but spaces gives an empty string.
std::string trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isAsciiSpace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && isAsciiSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Each delimiter character separates by itself, and empty pieces are dropped: "a,,b;" split at
// ",;" gives a and b. Without delimiters a text that is not empty comes back as one piece.
std::vector<std::string> splitAny(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find_first_of(delimiters, pos);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > pos)
            pieces.push_back(text.substr(pos, stop - pos));
        pos = stop + 1;
    }
    return pieces;
}

// With quote set, the texts it's and b joined by a comma become 'it''s','b'. An empty list gives
// an empty string.
std::string concatenate(const std::vector<std::string>& list, const std::string& separator, bool quote)
{
    std::string result;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            result += separator;
        if (!quote) {
            result += list[i];
            continue;
        }
        // A quote inside a text is doubled, so the text stays one literal whatever it holds.
        result += '\'';
        for (char c : list[i]) {
            result += c;
            if (c == '\'')
                result += '\'';
        }
        result += '\'';
    }
    return result;
}

// Sorts both of the caller's lists in place, as the merge needs sorted input. A text that occurs
// several times is kept as often as it occurs in the list with fewer copies.
std::vector<std::string> intersection(std::vector<std::string>& a, std::vector<std::string>& b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::string> result;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

// Also leaves both lists sorted. Copies are paired off one by one: a, a, b against a, c gives a,
// b, c.
std::vector<std::string> symmetricDifference(std::vector<std::string>& a, std::vector<std::string>& b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::string> result;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    // Equal sizes are checked first because std::equal gets no end for b and would read past a
    // shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(static_cast<unsigned char>(x)) == asciiLower(static_cast<unsigned char>(y));
           });
}

// An empty text gives true, so callers that need a number must test for emptiness themselves.
bool isAllDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return isAsciiDigit(static_cast<unsigned char>(c)); });
}

// Spaces, punctuation and bytes above 127 count as well; an empty text gives false.
bool hasNonAlphanumeric(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return !isAsciiLetter(u) && !isAsciiDigit(u);
    });
}

std::string pathSeparator() { return "/"; }

} // namespace Utility
} // namespace Kelvra
