/*
 * Changes letter case and trims white space in UTF-8 text while keeping bytes that do not decode.
 * toLower picks one of three routes: a byte loop for pure ASCII, ICU's whole-string mapping for
 * valid UTF-8, and a mapping per code point when some bytes are invalid. The other conversions
 * step through the text with decodeUtf8, copy an undecodable byte unchanged and re-encode the
 * rest.
 */
#include "utils/TextCase.h"

#include "utils/Utf8.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace ImportHelper {

namespace {

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Whole-text mapping through ICU, so that context rules (final sigma) apply.
std::string icuLower(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length16 = 0;
    // This call only measures: given no buffer, ICU reports the needed length together with an
    // overflow status. The status must be cleared before the next call, since ICU functions do
    // nothing when entered with a failure code.
    u_strFromUTF8(nullptr, 0, &length16, text.data(), static_cast<int32_t>(text.size()), &status);
    status = U_ZERO_ERROR;
    std::vector<UChar> source(static_cast<size_t>(length16) + 1);
    u_strFromUTF8(source.data(), length16 + 1, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        return std::string(text);

    // Lower-casing can lengthen text, for example U+0130 becomes "i" plus a combining dot, so
    // there is room for three units per source unit.
    std::vector<UChar> lowered(static_cast<size_t>(length16) * 3 + 1);
    status = U_ZERO_ERROR;
    // The empty locale name selects ICU's root rules, so the result does not vary with the
    // machine's language settings.
    const int32_t loweredLength =
        u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), source.data(), length16, "", &status);
    if (U_FAILURE(status))
        return std::string(text);

    // One UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair needs four for its two
    // units.
    std::string out(static_cast<size_t>(loweredLength) * 3 + 1, '\0');
    int32_t length8 = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length8, lowered.data(), loweredLength, &status);
    if (U_FAILURE(status))
        return std::string(text);
    out.resize(static_cast<size_t>(length8));
    return out;
}

template <typename Map>
std::string mapEach(std::string_view text, Map map)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Utf8Step step = decodeUtf8(text, i);
        if (step.codePoint < 0)
            out += text[i];
        else
            appendUtf8(out, static_cast<char32_t>(map(step.codePoint)));
        i += step.length;
    }
    return out;
}

// Beyond ASCII only white space separates, so a letter after an en dash is not raised by toTitle.
bool isSeparator(int32_t cp)
{
    if (cp < 0x80) {
        const bool word = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_';
        return !word;
    }
    return isUnicodeSpace(static_cast<char32_t>(cp));
}

} // namespace

bool isUnicodeSpace(char32_t cp)
{
    switch (cp) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return cp >= 0x2000 && cp <= 0x200A;
    }
}

std::string toLower(std::string_view text)
{
    if (isAscii(text))
        return asciiLower(text);
    if (isValidUtf8(text))
        return icuLower(text);
    return mapEach(text, [](int32_t cp) { return u_tolower(cp); });
}

std::string toUpper(std::string_view text)
{
    return mapEach(text, [](int32_t cp) { return u_toupper(cp); });
}

// Letters that do not follow a separator keep their case instead of being lowered: "rock'n ROLL"
// becomes "Rock'N ROLL".
std::string toTitle(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool afterSeparator = true;
    for (size_t i = 0; i < text.size();) {
        const Utf8Step step = decodeUtf8(text, i);
        if (step.codePoint < 0) {
            out += text[i];
            // An undecodable byte counts as part of a word, so the character after it is not
            // raised.
            afterSeparator = false;
        } else {
            appendUtf8(out, static_cast<char32_t>(afterSeparator ? u_totitle(step.codePoint) : step.codePoint));
            afterSeparator = isSeparator(step.codePoint);
        }
        i += step.length;
    }
    return out;
}

std::string trimSpace(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size()) {
        const Utf8Step step = decodeUtf8(text, begin);
        // An undecodable byte is not white space, so trimming stops at it.
        if (step.codePoint < 0 || !isUnicodeSpace(static_cast<char32_t>(step.codePoint)))
            break;
        begin += step.length;
    }
    // Walk forward remembering where the last non-space character ended, since
    // UTF-8 cannot be decoded backwards without care.
    size_t end = begin;
    for (size_t i = begin; i < text.size();) {
        const Utf8Step step = decodeUtf8(text, i);
        i += step.length;
        if (step.codePoint < 0 || !isUnicodeSpace(static_cast<char32_t>(step.codePoint)))
            end = i;
    }
    return std::string(text.substr(begin, end - begin));
}

} // namespace ImportHelper
