#pragma once

#include "utils/SecureString.h"

#include <memory>
#include <string>

namespace Kelvra {

// The range service a hash was made for: the SHA-1 service ("HIBP", and any other text)
// or the Argon2 service ("VOLPRAX").
enum PwnedCheckerType : int { kFirstRangeService = 0, kSecondRangeService = 1 };

PwnedCheckerType pwnedCheckerTypeFromText(const std::string& text);

// One queued password field of a batch check.
struct PwnedCheckEntry {
    std::unique_ptr<SecureString> hash; // its first five characters go to the service
    std::string fieldUid;               // decimal text of the field's uid
    std::string itemUuid;
    std::string vaultUuid;
    // Kept with the entry, so that a check of another kind started meanwhile never
    // sends this hash to the wrong service.
    PwnedCheckerType checkerType = kFirstRangeService;
};

} // namespace Kelvra
