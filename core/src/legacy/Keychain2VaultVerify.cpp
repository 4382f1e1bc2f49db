/*
 * Proves a password by opening the former database with the reader for its kind, then lets the
 * reader go. Damage shows in `integrity`, not in the result.
 */
#include "legacy/Keychain2Vault.h"

#include "legacy/Keychain4.h"
#include "legacy/Zezezado5.h"
#include "utils/Utility.h"

namespace Kelvra {
namespace Keychain2Vault {

bool verifyLegacyDatabase(const std::string& path, const SecureString& password, int& integrity)
{
    if (Utility::isPlainSQLiteFile(path))
        return static_cast<bool>(Keychain4::open(path, password));
    auto reader = Zezezado5::open(path, password);
    if (!reader)
        return false;
    integrity = reader->checkIntegrity();
    return true;
}

} // namespace Keychain2Vault
} // namespace Kelvra
