/*
 * Returns a text fixed at build time; compilation stops when its macro is undefined.
 */
#include "legacy/LegacyConfig.h"

#ifndef KELVRA_LEGACY_CARD_KEY
#error "KELVRA_LEGACY_CARD_KEY comes from core/CMakeLists.txt"
#endif

namespace Kelvra {
namespace LegacyConfig {

std::string cardKeyText() { return KELVRA_LEGACY_CARD_KEY; }

} // namespace LegacyConfig
} // namespace Kelvra
