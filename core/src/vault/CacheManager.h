#pragma once

#include "utils/SecureString.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

// An autofill lookup cache of one vault. The vault makes it before its
// database opens and hands it the connection after every successful open.
// Until the browser channel keeps cache tables of its own, the cache keeps
// the requests it was given, so that its owner can be checked.
class CacheManager {
public:
    CacheManager(sqlite3* connection, const std::string& vaultUuid);
    virtual ~CacheManager() = default;
    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;

    void setConnection(sqlite3* connection);
    sqlite3* connection() const;
    const std::string& vaultUuid() const { return vaultUuid_; }

    void addItem(const std::vector<std::string>& itemUuids);
    void refreshItem(const std::string& itemUuid);
    // Drops the items' lookup rows, so that a trashed, archived or deleted
    // login is no longer offered.
    void removeItems(const std::vector<std::string>& itemUuids);
    void startBackgroundRefresh();

    // The logins kept under `key` (a web host in the login cache, an app's
    // autofill key in the package cache): 0 none for these credentials, 1 one
    // with this user name, 2 one with this user name and this password; and
    // the uuids of the items kept there (with this user name unless it is empty).
    // The cache tables come with the browser channel: until then nothing is
    // kept, so nothing matches.
    int32_t matchLogin(const std::string& key, const SecureString& userName, const SecureString& password) const;
    std::vector<std::string> getItemUuids(const std::string& key, const SecureString& userName) const;

    std::vector<std::string> pendingItems() const;
    int32_t refreshCount() const;

private:
    mutable std::mutex mutex_;
    sqlite3* connection_;
    std::string vaultUuid_;
    std::vector<std::string> pending_;
    int32_t refreshes_ = 0;
};

class LoginCacheManager : public CacheManager {
public:
    using CacheManager::CacheManager;
};

class AutoFillPkgCacheMgr : public CacheManager {
public:
    using CacheManager::CacheManager;
};

} // namespace Kelvra
