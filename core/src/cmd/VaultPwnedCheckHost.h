#pragma once

#include "audit/PwnedCheckHost.h"

#include <functional>
#include <mutex>

namespace Kelvra {

// The pwned-password checker's view of the real core: results go into the vaults of the
// vault registry (under each vault's lock), events to the notification manager.
class VaultPwnedCheckHost : public PwnedCheckHost {
public:
    using OpenPredicate = std::function<bool()>;

    // The application state's owner tells whether the application is open; until one is
    // installed, the application counts as open while the primary vault is unlocked.
    static void setApplicationOpenPredicate(OpenPredicate predicate);

    bool isApplicationOpen() override;
    nlohmann::json storeCheckResult(const std::string& vaultUuid, const std::string& itemUuid, int32_t fieldUid,
                                    bool pwned) override;
    void publish(const std::string& name, const std::string& group, const std::string& data,
                 const std::string& vaultUuid) override;
};

} // namespace Kelvra
