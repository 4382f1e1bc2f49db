#pragma once

#include "utils/SecureString.h"

#include <memory>
#include <string>

namespace Kelvra {

// Opens a protected text that a command carries in. Unlike
// MemoryCipher::decrypt, which answers the empty secret for anything that does
// not open, this tells a damaged or foreign text apart from an empty secret, so
// that a garbled value is refused instead of being stored as "".
// The empty text is the empty secret; null when the text does not open.
std::unique_ptr<SecureString> openProtectedText(const std::string& hex);

} // namespace Kelvra
