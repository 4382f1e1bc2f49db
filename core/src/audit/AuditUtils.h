#pragma once

#include "utils/SecureString.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Kelvra {
namespace AuditUtils {

// The 128 lower-case hex digits of the password's fixed-salt Argon2d hash (version
// 0x13, 12 passes, 256 KiB, one lane, 64 bytes); reproducible from the password alone,
// since the second range service compares it with its own. The password is consumed
// and wiped. A null password hashes as the empty one.
std::unique_ptr<SecureString> getArgonHashForPassword(std::unique_ptr<SecureString> password);

// Whether a typed card expiry date ("12/25", "1225", "12-2025" ...) names a month
// that has ended. Anything unreadable counts as not expired.
bool isCreditCardExpired(const std::string& text);
bool isCreditCardExpired(const std::string& text, int64_t now);
// The end of the month that such a text names (expired once it is before now); -1 for
// an unreadable text.
int64_t creditCardExpiryEnd(const std::string& text);

} // namespace AuditUtils

// {"month": text, "year": text, "success": bool}; a one- or two-digit year gets "20" in front.
nlohmann::json parseCardExpiry(const std::string& text);

// 23:59:59 UTC of the month's last day in seconds since 1970; -1 for a month outside
// 1 to 12 or a time before 1970.
int64_t endOfMonthTime(int month, int16_t year);

// The text without its bytes 128 to 255.
std::string keepAsciiOnly(const std::string& text);

} // namespace Kelvra
