/*
 * Answers credential checks for an Android package by reading the package's stored list of item
 * uuids and matching hashes against those items; a refresh that ends with an empty result moves
 * the package timestamp to that refresh's start.
 */
#include "vault/AutoFillPkgCacheMgr.h"

namespace Kelvra {

int32_t AutoFillPkgCacheMgr::checkCredentials(const std::string& package, const SecureString& userName,
                                              const SecureString& password) const
{
    return matchCredentials(userName, password, getPackageItems(package));
}

bool AutoFillPkgCacheMgr::hasPassword(const std::string& package, const SecureString& password) const
{
    return matchPassword(password, getPackageItems(package));
}

void AutoFillPkgCacheMgr::onRefreshFinished(std::string result)
{
    if (result.empty())
        setLastUpdated(kLastUpdatedKey, lastRefreshStart());
}

int64_t AutoFillPkgCacheMgr::lastUpdatedAt() const { return getLastUpdated(kLastUpdatedKey); }

} // namespace Kelvra
