/*
 * Answers login lookups from the cached items of one web domain and keeps the time of the last
 * good refresh.
 */
#include "vault/LoginCacheManager.h"

namespace Kelvra {

int32_t LoginCacheManager::checkCredentials(const std::string& domain, const SecureString& userName,
                                            const SecureString& password) const
{
    return matchCredentials(userName, password, getDomainItems(domain));
}

bool LoginCacheManager::hasPassword(const std::string& domain, const SecureString& password) const
{
    return matchPassword(password, getDomainItems(domain));
}

void LoginCacheManager::onRefreshFinished(std::string result)
{
    // Only an empty result moves the time on, and to the refresh's start, so changes made while it
    // ran still count as newer.
    if (result.empty())
        setLastUpdated(kLastUpdatedKey, lastRefreshStart());
}

int64_t LoginCacheManager::lastUpdatedAt() const { return getLastUpdated(kLastUpdatedKey); }

} // namespace Kelvra
