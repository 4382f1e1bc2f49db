#pragma once

#include <mutex>
#include <string>

namespace Kelvra {

// Writes refreshed sign-in tokens into a vault's stored account ("userinfo"). The adaptor calls it
// from whichever pool thread refreshed; one vault's refreshes run one after the other, so that an
// older token never overwrites a newer one half-way.
class CloudAuthStore {
public:
    CloudAuthStore(std::string vaultUuid, int remoteType);

    void onRefreshAuth(const std::string& newAuth);

    // The stored account with the refreshed values merged in; the stored text unchanged when
    // either text is no JSON object. Pure, for the rule alone.
    static std::string mergedUserInfo(const std::string& stored, const std::string& newAuth, int remoteType);

private:
    std::mutex mutex_;
    const std::string vaultUuid_;
    const int remoteType_;
};

} // namespace Kelvra
