#pragma once

#include <string>
#include <string_view>

namespace ImportHelper {

// Strips the rich-text markup of a secure memo in one left-to-right pass,
// linear in the length of the text. At each position, the first rule that
// applies removes text:
//   1. "{" with at least one more character and the first "}" after it on the
//      same line: removed with everything between;
//   2. otherwise "{" with the rest of its line up to the last word boundary
//      there (ASCII letters, digits and "_" are word characters);
//   3. a "}" that no earlier rule took;
//   4. "\" with the characters after it, two at a time, for as long as the
//      second of each pair is an ASCII letter, a digit or "\" and the first is
//      no line feed.
// Anything else is kept.
std::string stripRtfMarkup(std::string_view text);

// The plain text of a memo: the markup stripped, line feeds and NUL
// characters removed, white space trimmed at both ends.
std::string memoPlainText(std::string_view decoded);

} // namespace ImportHelper
