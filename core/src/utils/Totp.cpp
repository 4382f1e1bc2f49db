/*
 * Turns the text of a one-time password field into a zero-padded decimal code. The text is
 * stripped of spaces and non-ASCII bytes and parsed as a Url; when that yields a scheme, the query
 * parameters replace the defaults, otherwise the stripped text itself is the secret. The time
 * divided by the period gives a counter, and computeHotp decodes the secret, runs an HMAC over
 * that counter and cuts a number out of the digest. Failures travel as -1 from computeHotp and
 * leave as an empty string with an optional reason. The functions share no state, so the same text
 * and time give the same code.
 */
#include "utils/Totp.h"

#include "utils/Base32.h"
#include "utils/SecureMemory.h"
#include "utils/Url.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <chrono>

namespace Kelvra {

namespace {

// With 160 characters the decoded key needs at most 100 bytes, which bounds the allocation in
// computeHotp.
constexpr std::size_t kMaxSecretLength = 160;
constexpr std::int64_t kPeriodSeconds = 30;

// A failed allocation comes back as an empty block, so the caller has to test the result before
// writing to it.
SecureMemory::UniqueBlock<unsigned char> secureBytes(std::size_t size)
{
    return SecureMemory::UniqueBlock<unsigned char>(
        static_cast<unsigned char*>(SecureMemory::secureAlloc(size, false)));
}

const EVP_MD* digestFor(TotpDigest digest)
{
    switch (digest) {
    case TotpDigest::Sha256:
        return EVP_sha256();
    case TotpDigest::Sha512:
        return EVP_sha512();
    case TotpDigest::Sha1:
        // Leaves the switch for the SHA-1 return below, which also serves a value outside the
        // enumerators.
        break;
    }
    return EVP_sha1();
}

// Folds ASCII letters only, so the result does not depend on the locale. The sizes are compared
// first because std::equal reads as many characters from the second text as the first one has.
bool equalsIgnoringCase(const std::string& a, const char* b)
{
    const std::string_view other(b);
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// A name other than the two tested here, "MD5" for example, selects SHA-1 and is not reported as
// an error.
TotpDigest digestNamed(const std::string& name)
{
    if (equalsIgnoringCase(name, "SHA256"))
        return TotpDigest::Sha256;
    if (equalsIgnoringCase(name, "SHA512"))
        return TotpDigest::Sha512;
    return TotpDigest::Sha1;
}

int digitsFrom(const std::string& value)
{
    // Nine digits are at most 999999999, which fits an int, so std::stoi cannot throw.
    if (value.empty() || value.size() > 9 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 6;
    const int number = std::stoi(value);
    // "8" and "08" both give 8, while "10" falls back to 6.
    return number == 7 || number == 8 ? number : 6;
}

// The "period" parameter in seconds; 30 when it is absent or not a positive number.
std::int64_t periodFrom(const std::string& value)
{
    if (value.empty() || value.size() > 6 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return kPeriodSeconds;
    const std::int64_t seconds = std::stoll(value);
    // Zero falls back to 30 as well; computeTotpCodeAt divides by this value.
    return seconds > 0 ? seconds : kPeriodSeconds;
}

std::string cleaned(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ' && (static_cast<unsigned char>(c) & 0x80) == 0)
            out.push_back(c);
    return out;
}

void setError(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
}

} // namespace

// The result is below `modulus`, so -1 cannot be mistaken for a value.
std::int32_t computeHotp(const std::string& secret, std::uint32_t counter, std::int32_t modulus, TotpDigest digest)
{
    if (secret.empty() || secret.size() > kMaxSecretLength || modulus <= 0)
        return -1;
    // The HMAC input is the counter as eight big-endian bytes. The counter has 32 bits, so the
    // upper four bytes stay zero; counter 1 gives seven zero bytes and then 1.
    unsigned char message[8] = {0,
                                0,
                                0,
                                0,
                                static_cast<unsigned char>(counter >> 24),
                                static_cast<unsigned char>(counter >> 16),
                                static_cast<unsigned char>(counter >> 8),
                                static_cast<unsigned char>(counter)};

    // The decoded key and the digest are as secret as the text they come from.
    const std::size_t room = (secret.size() + 7) / 8 * 5;
    // `room` rounds up to whole groups of eight characters, five bytes per group: 26 characters
    // give 33 / 8 = 4 groups, or 20 bytes.
    auto key = secureBytes(room);
    auto mac = secureBytes(EVP_MAX_MD_SIZE);
    if (!key || !mac)
        return -1;
    const int keyLength = base32Decode(secret, key.get(), room);
    if (keyLength <= 0)
        return -1;

    unsigned int macLength = 0;
    if (!HMAC(digestFor(digest), key.get(), keyLength, message, sizeof message, mac.get(), &macLength) ||
        macLength < 20)
        return -1;

    // The low four bits of the last byte choose where four bytes are read. A last byte of 0x5A
    // gives offset 10, hence bytes 10 to 13. The largest offset, 15, reaches byte 18, which the
    // minimum length of 20 tested above covers.
    const unsigned char* m = mac.get();
    const unsigned offset = m[macLength - 1] & 0x0F;
    // Masking the top bit keeps the number within 31 bits, so the conversion to a signed result
    // cannot turn it negative.
    const std::uint32_t truncated = (static_cast<std::uint32_t>(m[offset] & 0x7F) << 24) |
                                    (static_cast<std::uint32_t>(m[offset + 1]) << 16) |
                                    (static_cast<std::uint32_t>(m[offset + 2]) << 8) | m[offset + 3];
    return static_cast<std::int32_t>(truncated % static_cast<std::uint32_t>(modulus));
}

std::string computeTotpCodeAt(const std::string& text, std::int64_t unixSeconds, std::string* error)
{
    std::string secret = cleaned(text);
    std::string algorithm = "SHA1";
    int digits = 6;
    std::int64_t periodSeconds = kPeriodSeconds;

    try {
        // Url parses on first access, so a malformed text throws from scheme() and not from this
        // constructor.
        Url url(secret);
        if (!url.scheme().empty()) {
            std::string value = url.queryValue("secret");
            if (!value.empty())
                secret = std::move(value);
            value = url.queryValue("algorithm");
            if (!value.empty())
                algorithm = std::move(value);
            value = url.queryValue("digits");
            if (!value.empty())
                digits = digitsFrom(value);
            periodSeconds = periodFrom(url.queryValue("period"));
        }
    } catch (const Url::parse_error&) {
        // The parser's message quotes the whole text, secret included: it is not passed on.
        setError(error, "The one-time password text is neither a Base32 secret nor a valid otpauth URI");
        return {};
    }

    // Division truncates towards zero, so times before 1970 are corrected to round down: -1 / 30
    // is 0 and becomes period -1.
    std::int64_t period = unixSeconds / periodSeconds;
    if (unixSeconds < 0 && unixSeconds % periodSeconds != 0)
        --period;
    const auto counter = static_cast<std::uint32_t>(static_cast<std::uint64_t>(period));

    // Padding goes before computeHotp measures the secret, so it does not count towards the 160
    // characters.
    secret.erase(std::remove(secret.begin(), secret.end(), '='), secret.end());
    // At most eight digits reach this loop, so the modulus ends at 100000000 or less and fits 32
    // bits.
    std::int32_t modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    const std::int32_t value = computeHotp(secret, counter, modulus, digestNamed(algorithm));
    secureZero(secret.data(), secret.size());
    if (value < 0) {
        setError(error, "The one-time password secret is empty, longer than 160 characters or not Base32");
        return {};
    }
    std::string code = std::to_string(value);
    // `value` is below 10 to the power of `digits`, so the subtraction cannot wrap. With six
    // digits, 1234 becomes "001234".
    code.insert(0, static_cast<std::size_t>(digits) - code.size(), '0');
    return code;
}

std::int64_t totpPeriodSeconds(const std::string& text)
{
    // A text that does not parse gives 30 here without a report; computeTotpCodeAt reports the
    // error for the same text.
    try {
        Url url(cleaned(text));
        if (!url.scheme().empty())
            return periodFrom(url.queryValue("period"));
    } catch (const Url::parse_error&) {
    }
    return kPeriodSeconds;
}

std::string computeTotpCode(const std::string& text, bool nextPeriod, std::string* error)
{
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Adding one whole period moves the counter on by exactly one, wherever in the current period
    // `now` falls.
    return computeTotpCodeAt(text, static_cast<std::int64_t>(now) + (nextPeriod ? totpPeriodSeconds(text) : 0), error);
}

} // namespace Kelvra
