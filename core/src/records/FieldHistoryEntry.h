#pragma once

#include "utils/SecureString.h"

#include <cstdint>
#include <memory>

namespace Kelvra {

// One earlier value of a field and the time at which it stopped being current.
struct FieldHistoryEntry {
    FieldHistoryEntry(std::unique_ptr<SecureString> value, int64_t updatedAt);

    std::unique_ptr<SecureString> value; // never null
    int64_t updatedAt = 0;
};

} // namespace Kelvra
