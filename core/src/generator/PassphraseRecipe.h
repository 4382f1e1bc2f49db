#pragma once

#include "generator/GeneratorRecords.h"

#include <memory>
#include <string_view>

namespace Kelvra {

constexpr const char* kTooFewWords = "TooFewWords";

// Words of the built-in list joined by separators, with capitals and digits as asked.
std::unique_ptr<GeneratedPassphrase> generatePassphrase(const DicewareOptions& options);
std::unique_ptr<GeneratedPassphrase> generatePassphrase(const DicewareOptions& options, const UniformDraw& draw);

// The entropy in bits of a text made only of list words (digits skipped, any run of
// separators between words), or -1.0 when it is not such a text.
double passphraseEntropy(std::string_view text);

// Separators a passphrase may use between its words: " ,.:#$-_".
bool isPassphraseSeparator(char c);

} // namespace Kelvra
