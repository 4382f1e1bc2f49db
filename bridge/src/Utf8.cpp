/*
 * Checks one sequence at a time: the lead byte sets the length and may narrow the range of the
 * first continuation byte. Empty input is valid.
 */
#include "Utf8.h"

namespace Kelvra::Bridge {

bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the first continuation byte
        // 0xC0 and 0xC1 could only begin overlong forms, so they reach the final refusal, as do
        // stray continuation bytes.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90; // overlong
            else if (c == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        // Stops the loop below from reading past the end: a three-byte lead with only 2 bytes left
        // has 2 <= 2 and is refused.
        if (n - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            const unsigned char min = k == 1 ? lo : 0x80;
            const unsigned char max = k == 1 ? hi : 0xBF;
            if (b < min || b > max)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

} // namespace Kelvra::Bridge
