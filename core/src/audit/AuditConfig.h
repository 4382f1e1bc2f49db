#pragma once

#include <string>

namespace Kelvra {

// Values the audit needs from the build: the Argon2 salt that the second range
// service shares, the two range services' base addresses and that service's API
// key. The defaults come from the build (CMake cache entries KELVRA_AUDIT_*);
// the setters let a configuration or a test point the services elsewhere.
// Safe to use from any thread.
namespace AuditConfig {

std::string argon2Salt();
void setArgon2Salt(const std::string& salt);

// Scheme and host (and port), no trailing slash: "https://range.example".
std::string firstRangeServiceBase();
void setFirstRangeServiceBase(const std::string& base);
std::string secondRangeServiceBase();
void setSecondRangeServiceBase(const std::string& base);
std::string secondRangeServiceKey();
void setSecondRangeServiceKey(const std::string& key);

// Back to the build's values.
void reset();

} // namespace AuditConfig
} // namespace Kelvra
