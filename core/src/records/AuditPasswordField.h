#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// One entry of the identical-password index. Entries to remove carry an
// empty hash and initial.
struct AuditPasswordField {
    std::string vaultUuid;
    std::string itemUuid;
    int32_t fieldUid = 0;
    std::string hash;    // lower-case hex SHA-1 of the plain password
    std::string initial; // its first two characters
};

} // namespace Kelvra
