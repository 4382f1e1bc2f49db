#pragma once

#include "utils/SecureString.h"

#include <memory>
#include <string>

namespace Kelvra {

class Vault;

// Moves a user from the former generation: proves a former database with the
// master password, and fills a new vault from it.
namespace Keychain2Vault {

// True when the file opens with the password. For the encrypted kind the
// integrity check (1, -1, 0) is written to `integrity`; the plain kind leaves
// it as the caller set it.
bool verifyLegacyDatabase(const std::string& path, const SecureString& password, int& integrity);

} // namespace Keychain2Vault
} // namespace Kelvra
