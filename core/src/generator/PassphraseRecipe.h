#pragma once

#include "generator/GeneratorRecords.h"
#include "strength/PassphraseEntropy.h"

#include <memory>
#include <string_view>

namespace Kelvra {

constexpr const char* kTooFewWords = "TooFewWords";

// Words of the built-in list joined by separators, with capitals and digits as asked.
std::unique_ptr<GeneratedPassphrase> generatePassphrase(const DicewareOptions& options);
std::unique_ptr<GeneratedPassphrase> generatePassphrase(const DicewareOptions& options, const UniformDraw& draw);

} // namespace Kelvra
