#pragma once

#include "audit/AuditRecords.h"
#include "audit/IAudit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvra {

// Table breach_domains: known data breaches by site domain.
class BreachChecker : public IAudit {
public:
    static constexpr const char* kRegistryKey = "breached_checker";

    std::string createTableQuery() const override;
    std::string dataKey() const override { return "breached_domains"; }
    bool update(const nlohmann::json& section) override;

    // One entry per stored breach.
    std::vector<BreachedDomain> getBreachedDomains();
    // Breaches of the given domains later than `since`.
    std::vector<BreachInfo> getBreachInfoForDomains(const std::vector<std::string>& domains, int64_t since);
};

} // namespace Kelvra
