#include "utils/Uuid.h"

#include "utils/Log.h"

#include <openssl/rand.h>

#include <array>
#include <random>

namespace Kelvra {
namespace {

void fillRandom(std::array<unsigned char, 16>& bytes)
{
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1)
        return;
    // The OpenSSL generator refused: fall back to the kernel's source rather than return a weak id.
    KLOG(LogError, "Uuid") << "RAND_bytes failed, using the system random device";
    std::random_device device;
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(device());
}

} // namespace

std::string newUuidString()
{
    std::array<unsigned char, 16> bytes{};
    fillRandom(bytes);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant

    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}

} // namespace Kelvra
