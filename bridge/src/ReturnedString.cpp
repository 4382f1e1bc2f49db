/*
 * Allocates strings behind a hidden size header and hands out the address after it, so that the
 * release can step back, read the size, wipe and free.
 */
#include "ReturnedString.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string.h>

namespace Kelvra::Bridge {
namespace {

// Keeps the text aligned as malloc would have aligned it.
constexpr std::size_t HeaderSize = alignof(std::max_align_t);
static_assert(HeaderSize >= sizeof(std::size_t));

} // namespace

char* makeReturnedString(std::string_view text)
{
    // The total counts the header: with a 16-byte header, "abc" takes 16 + 3 + 1 = 20 bytes.
    const std::size_t total = HeaderSize + text.size() + 1;
    auto* block = static_cast<unsigned char*>(std::malloc(total));
    if (!block)
        return nullptr;
    std::memcpy(block, &total, sizeof total);
    char* chars = reinterpret_cast<char*>(block + HeaderSize);
    if (!text.empty())
        std::memcpy(chars, text.data(), text.size());
    chars[text.size()] = '\0';
    return chars;
}

void releaseReturnedString(void* block)
{
    if (!block)
        return;
    unsigned char* start = static_cast<unsigned char*>(block) - HeaderSize;
    std::size_t total = 0;
    std::memcpy(&total, start, sizeof total);
    // A plain memset just before free could be optimized away.
    explicit_bzero(start, total);
    std::free(start);
}

} // namespace Kelvra::Bridge
