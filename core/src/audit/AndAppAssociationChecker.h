#pragma once

#include "audit/IAudit.h"

#include <string>
#include <vector>

namespace Kelvra {

// Table android_app_association_data: which web domains an Android app (package
// name and signing-key digest) belongs to.
class AndAppAssociationChecker : public IAudit {
public:
    static constexpr const char* kRegistryKey = "android_app_association_checker";

    std::string createTableQuery() const override;
    std::string dataKey() const override { return "and_app_association"; }
    bool update(const nlohmann::json& section) override;

    // The distinct domains of the app, in ascending order.
    std::vector<std::string> getAppAssociationDomains(const std::string& packageName, const std::string& sha256Key);
};

} // namespace Kelvra
