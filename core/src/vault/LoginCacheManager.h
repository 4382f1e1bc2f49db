#pragma once

#include "vault/CacheManager.h"

namespace Kelvra {

// The autofill cache of a vault by web domain (as domainOfUrl gives it).
class LoginCacheManager : public CacheManager {
public:
    static constexpr const char* kLastUpdatedKey = "login_cache_last_updated_at";
    using CacheManager::CacheManager;

    int32_t checkCredentials(const std::string& domain, const SecureString& userName,
                             const SecureString& password) const override;
    bool hasPassword(const std::string& domain, const SecureString& password) const override;
    void onRefreshFinished(std::string result) override;
    int64_t lastUpdatedAt() const override;
};

} // namespace Kelvra
