#pragma once

#include "utils/SecureString.h"

#include <memory>
#include <string>

namespace Kelvra {

// The key that opens the settings database without a key derivation of its
// own: the raw key text x'<64 hex key><32 hex salt>' that SQLCipher derives
// from the passphrase in its version-3 layout (PBKDF2-HMAC-SHA1, 64,000
// rounds, the salt in the file's first 16 bytes), kept beside the passphrase
// together with the passphrase's SHA-256 digest, so that a kept key serves
// only the passphrase it came from.
namespace SettingsKey {

// The text to keep for the file at `path` and its passphrase: one derivation.
// Null when the file has no salt yet (missing or empty) or the derivation fails.
std::unique_ptr<SecureString> derive(const std::string& path, const SecureString& passphrase);

// The raw key in a kept text when it was derived from this passphrase, else null.
std::unique_ptr<SecureString> rawKeyFor(const SecureString& kept, const SecureString& passphrase);

} // namespace SettingsKey
} // namespace Kelvra
