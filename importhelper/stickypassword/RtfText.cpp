#include "stickypassword/RtfText.h"

#include "utils/TextCase.h"
#include "utils/Utf8.h"

namespace ImportHelper {

namespace {

bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isPairEnd(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\\';
}

// Length of the character at `at` (an invalid byte counts as one).
size_t runeLength(std::string_view text, size_t at) { return decodeUtf8(text, at).length; }

class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    std::string run()
    {
        std::string out;
        out.reserve(m_text.size());
        size_t i = 0;
        while (i < m_text.size()) {
            const size_t end = matchAt(i);
            if (end > i) {
                i = end;
                continue;
            }
            const size_t length = runeLength(m_text, i);
            out.append(m_text.substr(i, length));
            i += length;
        }
        return out;
    }

private:
    // End of the removal that starts at `i`, or `i` when nothing starts there.
    size_t matchAt(size_t i)
    {
        const char c = m_text[i];
        if (c == '{') {
            const size_t lineEnd = lineEndFrom(i);
            // Rule 1: at least one character, then the first closing brace.
            const size_t first = i + 1;
            if (first < lineEnd) {
                const size_t close = closeFrom(first + runeLength(m_text, first));
                if (close < lineEnd)
                    return close + 1;
            }
            // Rule 2: up to the line's last word boundary after the brace.
            const size_t boundary = lastBoundary(i, lineEnd);
            if (boundary != std::string_view::npos && boundary > i)
                return boundary;
            return i;
        }
        if (c == '}')
            return i + 1;
        if (c == '\\') {
            size_t at = i + 1;
            while (at < m_text.size() && m_text[at] != '\n') {
                const size_t second = at + runeLength(m_text, at);
                if (second >= m_text.size() || !isPairEnd(m_text[second]))
                    break;
                at = second + 1;
            }
            return at;
        }
        return i;
    }

    // The cursors only move forward because the queries do.
    size_t lineEndFrom(size_t at)
    {
        if (m_lineEnd == std::string_view::npos || m_lineEnd < at) {
            m_lineEnd = m_text.find('\n', at);
            if (m_lineEnd == std::string_view::npos)
                m_lineEnd = m_text.size();
            m_lineBoundary = computeLastBoundary(m_lineEnd);
        }
        return m_lineEnd;
    }

    size_t closeFrom(size_t at)
    {
        if (m_close == std::string_view::npos || m_close < at) {
            m_close = m_text.find('}', at);
            if (m_close == std::string_view::npos)
                m_close = m_text.size();
        }
        return m_close;
    }

    // The last word boundary of the current line, found once per line: the
    // greatest position p <= lineEnd where exactly one of the characters
    // before and at p is a word character.
    size_t computeLastBoundary(size_t lineEnd) const
    {
        for (size_t p = lineEnd + 1; p-- > 0;) {
            const bool before = p > 0 && isWordByte(m_text[p - 1]);
            const bool at = p < m_text.size() && isWordByte(m_text[p]);
            if (before != at)
                return p;
            if (p > 0 && m_text[p - 1] == '\n')
                break;
        }
        return std::string_view::npos;
    }

    size_t lastBoundary(size_t brace, size_t) const
    {
        return m_lineBoundary != std::string_view::npos && m_lineBoundary > brace ? m_lineBoundary
                                                                                  : std::string_view::npos;
    }

    std::string_view m_text;
    size_t m_lineEnd = std::string_view::npos;
    size_t m_lineBoundary = std::string_view::npos;
    size_t m_close = std::string_view::npos;
};

} // namespace

std::string stripRtfMarkup(std::string_view text) { return Scanner(text).run(); }

std::string memoPlainText(std::string_view decoded)
{
    std::string stripped = stripRtfMarkup(decoded);
    std::string kept;
    kept.reserve(stripped.size());
    for (const char c : stripped) {
        if (c != '\n' && c != '\0')
            kept += c;
    }
    return trimSpace(kept);
}

} // namespace ImportHelper
