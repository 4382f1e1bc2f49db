#pragma once

#include "utils/SecureString.h"

#include <memory>
#include <string>

namespace Kelvra {

// One password field waiting for a breach lookup, with the hash the lookup
// service is sent. The hash lives in secure memory and is wiped with the entry.
struct PwnedCheckEntry {
    std::unique_ptr<SecureString> hash;
    std::string fieldUid;
    std::string itemUuid;
    std::string vaultUuid;
};

} // namespace Kelvra
