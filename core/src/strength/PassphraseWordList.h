#pragma once

#include <string_view>

namespace Kelvra {

// The passphrase words: lower-case a-z, 3 to 10 letters, distinct, in ascending
// byte order. Passphrase entropy figures rest on this count; it never changes.
constexpr int kPassphraseWordCount = 14996;
extern const char* const PassphraseWordList[];

// Bisection over the list with byte-wise comparison.
bool findWordInList(std::string_view word);

} // namespace Kelvra
