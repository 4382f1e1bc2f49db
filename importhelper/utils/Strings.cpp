/*
 * Cuts, joins, searches and rewrites strings byte by byte; matching is exact, so letter case
 * counts, and text results are new strings that do not point into the input.
 */
#include "utils/Strings.h"

namespace ImportHelper {

std::vector<std::string> split(std::string_view text, std::string_view separator)
{
    std::vector<std::string> parts;
    // An empty separator would match at every position without moving start forward, so the loop
    // below would never end; the text comes back as a single piece instead.
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            // The tail is added even when it is empty, so "a," split at "," gives "a" and "", and
            // empty text gives one empty piece.
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (true) {
        const size_t at = text.find(from, start);
        if (at == std::string_view::npos) {
            out += text.substr(start);
            return out;
        }
        out += text.substr(start, at - start);
        out += to;
        // The search goes on after the match in the source, so inserted text is not searched
        // again: replacing "a" by "aa" turns "aa" into "aaaa" and ends.
        start = at + from.size();
    }
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view text, std::string_view suffix)
{
    // Without the size check the unsigned subtraction would wrap for a suffix longer than the
    // text, and substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string before(std::string_view text, std::string_view separator)
{
    return std::string(text.substr(0, text.find(separator)));
}

std::string categoryOf(std::string_view templateUid) { return before(templateUid, "."); }

} // namespace ImportHelper
