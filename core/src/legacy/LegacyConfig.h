#pragma once

#include <string>

namespace Kelvra {

// The card-key text that exported former-generation files carry in their
// Identity row (CMake cache entry KELVRA_LEGACY_CARD_KEY). Readers take the key
// from the file, so any value of the build stays readable.
namespace LegacyConfig {

std::string cardKeyText();

} // namespace LegacyConfig
} // namespace Kelvra
