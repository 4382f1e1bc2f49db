/*
 * Stores 64-bit integers as decimal text through the two text methods that a derived class
 * supplies.
 */
#include "audit/SettingsAccess.h"

#include "utils/Log.h"

#include <cerrno>
#include <cstdlib>

namespace Kelvra {

int64_t SettingsAccess::int64ForKey(const std::string& key, int64_t fallback, const std::string& vaultUuid)
{
    const std::string text = stringForKey(key, vaultUuid, std::string());
    if (text.empty())
        return fallback;
    // strtoll reports overflow through errno but never clears it, so an older error would look
    // like one. The end pointer rejects "abc" and "12x".
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0') {
        KLOG(LogDebug, "SettingsAccess") << "setting" << key << "is not a number";
        return fallback;
    }
    return static_cast<int64_t>(value);
}

bool SettingsAccess::setInt64ForKey(const std::string& key, int64_t value, const std::string& vaultUuid)
{
    return setStringForKey(key, std::to_string(value), vaultUuid);
}

} // namespace Kelvra
