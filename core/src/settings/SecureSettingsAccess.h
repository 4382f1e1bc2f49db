#pragma once

#include "audit/SettingsAccess.h"

namespace Kelvra {

// The audit reference store's view of the process's secure settings.
class SecureSettingsAccess : public SettingsAccess {
public:
    std::string stringForKey(const std::string& key, const std::string& vaultUuid,
                             const std::string& fallback) override;
    bool setStringForKey(const std::string& key, const std::string& value, const std::string& vaultUuid) override;
};

} // namespace Kelvra
