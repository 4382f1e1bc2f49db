/*
 * Converts bytes to padded base64 text and back, four characters for each three bytes. Both
 * directions rest on one alphabet string, the decoder through a reverse table built from it at
 * compile time. Decoding reports faults through the ok flag and does not throw for them.
 */
#include "utils/Base64.h"

#include <array>

namespace ImportHelper {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a byte to its 6-bit value, or to -1 when it is outside the alphabet. The index is cast to
// unsigned char because a plain char may be negative.
constexpr std::array<int, 256> makeReverse()
{
    std::array<int, 256> table{};
    for (int& value : table)
        value = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<int, 256> kReverse = makeReverse();

} // namespace

std::string encodeBase64(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // One or two bytes remain and are padded to a full group: "M" becomes "TQ==" and "Ma" becomes
    // "TWE=".
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

Base64Decoded decodeBase64(std::string_view text)
{
    Base64Decoded result;
    result.bytes.reserve(text.size() / 4 * 3);
    int quantum[4];
    int filled = 0;
    int padding = 0;
    for (const char c : text) {
        if (c == '\n' || c == '\r')
            continue;
        if (padding > 0) {
            // Only the rest of the padding may follow a '='.
            if (c == '=' && filled + padding < 4) {
                ++padding;
                continue;
            }
            result.ok = false;
            return result;
        }
        if (c == '=') {
            // A single character carries only 6 bits, less than one byte, so padding needs at
            // least two characters before it.
            if (filled < 2) {
                result.ok = false;
                return result;
            }
            padding = 1;
            continue;
        }
        const int value = kReverse[static_cast<unsigned char>(c)];
        if (value < 0) {
            result.ok = false;
            return result;
        }
        quantum[filled++] = value;
        if (filled == 4) {
            const unsigned v = static_cast<unsigned>(quantum[0]) << 18 | static_cast<unsigned>(quantum[1]) << 12 |
                               static_cast<unsigned>(quantum[2]) << 6 | static_cast<unsigned>(quantum[3]);
            result.bytes += static_cast<char>(v >> 16 & 0xFF);
            result.bytes += static_cast<char>(v >> 8 & 0xFF);
            result.bytes += static_cast<char>(v & 0xFF);
            filled = 0;
        }
    }
    if (padding > 0) {
        // Characters and padding must make up four together: "TQ==" is 2 + 2 and yields one byte,
        // "TWE=" is 3 + 1 and yields two, while "TQ=" is a fault.
        if (filled + padding != 4) {
            result.ok = false;
            return result;
        }
        const unsigned v = static_cast<unsigned>(quantum[0]) << 18 | static_cast<unsigned>(quantum[1]) << 12 |
                           (filled == 3 ? static_cast<unsigned>(quantum[2]) << 6 : 0u);
        result.bytes += static_cast<char>(v >> 16 & 0xFF);
        if (filled == 3)
            result.bytes += static_cast<char>(v >> 8 & 0xFF);
        return result;
    }
    // Padding is required, so a text that ends within a group, such as "TWE", is a fault and its
    // leftover characters yield no bytes.
    if (filled != 0)
        result.ok = false;
    return result;
}

} // namespace ImportHelper
