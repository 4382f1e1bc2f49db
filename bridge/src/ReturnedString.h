#pragma once

#include <string_view>

namespace Kelvra::Bridge {

// The block form of every text the library hands out: UTF-8 bytes and a NUL in a block of this
// library's heap, preceded by a hidden header that records the block's size so that the
// release can wipe all of it.
char* makeReturnedString(std::string_view text);

// Gives a block made by makeReturnedString back to the heap, wiped; null does nothing.
void releaseReturnedString(void* block);

} // namespace Kelvra::Bridge
