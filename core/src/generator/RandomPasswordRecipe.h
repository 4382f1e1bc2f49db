#pragma once

#include "generator/GeneratorRecords.h"

#include <memory>
#include <string>

namespace Kelvra {

// Failure keys that stand in the password of a failed result.
constexpr const char* kLengthTooShort = "LengthTooShort";
constexpr const char* kTooFewCharacters = "TooFewCharacters";

constexpr const char* kDigitChars = "0123456789";
constexpr const char* kUpperChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* kSymbolChars = "~!@#$%^&*()_-+={[}]\\;:<,>.?/";
constexpr const char* kLowerChars = "abcdefghijklmnopqrstuvwxyz";
constexpr const char* AMBIGUOUS_CHARS = "O0l1I|";

// A random recipe shorter than this is refused as kLengthTooShort.
constexpr int kMinRandomLength = 4;

// Six candidates, the one of highest entropy wins (the last one on a tie).
std::unique_ptr<GeneratedPassword> generateRandomPassword(const PasswordGeneratorOptions& options);
std::unique_ptr<GeneratedPassword> generateRandomPassword(const PasswordGeneratorOptions& options,
                                                          const UniformDraw& draw);

// One candidate: guaranteed characters per class, the rest drawn over the pool of all
// enabled classes, then shuffled; rated by pattern matching.
std::unique_ptr<GeneratedPassword> generateRandomCandidate(const PasswordGeneratorOptions& options,
                                                           const UniformDraw& draw);

// The symbols a random recipe draws from: the include text as it is (the default
// symbols when empty), else the default symbols less the excluded and, without
// ambiguity, the ambiguous characters. Empty means kTooFewCharacters.
std::string randomSymbolSet(const PasswordGeneratorOptions& options);

// Removes from `set` every byte that occurs in `text`, keeping the order of the rest.
void removeCharsIn(std::string& set, const std::string& text);

} // namespace Kelvra
