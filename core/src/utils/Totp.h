#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

enum class TotpDigest { Sha1, Sha256, Sha512 };

// Time-based one-time password (RFC 6238) from the text of a "totp" field: a
// bare Base32 secret (30-second period) or an otpauth URI whose "secret",
// "algorithm", "digits" and "period" parameters are read. `nextPeriod` gives the code of
// the following period. On failure the result is empty and `error`, when given,
// says why; neither the text nor the secret ever appears in that reason.
std::string computeTotpCode(const std::string& text, bool nextPeriod, std::string* error = nullptr);

// The period of a "totp" field's text in seconds: its URI's "period", else 30.
std::int64_t totpPeriodSeconds(const std::string& text);

// The same for the period that holds `unixSeconds`.
std::string computeTotpCodeAt(const std::string& text, std::int64_t unixSeconds, std::string* error = nullptr);

// HOTP value (RFC 4226) in [0, modulus) for a Base32 secret of 1 to 160
// characters; -1 when the secret is unusable.
std::int32_t computeHotp(const std::string& secret, std::uint32_t counter, std::int32_t modulus, TotpDigest digest);

} // namespace Kelvra
