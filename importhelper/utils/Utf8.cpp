/*
 * Decodes, encodes and checks UTF-8 one code point at a time. decodeUtf8 is the strict core:
 * isValidUtf8 is a loop over it, and callers advance by the length it returns, which is at least 1
 * even for a bad byte, so such loops always end.
 */
#include "utils/Utf8.h"

namespace ImportHelper {

// at must be less than text.size(), because the lead byte is read without a check. C3 A9 decodes
// as (3 << 6) | 0x29 = U+00E9.
Utf8Step decodeUtf8(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {lead, 1};
    size_t length = 0;
    int32_t cp = 0;
    int32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        // Continuation bytes, C0 and C1 (which could only begin overlong forms) and leads above F4
        // end up here.
        return {-1, 1};
    }
    if (at + length > text.size())
        return {-1, 1};
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return {-1, 1};
        cp = (cp << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms that the lead byte alone does not reveal: E0 80 80 yields
    // 0, below 0x800.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {-1, 1};
    return {cp, length};
}

// Does not validate cp: a surrogate would be written as three bytes, so callers must replace it
// first, as decodeUtf16 does with U+FFFD. U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const Utf8Step step = decodeUtf8(text, i);
        if (step.codePoint < 0)
            return false;
        i += step.length;
    }
    return true;
}

bool isAscii(std::string_view text)
{
    for (const char c : text) {
        // The cast matters where char is signed, since bytes from 0x80 up would compare as
        // negative.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace ImportHelper
