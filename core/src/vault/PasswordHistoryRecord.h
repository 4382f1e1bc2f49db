#pragma once

#include "utils/SecureString.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kelvra {

// One generated password and the site it was made for.
struct PasswordHistoryRecord {
    PasswordHistoryRecord() = default;
    // The password is taken over.
    PasswordHistoryRecord(std::unique_ptr<SecureString> password_, int64_t createdAt_, const std::string& domain_,
                          const std::string& uuid_, int32_t deleted_)
        : uuid(uuid_), password(std::move(password_)), domain(domain_), createdAt(createdAt_), deleted(deleted_)
    {
    }

    std::string uuid;
    std::unique_ptr<SecureString> password;
    std::string domain;
    int64_t createdAt = 0;
    int32_t deleted = 0;
};

} // namespace Kelvra
