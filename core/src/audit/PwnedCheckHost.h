#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace Kelvra {

// What the pwned-password checker needs of the rest of the core: the application state,
// the vault write of a result and the event publisher. The command layer installs one.
class PwnedCheckHost {
public:
    virtual ~PwnedCheckHost() = default;

    // True while the application is open (unlocked).
    virtual bool isApplicationOpen() = 0;
    // Stores the outcome for one field (check time now; breached mark when found) and marks
    // the vault changed. Returns the item's meta JSON, or null when the vault or item is gone.
    virtual nlohmann::json storeCheckResult(const std::string& vaultUuid, const std::string& itemUuid, int32_t fieldUid,
                                            bool pwned) = 0;
    virtual void publish(const std::string& name, const std::string& group, const std::string& data,
                         const std::string& vaultUuid) = 0;
};

} // namespace Kelvra
