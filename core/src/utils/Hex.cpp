/*
 * Turns bytes into lower-case hex and back. The encoders share encodeInto and differ in where the
 * text lands and how they answer null or negative input. Decoding runs from hexToByteArray through
 * decodeHexToScratch to hexDecodeConstantTime, which stops at the first character it cannot use,
 * so hexToByteArray shows bad input just as fewer bytes.
 */
#include "utils/Hex.h"

#include <cstring>

namespace Kelvra {
namespace {

// '0'-'9' for 0-9, 'a'-'f' for 10-15, without a branch on the value.
inline char hexDigit(unsigned v)
{
    // (9 - v) >> 8 is all ones exactly when v > 9.
    const unsigned above9 = ((9u - v) >> 8) & 1u;
    // The last factor is 39: v = 11 gives 48 + 11 + 39 = 98, 'b'.
    return static_cast<char>('0' + v + above9 * ('a' - '0' - 10));
}

// Writes exactly 2 * length characters and no NUL; the caller provides the room.
void encodeInto(const std::uint8_t* data, std::size_t length, char* out)
{
    for (std::size_t i = 0; i < length; ++i) {
        out[2 * i] = hexDigit(data[i] >> 4);
        out[2 * i + 1] = hexDigit(data[i] & 15u);
    }
}

std::size_t usableLength(const void* data, std::int32_t length)
{
    return (data && length > 0) ? static_cast<std::size_t>(length) : 0;
}

} // namespace

std::string bytesToHexString(const void* data, std::int32_t length)
{
    const std::size_t n = usableLength(data, length);
    std::string out(2 * n, '\0');
    encodeInto(static_cast<const std::uint8_t*>(data), n, &out[0]);
    return out;
}

std::unique_ptr<SecureString> toSecureHexString(const SecureMemory::ByteArray* bytes)
{
    if (!bytes)
        return nullptr;
    const std::size_t n = usableLength(bytes->data, bytes->length);
    SecureMemory::UniqueBlock<char> scratch(static_cast<char*>(SecureMemory::secureAlloc(2 * n + 1, true)));
    if (!scratch)
        return makeSecureString(nullptr);
    encodeInto(bytes->data, n, scratch.get());
    return makeSecureString(scratch.get());
}

std::unique_ptr<SecureString> toSecureHexStringWithNul(const SecureMemory::ByteArray* bytes)
{
    auto out = makeSecureString(nullptr);
    // Unlike toSecureHexString, null gives an empty text here; zero bytes give a single NUL.
    if (!bytes || bytes->length < 0)
        return out;
    const std::size_t n = usableLength(bytes->data, bytes->length);
    out->resize(2 * n + 1, '\0');
    encodeInto(bytes->data, n, &(*out)[0]);
    return out;
}

SecureMemory::UniqueBlock<char> hexEncodeSecure(const void* data, std::int32_t length, std::int32_t* outLength)
{
    // The limit keeps 2 * length + 1 within int32: 1073741823 bytes give exactly INT32_MAX. Length
    // 0 passes even without data.
    if (length < 0 || (!data && length > 0) || length > (INT32_MAX - 1) / 2)
        return nullptr;
    const std::size_t n = static_cast<std::size_t>(length);
    SecureMemory::UniqueBlock<char> out(static_cast<char*>(SecureMemory::secureAlloc(2 * n + 1, false)));
    if (!out)
        return nullptr;
    encodeInto(static_cast<const std::uint8_t*>(data), n, out.get());
    if (outLength)
        *outLength = static_cast<std::int32_t>(2 * n + 1);
    return out;
}

int hexDecodeConstantTime(std::uint8_t* out, std::size_t room, const char* in, std::size_t inLength, const char* ignore,
                          std::size_t* written, const char** stop)
{
    std::size_t pos = 0;
    std::size_t outPos = 0;
    std::uint32_t pending = 0; // 0 or all ones: a high nibble is waiting for its pair
    std::uint32_t high = 0;
    int result = 0;
    while (pos < inLength) {
        const std::uint32_t c = static_cast<unsigned char>(in[pos]);
        const std::uint32_t num = c ^ 0x30u;
        // For num < 10 the subtraction wraps, so the shift leaves 0xFFFFFF, a mask that lets num
        // through below; otherwise it leaves 0.
        const std::uint32_t isNum = (num - 10u) >> 8; // non-zero when num < 10
        // Clearing bit 5 folds lower case into upper case: 'b' becomes 66, and 66 - 55 = 11.
        const std::uint32_t alpha = (c & ~0x20u) - 55u;
        const std::uint32_t isAlpha = ((alpha - 10u) ^ (alpha - 16u)) >> 8; // non-zero when 10 <= alpha < 16
        if ((isNum | isAlpha) == 0) {
            // Separators count between byte pairs only. The test for 0 is needed because strchr
            // would find the terminator of `ignore`.
            if (ignore && pending == 0 && c != 0 && std::strchr(ignore, static_cast<int>(c))) {
                ++pos;
                continue;
            }
            break;
        }
        const std::uint32_t value = ((isNum & num) | (isAlpha & alpha)) & 0xFFu;
        // Checked before a digit is stored: with room 1, "abcd" stops at 'c' and returns -1.
        if (outPos >= room) {
            result = -1;
            break;
        }
        if (pending == 0)
            high = value << 4;
        else
            out[outPos++] = static_cast<std::uint8_t>(high | value);
        pending = ~pending;
        ++pos;
    }
    // Steps back onto the unpaired digit, so "abc" gives one byte and `stop` points at 'c'.
    if (pending != 0) {
        --pos;
        result = -1;
    }
    if (written)
        *written = outPos;
    if (stop)
        *stop = in + pos;
    return result;
}

SecureMemory::UniqueBlock<std::uint8_t> decodeHexToScratch(const char* text, std::int32_t length, std::int32_t* written)
{
    if (written)
        *written = 0;
    if (!text || length < 2)
        return nullptr;
    // An upper bound, as separators take room too: a 36-character UUID reserves 18 bytes and fills
    // 16.
    const std::size_t room = static_cast<std::size_t>(length) / 2;
    SecureMemory::UniqueBlock<std::uint8_t> scratch(static_cast<std::uint8_t*>(SecureMemory::secureAlloc(room, false)));
    if (!scratch)
        return nullptr;
    std::size_t n = 0;
    hexDecodeConstantTime(scratch.get(), room, text, static_cast<std::size_t>(length), "-", &n, nullptr);
    if (written)
        *written = static_cast<std::int32_t>(n);
    return scratch;
}

std::unique_ptr<SecureMemory::ByteArray> hexToByteArray(const char* text, std::int32_t length, bool lock)
{
    std::int32_t n = 0;
    auto scratch = decodeHexToScratch(text, length, &n);
    auto out = std::make_unique<SecureMemory::ByteArray>(n, lock);
    // When decodeHexToScratch gave null, n is 0 and the copy is skipped.
    if (out->data && n > 0)
        std::memcpy(out->data, scratch.get(), static_cast<std::size_t>(n));
    return out;
}

} // namespace Kelvra
