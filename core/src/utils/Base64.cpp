/*
 * Converts between bytes and base64 text in both directions. Decoding first works out the length
 * the text announces and then compares it with what came out. base64DecodeLines adds line-break
 * removal and the strict alphabet check on top of these two steps.
 */
#include "utils/Base64.h"

#include <algorithm>

namespace Kelvra {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

int base64CharValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::string base64Encode(const unsigned char* bytes, size_t length)
{
    std::string text;
    if (!bytes || length == 0)
        return text;
    // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < length because length - 2 would wrap around for a single byte.
    for (; i + 2 < length; i += 3) {
        const uint32_t n = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += kAlphabet[(n >> 6) & 63];
        text += kAlphabet[n & 63];
    }
    // One or two bytes remain. The single byte 77 gives 77 >> 2 = 19 and (77 & 3) << 4 = 16, so
    // "TQ==".
    if (i < length) {
        const bool two = i + 1 < length;
        const uint32_t n = (uint32_t(bytes[i]) << 16) | (two ? uint32_t(bytes[i + 1]) << 8 : 0);
        text += kAlphabet[(n >> 18) & 63];
        text += kAlphabet[(n >> 12) & 63];
        text += two ? kAlphabet[(n >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

size_t base64DecodedSize(const char* text, size_t length)
{
    size_t fill = 0;
    while (fill < length && text[length - 1 - fill] == '=')
        ++fill;
    // "TQ==" gives 4 * 6 / 8 = 3, less two fill characters = 1 byte.
    const size_t size = length * 6 / 8;
    // Text with more fill than data, such as "==" (1 byte less 2), yields 0 instead of wrapping
    // around.
    return size > fill ? size - fill : 0;
}

bool base64Decode(const char* text, size_t length, unsigned char* out, size_t capacity)
{
    const size_t expected = base64DecodedSize(text, length);
    if (capacity < expected)
        return false;
    uint32_t bits = 0;
    int count = 0;
    size_t written = 0;
    for (size_t i = 0; i < length && text[i] != '='; ++i) {
        bits = (bits << 6) | static_cast<uint32_t>(base64CharValue(text[i]));
        count += 6;
        if (count >= 8) {
            count -= 8;
            // Bytes beyond the capacity are counted but not stored, so the final comparison still
            // sees the surplus.
            if (written < capacity)
                out[written] = static_cast<unsigned char>((bits >> count) & 0xFF);
            ++written;
        }
    }
    // Fill in the middle fails here: "TQ==TQ==" announces 6 - 2 = 4 bytes, but decoding stops
    // after 1.
    return written == expected;
}

std::unique_ptr<SecureMemory::ByteArray> base64DecodeLines(const std::string& text, bool strict)
{
    std::string clean = text;
    clean.erase(std::remove_if(clean.begin(), clean.end(), [](char c) { return c == '\n' || c == '\r'; }), clean.end());
    if (strict) {
        size_t end = clean.size();
        // Strips at most two fill characters; a third one stays in the checked range and fails the
        // alphabet test.
        while (end > 0 && clean[end - 1] == '=' && clean.size() - end < 2)
            --end;
        if (!std::all_of(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(end),
                         [](char c) { return base64CharValue(c) >= 0; }))
            return nullptr;
    }
    const size_t size = base64DecodedSize(clean.data(), clean.size());
    auto bytes = std::make_unique<SecureMemory::ByteArray>(static_cast<int32_t>(size), false);
    // A zero size skips both the buffer test and the decode. Only strict mode turns a length
    // mismatch into null.
    if (size > 0 && (!bytes->data || (!base64Decode(clean.data(), clean.size(), bytes->data, size) && strict)))
        return nullptr;
    return bytes;
}

} // namespace Kelvra
