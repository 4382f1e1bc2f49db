#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <memory>
#include <string>

namespace Kelvra {

// Share links ("kelvracard://share") and QR links ("kelvracard://qrcode"):
// the query keys "data" (Base64 of the sealed payload) and "tag".
namespace ShareLink {

constexpr const char* kShareAddress = "kelvracard://share";
constexpr const char* kQrAddress = "kelvracard://qrcode";
constexpr const char* kQrPrefix = "kelvracard://qrcode?";
// The older, read-only form.
constexpr const char* kOldPrefix = "kelvra://share?";

// The link of a payload sealed under the passphrase; empty when sealing fails.
std::string make(const std::string& address, const std::string& payload, const SecureString& passphrase);

// The plaintext of a new-form link (share or QR; the address is not examined).
// Null for a link that cannot be parsed; an empty buffer when no passphrase
// candidate fits.
std::unique_ptr<SecureMemory::ByteArray> decrypt(const std::string& link, const SecureString& passphrase);

} // namespace ShareLink
} // namespace Kelvra
