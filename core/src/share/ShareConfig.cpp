/*
 * Hands out two texts fixed at build time; the checks below stop the compilation when either is
 * undefined, so neither can go missing unnoticed.
 */
#include "share/ShareConfig.h"

#ifndef KELVRA_SHARE_FALLBACK_PASSPHRASE
#error "KELVRA_SHARE_FALLBACK_PASSPHRASE comes from core/CMakeLists.txt"
#endif
#ifndef KELVRA_SHARE_OLD_LINK_KEY
#error "KELVRA_SHARE_OLD_LINK_KEY comes from core/CMakeLists.txt"
#endif

namespace Kelvra {
namespace ShareConfig {

std::string fallbackPassphrase() { return KELVRA_SHARE_FALLBACK_PASSPHRASE; }

std::string oldLinkKeyText() { return KELVRA_SHARE_OLD_LINK_KEY; }

} // namespace ShareConfig
} // namespace Kelvra
