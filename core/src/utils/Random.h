#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <memory>

namespace Kelvra {

constexpr std::uint32_t kRandomFailure = 0xFFFFFFFFu;

// kRandomFailure when the generator fails.
std::uint32_t randomUInt32();
// n random bytes; length -1 when the generator fails.
std::unique_ptr<SecureMemory::ByteArray> randomBytes(std::int32_t count);
// Uniform in [0, bound); 0 for bounds below 2; kRandomFailure when the generator fails.
std::uint32_t randomUniform(std::uint32_t bound);
// Permutes the bytes of `text` in place; a generator failure stops the shuffle.
void shuffleSecureString(SecureString& text);

} // namespace Kelvra
