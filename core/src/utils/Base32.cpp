/*
 * Gathers five bits per character in a small buffer and emits a byte as soon as eight are there.
 */
#include "utils/Base32.h"

#include <cstdint>

namespace Kelvra {

namespace {

int base32Value(char c)
{
    switch (c) {
    case '0':
        c = 'O';
        break;
    case '1':
        c = 'L';
        break;
    case '8':
        c = 'B';
        break;
    default:
        break;
    }
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= '2' && c <= '7')
        return c - '2' + 26;
    return -1;
}

bool skipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-'; }

} // namespace

int base32Decode(std::string_view text, unsigned char* out, std::size_t room)
{
    std::uint32_t buffer = 0;
    int pendingBits = 0;
    std::size_t written = 0;
    for (char c : text) {
        // Checked before the character is looked at, so once the output is full the rest of the
        // text, even an invalid character, no longer matters.
        if (written >= room)
            break;
        if (skipped(c))
            continue;
        const int value = base32Value(c);
        if (value < 0)
            return -1;
        // "MY" gives 12 and 24: 12 * 32 + 24 = 408 in ten bits, 408 >> 2 = 102 is written and two
        // bits stay pending.
        buffer = (buffer << 5) | static_cast<std::uint32_t>(value);
        pendingBits += 5;
        if (pendingBits >= 8) {
            pendingBits -= 8;
            out[written++] = static_cast<unsigned char>(buffer >> pendingBits);
            buffer &= (1u << pendingBits) - 1;
        }
    }
    if (written < room)
        out[written] = 0;
    return static_cast<int>(written);
}

} // namespace Kelvra
