#pragma once

#include "vault/CacheManager.h"

namespace Kelvra {

// The autofill cache of a vault by Android app package; its rows are written by
// the login cache's refresh, which derives all three tables at once.
class AutoFillPkgCacheMgr : public CacheManager {
public:
    static constexpr const char* kLastUpdatedKey = "pkg_cache_last_updated_at";
    using CacheManager::CacheManager;

    int32_t checkCredentials(const std::string& package, const SecureString& userName,
                             const SecureString& password) const override;
    bool hasPassword(const std::string& package, const SecureString& password) const override;
    void onRefreshFinished(std::string result) override;
    int64_t lastUpdatedAt() const override;
};

} // namespace Kelvra
