/*
 * Passes the audit store's preference reads and writes on to the SecureSettings singleton, giving
 * the caller's fallback while the database is closed.
 */
#include "settings/SecureSettingsAccess.h"

#include "settings/SecureSettings.h"

namespace Kelvra {

std::string SecureSettingsAccess::stringForKey(const std::string& key, const std::string& vaultUuid,
                                               const std::string& fallback)
{
    auto& settings = SecureSettings::instance();
    if (!settings.isOpen())
        return fallback;
    // The reader gives empty text for an absent key, so the fallback is applied here, and a stored
    // empty text gets it too.
    std::string value = settings.stringForKey(key, vaultUuid);
    return value.empty() ? fallback : value;
}

bool SecureSettingsAccess::setStringForKey(const std::string& key, const std::string& value,
                                           const std::string& vaultUuid)
{
    return SecureSettings::instance().setStringForKey(key, value, vaultUuid);
}

} // namespace Kelvra
