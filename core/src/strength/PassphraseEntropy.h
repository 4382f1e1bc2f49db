#pragma once

#include <string_view>

namespace Kelvra {

// The entropy in bits of a text made only of list words (digits skipped, any run of
// separators between words), or -1.0 when it is not such a text.
double passphraseEntropy(std::string_view text);

// Separators a passphrase may use between its words: " ,.:#$-_".
bool isPassphraseSeparator(char c);

} // namespace Kelvra
