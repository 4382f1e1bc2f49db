/*
 * Makes folder identifiers from 16 random OpenSSL bytes and throws an ImportFailure when none can
 * be had.
 */
#include "utils/Uuid.h"

#include "utils/ImportFailure.h"

#include <openssl/rand.h>

namespace ImportHelper {

std::string freshUuid()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw ImportFailure::text("No random source for folder identifiers");
    // Six bits are fixed by the format: the version nibble becomes 4, and the variant bits make
    // the first digit of the fourth group 8, 9, a or b.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace ImportHelper
