#pragma once

#include "utils/SecureString.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kelvra {

// One generated password and the site it was made for.
struct PasswordHistoryRecord {
    std::string uuid;
    std::unique_ptr<SecureString> password;
    std::string domain;
    int64_t createdAt = 0;
    int32_t deleted = 0;
};

} // namespace Kelvra
