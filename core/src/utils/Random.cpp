/*
 * Draws random values from OpenSSL, one caller at a time. Each draw goes through fill, and a
 * failure comes back as a marker value or a length of -1. The shuffle builds on the bounded draw.
 */
#include "utils/Random.h"

#include "utils/Log.h"

#include <openssl/rand.h>

#include <mutex>
#include <utility>

namespace Kelvra {
namespace {

std::mutex& randomMutex()
{
    static std::mutex m;
    return m;
}

bool fill(void* out, int count)
{
    std::lock_guard<std::mutex> guard(randomMutex());
    return RAND_bytes(static_cast<unsigned char*>(out), count) == 1;
}

} // namespace

std::uint32_t randomUInt32()
{
    std::uint32_t value = kRandomFailure;
    if (!fill(&value, sizeof value))
        return kRandomFailure;
    return value;
}

std::unique_ptr<SecureMemory::ByteArray> randomBytes(std::int32_t count)
{
    if (count < 0) {
        auto failed = std::make_unique<SecureMemory::ByteArray>();
        failed->length = -1;
        return failed;
    }
    auto out = std::make_unique<SecureMemory::ByteArray>(count, false);
    if (count > 0 && out->data && !fill(out->data, count))
        out->length = -1;
    return out;
}

std::uint32_t randomUniform(std::uint32_t bound)
{
    if (bound < 2)
        return 0;
    // 2^32 mod bound: values below it would favour the small residues.
    const std::uint32_t threshold = (0u - bound) % bound;
    std::uint32_t value;
    // With bound 6 the threshold is 4, so draws 0 to 3 are repeated and the rest divide evenly
    // among six residues. A result is below bound, so it cannot equal kRandomFailure.
    do {
        if (!fill(&value, sizeof value))
            return kRandomFailure;
    } while (value < threshold);
    return value % bound;
}

void shuffleSecureString(SecureString& text)
{
    const std::size_t n = text.size();
    // The form i + 1 < n keeps an empty text from wrapping below zero. For four bytes at i = 1,
    // offset is 0 to 2, so the swap partner is index 1 to 3.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::uint32_t offset = randomUniform(static_cast<std::uint32_t>(n - i));
        if (offset == kRandomFailure) {
            KLOG(LogDebug, "CRYPTO:") << "Kelvra::shuffleSecureString"
                                      << "random generator failed; shuffle stopped";
            return;
        }
        std::swap(text[i], text[i + offset]);
    }
}

} // namespace Kelvra
