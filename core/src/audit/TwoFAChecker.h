#pragma once

#include "audit/AuditRecords.h"
#include "audit/IAudit.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace Kelvra {

// Table twoFA_data: sites that offer two-factor sign-in.
class TwoFAChecker : public IAudit {
public:
    static constexpr const char* kRegistryKey = "2fa_checker";

    std::string createTableQuery() const override;
    std::string dataKey() const override { return "2fa_domains"; }
    bool update(const nlohmann::json& section) override;

    std::unordered_set<std::string> getAllTwoFADomains();
    // One record per given domain that is known, in the given order (a repeated domain repeats).
    std::vector<TwoFAInfo> getTwoFAInfoForDomains(const std::vector<std::string>& domains);
};

} // namespace Kelvra
