#pragma once

#include "utils/SecureMemory.h"

#include <memory>
#include <string>

namespace Kelvra {

class LegacyCard;

// Older share links ("kelvra://share?data=..."), read only: Base64 of a
// 16-byte IV, a 16-byte salt and an AES-256-CBC ciphertext of one
// former-generation card JSON, keyed by two PBKDF2 rounds over a key text
// that every installation shares (so these links protect nothing against
// anyone holding the program).
namespace ShareOldLink {

// The decrypted card JSON; null when the link cannot be read.
std::unique_ptr<SecureMemory::ByteArray> cardJson(const std::string& link);

// Null when the link holds no readable card.
std::unique_ptr<LegacyCard> decryptCard(const std::string& link);

} // namespace ShareOldLink
} // namespace Kelvra
