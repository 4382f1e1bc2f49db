#pragma once

#include <string>

namespace Kelvra {

// Fixed texts of the share formats, taken from the build (CMake cache entries
// KELVRA_SHARE_*): installations read each other's passphrase-less shares and
// older links only when they carry the same values.
namespace ShareConfig {

// Stands in for an empty share passphrase.
std::string fallbackPassphrase();
// The key text of older "kelvra://share?" links (read only).
std::string oldLinkKeyText();

} // namespace ShareConfig
} // namespace Kelvra
