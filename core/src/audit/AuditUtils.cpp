/*
 * Hashes a password into the hexadecimal text that the second range service is asked about, and
 * works out whether a typed card expiry date has passed. The card path goes from text to month and
 * year strings, then to numbers, then to the last second of that month. Text that fails on the way
 * ends as -1, which counts as not expired. No state is kept between calls, so their order does not
 * matter.
 */
#include "audit/AuditUtils.h"

#include "audit/AuditConfig.h"
#include "utils/Clock.h"
#include "utils/Hex.h"
#include "utils/Log.h"
#include "utils/SecureMemory.h"

#include <argon2.h>
#include <date/date.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <limits>

namespace Kelvra {

namespace {

// These parameters and the salt decide the digits: after a change to one of them the same password
// no longer matches what the service computed.
constexpr uint32_t kArgonPasses = 12;
constexpr uint32_t kArgonMemoryKiB = 256;
constexpr uint32_t kArgonLanes = 1;
constexpr int32_t kArgonHashBytes = 64;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Leading decimal number after optional blanks and sign, as strtol reads it; 0 when none.
long leadingNumber(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

} // namespace

std::unique_ptr<SecureString> AuditUtils::getArgonHashForPassword(std::unique_ptr<SecureString> password)
{
    KLOG(LogDebug, "AuditUtils") << "Kelvra::AuditUtils::getArgonHashForPassword"
                                 << "time:" << monotonicMilliseconds();
    if (!password)
        password = makeSecureString("");
    const std::string salt = AuditConfig::argon2Salt();
    SecureMemory::ByteArray hash(kArgonHashBytes, true);
    // The status is not looked at: the parameters are fixed and valid.
    argon2_hash(kArgonPasses, kArgonMemoryKiB, kArgonLanes, password->data(), password->size(), salt.data(),
                salt.size(), hash.data, static_cast<size_t>(hash.length), nullptr, 0, Argon2_d, ARGON2_VERSION_13);
    // The wipe has to come before the reset, which gives the memory back.
    secureZero(&(*password)[0], password->size());
    password.reset();
    auto hex = toSecureHexString(&hash);
    KLOG(LogDebug, "AuditUtils") << "Kelvra::AuditUtils::getArgonHashForPassword"
                                 << "time:" << monotonicMilliseconds();
    return hex;
}

nlohmann::json parseCardExpiry(const std::string& text)
{
    std::string month = "0";
    std::string year = "0";
    bool success = false;

    bool allDigits = true;
    bool separated = false;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!isDigit(c))
            allDigits = false;
        if (!std::isalnum(u) || std::isspace(u))
            separated = true;
    }

    // Without a separator the length decides the split, an odd one meaning a one-digit month:
    // "125" gives 1 and 25, "12025" 1 and 2025, "1225" 12 and 25. Other lengths, the empty text
    // included, leave success false.
    if (allDigits) {
        if (text.size() == 3 || text.size() == 5) {
            month = text.substr(0, 1);
            year = text.substr(1);
            success = true;
        } else if (text.size() == 4 || text.size() == 6) {
            month = text.substr(0, 2);
            year = text.substr(2);
            success = true;
        }
    } else if (separated) {
        // "12/25" stops at the slash with month 12, skips it and takes 25. "Dec 25" also succeeds,
        // with an empty month that creditCardExpiryEnd reads as 0 and refuses.
        size_t i = 0;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        month = text.substr(0, i);
        while (i < text.size() && !isDigit(text[i]))
            ++i;
        if (i < text.size()) {
            year = text.substr(i);
            success = true;
        }
    }
    if (year.size() <= 2)
        year = "20" + year;
    return {{"month", month}, {"year", year}, {"success", success}};
}

int64_t endOfMonthTime(int month, int16_t year)
{
    if (month < 1 || month > 12)
        return -1;
    const date::year_month_day_last last{date::year{year} / date::month{static_cast<unsigned>(month)} / date::last};
    const int64_t days = date::sys_days{last}.time_since_epoch().count();
    // December 2025 ends on day 20453, so the result is 20453 * 86400 + 86399 = 1767225599.
    const int64_t t = days * 86400 + 86399;
    return t < 0 ? -1 : t;
}

bool AuditUtils::isCreditCardExpired(const std::string& text)
{
    return isCreditCardExpired(text, currentTimeSeconds());
}

bool AuditUtils::isCreditCardExpired(const std::string& text, int64_t now)
{
    const int64_t t = creditCardExpiryEnd(text);
    return t != -1 && t < now;
}

int64_t AuditUtils::creditCardExpiryEnd(const std::string& text)
{
    const nlohmann::json parsed = parseCardExpiry(text);
    if (!parsed["success"].get<bool>())
        return -1;
    const std::string month = parsed["month"].get<std::string>();
    const std::string year = parsed["year"].get<std::string>();
    if (month == "0" || year == "0")
        return -1;
    const long m = leadingNumber(month);
    // A number too long for strtol comes back as LONG_MAX or LONG_MIN and fails the range check
    // below; without that check 67561 would narrow to 2025.
    const long y = leadingNumber(year);
    // A year that does not fit the calendar's range is no date at all.
    if (y < std::numeric_limits<int16_t>::min() || y > std::numeric_limits<int16_t>::max())
        return -1;
    return endOfMonthTime(m < 1 || m > 12 ? 0 : static_cast<int>(m), static_cast<int16_t>(y));
}

std::string keepAsciiOnly(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Every byte of a multi-byte UTF-8 character is 128 or more, so such a character vanishes
    // whole: "café" becomes "caf".
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 128)
            out.push_back(c);
    }
    return out;
}

} // namespace Kelvra
